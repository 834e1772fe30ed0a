/*
 * Converts property text between its encoded form and plain values, in both directions. For
 * reading, the byte-level decoder for quoted-printable yields bytes in the file's character set,
 * the charset step turns those into wide text, and only then can the wide text be split and
 * unescaped. For writing, wide text is escaped first, and the encoders and the folding work on
 * bytes. The functions keep no state between calls; only the base64 decoder does, so one decoder
 * object serves one value fed in pieces.
 */
#include "outside/brisk/vcard_text.h"

#include <utility>

#include "platform/base/text_convert.h"

namespace brisk {
namespace {

// Folds ASCII letters only, whatever the locale; bytes of multi-byte characters pass unchanged.
char UpperChar(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsGbCharset(std::string_view charset) {
    for (std::string_view name : {"GB2312", "GBK", "GB18030", "CP936", "X-GBK", "EUC-CN"}) {
        if (EqualsNoCase(charset, name)) {
            return true;
        }
    }
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // After folding, one range test covers both cases of the letter digits.
    c = UpperChar(c);
    return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    // Both the standard and the URL-safe alphabet are accepted, even mixed. Padding is no digit
    // and gives -1, so Feed has to handle it before calling here.
    if (c == '+' || c == '-') {
        return 62;
    }
    if (c == '/' || c == '_') {
        return 63;
    }
    return -1;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperChar(a[i]) != UpperChar(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = UpperChar(c);
    }
    return out;
}

// A declared UTF-8 or GB charset is taken at its word. With any other name, or none, the bytes
// decide: well-formed UTF-8 is read as such, which includes plain ASCII, and the rest as GB18030.
std::wstring DecodeCharset(std::string_view bytes, std::string_view charset) {
    if (EqualsNoCase(charset, "UTF-8")) {
        return vexa::text::Utf8ToWide(bytes);
    }
    if (IsGbCharset(charset)) {
        return vexa::text::Gb18030ToWide(bytes);
    }
    return vexa::text::IsWellFormedUtf8(bytes) ? vexa::text::Utf8ToWide(bytes)
                                               : vexa::text::Gb18030ToWide(bytes);
}

// The result views either the caller's text or the converted string, so both must outlive it and
// stay unchanged while it is used. Without a UTF-16 mark nothing is copied and converted is left
// alone.
std::string_view Utf8FormOf(std::string_view text, std::string& converted) {
    const bool littleEndian = text.substr(0, 2) == "\xFF\xFE";
    if (!littleEndian && text.substr(0, 2) != "\xFE\xFF") {
        return text;
    }
    std::string units(text.substr(2));
    if (!littleEndian) {
        // Big-endian units are swapped into the little-endian order the converter takes; an odd
        // last byte has no partner and stays where it is.
        for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
            std::swap(units[i], units[i + 1]);
        }
    }
    converted = vexa::text::WideToUtf8(vexa::text::Utf16LeToWide(units));
    return converted;
}

// Unescapes while it splits, since afterwards an escaped separator would look like a real one:
// with ';' the value a\;b;c gives "a;b" and "c". There is at least one piece, an empty one for an
// empty value.
std::vector<std::wstring> SplitValue(std::wstring_view value, wchar_t separator, bool newlines) {
    std::vector<std::wstring> pieces(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const wchar_t c = value[i];
        if (c == L'\\' && i + 1 < value.size()) {
            const wchar_t next = value[++i];
            if (newlines && (next == L'n' || next == L'N')) {
                pieces.back() += L'\n';
            } else if (next == L'\\' || next == L',' || next == L';' || next == L':') {
                pieces.back() += next;
            } else {
                // An unknown escape keeps its backslash, as does \n when newlines is false. A lone
                // backslash at the end is kept too, by the last branch.
                pieces.back() += c;
                pieces.back() += next;
            }
        } else if (c == separator) {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

std::wstring UnescapeValue(std::wstring_view value, bool newlines) {
    // NUL serves as a separator not expected in text, so the value stays in the first piece, which
    // SplitValue always supplies.
    return SplitValue(value, L'\0', newlines).front();
}

std::wstring EscapeValue(std::wstring_view value) {
    std::wstring out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const wchar_t c = value[i];
        switch (c) {
            case L'\\':
            case L',':
            case L';':
                out += L'\\';
                out += c;
                break;
            case L'\r':
                // CR LF counts as one line break and yields a single \n escape.
                if (i + 1 < value.size() && value[i + 1] == L'\n') {
                    ++i;
                }
                out += L"\\n";
                break;
            case L'\n':
                out += L"\\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An equals sign without two hex digits behind it is kept literally, so soft line breaks
        // must be joined before this call. Decoded output is not scanned again: =3D41 becomes =41,
        // not A.
        if (text[i] == '=' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// room is what the first output line still has free after the text already on it; later lines get
// the full 75 octets.
std::string EncodeQuotedPrintable(std::string_view bytes, std::size_t room,
                                  std::string_view lineEnd) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    constexpr std::size_t kLineOctets = 75;
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        std::string piece(1, c);
        // Spaces, control characters and all non-ASCII bytes are escaped, so line breaks in the
        // data become =0D=0A and can't be mistaken for real ones.
        if (byte < 33 || byte > 126 || c == '=') {
            piece = {'=', kHex[byte >> 4], kHex[byte & 15]};
        }
        // An escape is never split: with room 3, "=3D" needs 4 octets including the break and
        // moves to the next line.
        if (piece.size() + 1 > room) {  // one octet stays for the soft break's "="
            out += '=';
            out += lineEnd;
            room = kLineOctets;
        }
        out += piece;
        room -= piece.size();
    }
    return out;
}

void AppendFolded(std::string_view line, std::string& out, std::string_view lineEnd) {
    constexpr std::size_t kLineOctets = 75;
    std::size_t room = kLineOctets;
    std::size_t i = 0;
    while (line.size() - i > room) {
        std::size_t cut = i + room;
        while (cut > i && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;  // never inside a UTF-8 sequence
        }
        out.append(line.substr(i, cut - i));
        out += lineEnd;
        out += ' ';
        i = cut;
        // The leading space takes one octet of each continuation line. 200 ASCII octets thus fold
        // into 75, 74 and 51 octets of content.
        room = kLineOctets - 1;
    }
    out.append(line.substr(i));
    out += lineEnd;
}

// Quartets may straddle calls, as the digit count, bits and padding live in the object. On false,
// bytes decoded before the bad character are already in out.
bool Base64Decoder::Feed(std::string_view piece, std::string& out) {
    for (const char c : piece) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (c == '=') {
            // Padding needs two or three digits before it and may only fill the quartet up to
            // four.
            if (count_ < 2 || ++padding_ + count_ > 4) {
                return false;
            }
            if (padding_ + count_ == 4) {
                count_ = 0;
            }
            continue;
        }
        const int value = Base64Value(c);
        // padding_ is never reset here, so no digit may follow padding.
        if (value < 0 || padding_ > 0) {
            return false;
        }
        bits_ = (bits_ << 6) | static_cast<unsigned>(value);
        // Each byte is given out as soon as its bits are complete: for TWFu, T and W (19, 22) hold
        // 12 bits, whose top 8 are 77, "M".
        if (++count_ == 2) {
            out += static_cast<char>((bits_ >> 4) & 0xFF);
        } else if (count_ == 3) {
            out += static_cast<char>((bits_ >> 2) & 0xFF);
        } else if (count_ == 4) {
            out += static_cast<char>(bits_ & 0xFF);
            count_ = 0;
            bits_ = 0;
        }
    }
    return true;
}

bool Base64Decoder::Finish() const {
    // Missing padding is tolerated, but a single leftover digit holds just 6 bits and can't make a
    // byte.
    return count_ != 1;
}

std::string EncodeBase64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Absent bytes count as zero bits and padding marks them: "M" alone becomes TQ==.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Pieces are views into text and keep their quotes: A="x;y";B splits at ';' into A="x;y" and B.
// After an unclosed quote the remainder stays one piece.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == separator && !quoted) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace brisk
