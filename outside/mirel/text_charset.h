// Texts of a message in the character sets the parts and headers name (IANA MIBenum numbers).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirel {

constexpr std::uint32_t kCharsetNone = 0;  // none named: UTF-8, which US-ASCII is part of
constexpr std::uint32_t kCharsetUsAscii = 3;
constexpr std::uint32_t kCharsetUtf8 = 106;
constexpr std::uint32_t kCharsetGbk = 113;
constexpr std::uint32_t kCharsetGb18030 = 114;
constexpr std::uint32_t kCharsetUcs2 = 1000;
constexpr std::uint32_t kCharsetUtf16Be = 1013;
constexpr std::uint32_t kCharsetUtf16Le = 1014;
constexpr std::uint32_t kCharsetUtf16 = 1015;
constexpr std::uint32_t kCharsetGb2312 = 2025;

// Text in the named character set. GB 2312 and GB 18030 texts are read as GBK; UTF-16 without
// a byte-order mark and UCS-2 are big-endian. Any other set is read as UTF-8, whose malformed
// sequences become U+FFFD.
std::wstring DecodeCharsetText(std::string_view bytes, std::uint32_t charset);

// The number of a character set named by its text form ("utf-8", "GBK", ...); kCharsetNone for
// a name not listed above.
std::uint32_t CharsetFromName(std::string_view name);

}  // namespace mirel
