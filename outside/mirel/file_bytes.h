// Whole files in and out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirel {

// The content of a regular file of at most maxBytes; null for anything else or on failure.
std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxBytes);

// Writes the bytes to the file, created with mode 0600 or truncated; false on failure.
bool WriteFileBytes(const std::string& path, std::string_view bytes);

}  // namespace mirel
