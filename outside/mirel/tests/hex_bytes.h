// Bytes written as hexadecimal text in tests.
#pragma once

#include <string>
#include <string_view>

namespace mirel::test {

// "8C 80 98" -> the three bytes; spaces and line breaks are ignored.
std::string Hex(std::string_view text);
// The bytes as "8C 80 98", for failure messages.
std::string ToHex(std::string_view bytes);

}  // namespace mirel::test
