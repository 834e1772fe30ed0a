// The base64 decoder of the store's texts (standard alphabet): '=' counts as a symbol of
// value 0 wherever it stands, and every byte outside the alphabet is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::tivola {

// Nothing when there is no symbol or the number of symbols is not a multiple of four.
// After the last group, a third symbol '=' drops two bytes, else a fourth '=' one.
std::optional<std::string> Base64Decode(std::string_view text);
// The decoded bytes as a text, up to their first NUL; empty on failure.
std::string Base64DecodeToString(std::string_view text);

}  // namespace vexa::tivola
