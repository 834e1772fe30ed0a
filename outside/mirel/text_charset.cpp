/*
 * Turns message text bytes into wide strings according to a numeric character set, and maps a
 * textual set name to that number. DecodeCharsetText picks one of three shared decoders; the
 * UTF-16 family first passes through Utf16ToWide, which settles the byte order. A caller holding a
 * name goes through CharsetFromName first, and an unknown name gives kCharsetNone, which then
 * decodes as UTF-8.
 */
#include "outside/mirel/text_charset.h"

#include <strings.h>

#include <array>
#include <utility>

#include "platform/base/text_convert.h"

namespace mirel {

namespace {

std::wstring Utf16ToWide(std::string_view bytes, bool bigEndianWithoutMark) {
    // A byte-order mark outranks the order the set implies, so FF FE makes even text declared
    // big-endian little-endian. The mark is cut off here so that it does not become part of the
    // text.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        return vexa::text::Utf16LeToWide(bytes.substr(2));
    }
    bool bigEndian = bigEndianWithoutMark;
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        bytes.remove_prefix(2);
        bigEndian = true;
    }
    if (!bigEndian) {
        return vexa::text::Utf16LeToWide(bytes);
    }
    // Only the byte order of each unit changes here; the decoding is the shared one.
    std::string littleEndian(bytes.substr(0, bytes.size() & ~std::size_t{1}));
    for (std::size_t i = 0; i < littleEndian.size(); i += 2) {
        std::swap(littleEndian[i], littleEndian[i + 1]);
    }
    return vexa::text::Utf16LeToWide(littleEndian);
}

}  // namespace

std::wstring DecodeCharsetText(std::string_view bytes, std::uint32_t charset) {
    switch (charset) {
        case kCharsetGbk:
        case kCharsetGb18030:
        case kCharsetGb2312:
            return vexa::text::AnsiToWide(bytes);
        case kCharsetUcs2:
        case kCharsetUtf16:
        case kCharsetUtf16Be:
            return Utf16ToWide(bytes, true);
        case kCharsetUtf16Le:
            return Utf16ToWide(bytes, false);
        default:
            return vexa::text::Utf8ToWide(bytes);
    }
}

std::uint32_t CharsetFromName(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 10> kNames = {{
        {"us-ascii", kCharsetUsAscii},
        {"utf-8", kCharsetUtf8},
        {"gbk", kCharsetGbk},
        {"gb18030", kCharsetGb18030},
        {"gb2312", kCharsetGb2312},
        {"iso-10646-ucs-2", kCharsetUcs2},
        {"utf-16be", kCharsetUtf16Be},
        {"utf-16le", kCharsetUtf16Le},
        {"utf-16", kCharsetUtf16},
        {"ucs-2", kCharsetUcs2},
    }};
    for (const auto& [known, number] : kNames) {
        // Sizes are compared first because a view need not end in a NUL and because "utf-16" must
        // not match the start of "utf-16be".
        if (known.size() == name.size() &&
            strncasecmp(known.data(), name.data(), name.size()) == 0) {
            return number;
        }
    }
    return kCharsetNone;
}

}  // namespace mirel
