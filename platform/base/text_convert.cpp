/*
 * Converts between wide text and UTF-8, GBK, GB18030 and UTF-16LE. UTF-8 and UTF-16 are decoded
 * here by arithmetic, while the two code pages go through iconv in Converter::Run, which sees wide
 * text as the raw bytes of its wchar_t values. One wchar_t is taken to hold a whole code point.
 * Conversions replace what they cannot convert and go on; IsWellFormedUtf8 and IsAnsiRepresentable
 * give a verdict instead.
 */
#include "platform/base/text_convert.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace vexa::text {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsScalarValue(std::uint32_t cp) {
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Decodes one UTF-8 sequence starting at `i`; advances `i` past what was consumed.
// A malformed sequence consumes one byte and yields U+FFFD.
std::uint32_t DecodeUtf8At(std::string_view s, size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    std::uint32_t cp = 0;
    // The smallest code point that needs this length, used to reject overlong forms: C0 AF decodes
    // to 2F, which is below 80 and so malformed.
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // `i + extra` is the index of the last byte needed, so this check keeps the loop below inside
    // the input. E4 B8 at the end needs index 2 of 2 bytes and is replaced.
    if (i + extra >= s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Stepping over the lead byte alone keeps the bytes after it: E4 41 42 gives U+FFFD,
            // then "AB".
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E4 B8 AD goes from 4 to 138 to 4E2D.
        cp = (cp << 6) | (c & 0x3F);
    }
    // Catches what the bit patterns let through, such as ED A0 80, which decodes to the surrogate
    // D800.
    if (cp < minimum || !IsScalarValue(cp)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (!IsScalarValue(cp)) {
        cp = kReplacement;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Splits the value into 4, 6 and 6 bits: 20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One iconv descriptor per thread and direction: descriptors are not safe to share.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible. On an input sequence it cannot convert, calls
    // onInvalid(out), skips `skipUnit` bytes and goes on.
    template <typename OnInvalid>
    std::string Run(const char* data, size_t size, size_t skipUnit, OnInvalid onInvalid) {
        std::string out;
        if (!ok()) {
            return out;
        }
        // The descriptor is reused from call to call, so any state left by an earlier text is
        // cleared first.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        char buffer[4096];
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof(buffer);
            const size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            // Appended before the result is looked at, because iconv may have written good output
            // ahead of the error.
            out.append(buffer, outPtr - buffer);
            if (rc != static_cast<size_t>(-1)) {
                continue;
            }
            // The buffer is full; `in` and `inLeft` have already moved on, so the next round
            // continues with an empty buffer.
            if (errno == E2BIG) {
                continue;
            }
            // EILSEQ or EINVAL (truncated input): replace one unit and go on.
            onInvalid(out);
            // Fewer than `skipUnit` bytes may remain after a cut-off sequence; the minimum keeps
            // `inLeft` from wrapping below zero.
            const size_t skip = std::min(skipUnit, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        // With no input, iconv writes whatever closing sequence the target encoding still needs.
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        return out;
    }

  private:
    iconv_t cd_;
};

Converter& WideToGbk() {
    thread_local Converter c("CP936", "WCHAR_T");
    return c;
}

Converter& GbkToWide() {
    thread_local Converter c("WCHAR_T", "CP936");
    return c;
}

Converter& WideToGb18030Converter() {
    thread_local Converter c("GB18030", "WCHAR_T");
    return c;
}

Converter& Gb18030ToWideConverter() {
    thread_local Converter c("WCHAR_T", "GB18030");
    return c;
}

std::wstring BytesToWide(const std::string& bytes) {
    // The bytes are copied, not reinterpreted in place, since a string's buffer need not be
    // aligned for wchar_t.
    std::wstring out(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(wchar_t));
    return out;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
    std::wstring out;
    // Enough for any input, as each step consumes at least one byte and yields one character.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        out += static_cast<wchar_t>(DecodeUtf8At(utf8, i));
    }
    return out;
}

std::string WideToUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t c : wide) {
        AppendUtf8(out, static_cast<std::uint32_t>(c));
    }
    return out;
}

std::string WideToAnsi(std::wstring_view wide) {
    // The skip unit is one wchar_t, so a character without a GBK form costs exactly one '?' and
    // the next one starts aligned.
    return WideToGbk().Run(reinterpret_cast<const char*>(wide.data()),
                           wide.size() * sizeof(wchar_t), sizeof(wchar_t),
                           [](std::string& out) { out += '?'; });
}

std::wstring AnsiToWide(std::string_view ansi) {
    const std::string bytes = GbkToWide().Run(ansi.data(), ansi.size(), 1, [](std::string& out) {
        // The output is read as wchar_t values afterwards, so the replacement goes in as all the
        // bytes of one; a single byte would shift everything behind it.
        const wchar_t r = kReplacement;
        out.append(reinterpret_cast<const char*>(&r), sizeof(r));
    });
    return BytesToWide(bytes);
}

std::string WideToGb18030(std::wstring_view wide) {
    return WideToGb18030Converter().Run(reinterpret_cast<const char*>(wide.data()),
                                        wide.size() * sizeof(wchar_t), sizeof(wchar_t),
                                        [](std::string& out) { out += '?'; });
}

std::wstring Gb18030ToWide(std::string_view bytes) {
    auto convert = [](std::string_view part) {
        return BytesToWide(
            Gb18030ToWideConverter().Run(part.data(), part.size(), 1, [](std::string& out) {
                const wchar_t r = kReplacement;
                out.append(reinterpret_cast<const char*>(&r), sizeof(r));
            }));
    };
    // The GBK code page writes the euro sign as the single byte 80, which iconv's GB18030
    // does not read as one character: such bytes are taken out before converting.
    std::wstring out;
    size_t start = 0;
    size_t i = 0;
    // Walks character by character because 80 can also be a second byte, as in 81 80, and must
    // then stay. For 41 80 42 the parts 41 and 42 are converted separately with the euro sign
    // between them.
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x80) {
            out += convert(bytes.substr(start, i - start));
            out += static_cast<wchar_t>(0x20AC);
            start = ++i;
        } else if (c > 0x80 && c < 0xFF && i + 1 < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + 1]);
            // A second byte from 30 to 39 marks a four-byte character. The step may pass the end
            // when the text is cut off; the loop then stops and the conversion after it deals with
            // the incomplete tail.
            i += next >= 0x30 && next <= 0x39 ? 4 : 2;
        } else {
            ++i;
        }
    }
    if (start < bytes.size()) {
        out += convert(bytes.substr(start));
    }
    return out;
}

bool IsWellFormedUtf8(std::string_view bytes, bool allowCutEnd) {
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t start = i;
        if (DecodeUtf8At(bytes, i) != kReplacement || i - start == 3) {
            continue;
        }
        // U+FFFD itself is three bytes long; anything shorter was malformed, unless the
        // sequence only ran into the end of the bytes.
        if (!allowCutEnd) {
            return false;
        }
        const auto lead = static_cast<unsigned char>(bytes[start]);
        const size_t length = (lead & 0xE0) == 0xC0   ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 0;
        // If the announced length fits, the sequence was complete and simply wrong. E4 B8 at the
        // end announces 3 bytes with 2 present, so it goes on to the check of its continuation
        // bytes.
        if (length == 0 || start + length <= bytes.size()) {
            return false;
        }
        for (size_t k = start + 1; k < bytes.size(); ++k) {
            if ((static_cast<unsigned char>(bytes[k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        return true;
    }
    return true;
}

bool IsAnsiRepresentable(std::wstring_view wide) {
    bool ok = true;
    // The converted text is thrown away; what counts is whether the callback ran.
    WideToGbk().Run(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t),
                    sizeof(wchar_t), [&ok](std::string&) { ok = false; });
    return ok;
}

std::wstring Utf16LeToWide(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size() / 2);
    const size_t units = bytes.size() / 2;
    auto unitAt = [&](size_t k) {
        // Going through unsigned char keeps bytes from 80 up from being sign-extended into the
        // other half.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                          (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    };
    for (size_t k = 0; k < units; ++k) {
        const std::uint32_t u = unitAt(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const std::uint32_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600. The
                // extra step of `k` then passes over the low half.
                out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        // A high half without its partner is replaced alone; the unit after it is examined on its
        // own in the next round.
        out += (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<wchar_t>(u);
    }
    return out;
}

std::string WideToUtf16Le(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size() * 2);
    auto put = [&out](std::uint32_t unit) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    };
    for (wchar_t c : wide) {
        std::uint32_t cp = static_cast<std::uint32_t>(c);
        if (!IsScalarValue(cp)) {
            cp = kReplacement;
        }
        if (cp >= 0x10000) {
            // The reverse of the joining above: 1F600 less 10000 is F600, whose upper bits give
            // D83D and lower ten bits DE00.
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

bool ReadUtf16File(const std::string& path, std::wstring& text, bool* hadByteOrderMark) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return false;
    }
    const bool bom = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                     static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (hadByteOrderMark) {
        *hadByteOrderMark = bom;
    }
    // The mark is cut off before decoding, or it would turn up as U+FEFF at the start of the text.
    text = Utf16LeToWide(std::string_view(bytes).substr(bom ? 2 : 0));
    return true;
}

bool WriteUtf16File(const std::string& path, std::wstring_view text, bool withByteOrderMark) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    if (withByteOrderMark) {
        out.write("\xFF\xFE", 2);
    }
    const std::string bytes = WideToUtf16Le(text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream's buffer, so a full disk may show only here; the state is
    // therefore tested afterwards.
    out.close();
    return !out.fail();
}

}  // namespace vexa::text
