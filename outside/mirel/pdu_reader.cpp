// Reading of the binary message form.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cwctype>

#include "outside/mirel/mms_pdu.h"
#include "outside/mirel/text_charset.h"
#include "outside/mirel/wsp_content_types.h"
#include "outside/mirel/wsp_reader.h"

namespace mirel {

namespace {

// Header fields of the message.
constexpr std::uint8_t kFieldContentType = 0x04;
constexpr std::uint8_t kFieldDate = 0x05;
constexpr std::uint8_t kFieldFrom = 0x09;
constexpr std::uint8_t kFieldMessageType = 0x0C;
constexpr std::uint8_t kFieldSubject = 0x16;
constexpr std::uint8_t kFieldTo = 0x17;
constexpr std::uint8_t kFieldTransactionId = 0x18;
// Unlike the field numbers above, this is a whole octet and is compared without masking off the
// high bit.
constexpr std::uint8_t kAddressPresent = 0x80;

// Header fields of a part.
constexpr std::uint8_t kPartContentLocation = 0x0E;
constexpr std::uint8_t kPartContentId = 0x40;

// Content-type parameters.
constexpr std::uint64_t kParamQ = 0x00;
constexpr std::uint64_t kParamCharset = 0x01;
constexpr std::uint64_t kParamName = 0x05;
constexpr std::uint64_t kParamFilename = 0x06;
constexpr std::uint64_t kParamType = 0x09;
constexpr std::uint64_t kParamStart = 0x0A;
constexpr std::uint64_t kParamNameText = 0x17;
constexpr std::uint64_t kParamFilenameText = 0x18;
constexpr std::uint64_t kParamStartText = 0x19;

constexpr std::uint8_t kQuotedStringMark = '"';

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string LowerCase(std::string text) {
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char may give for bytes from 0x80 up.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A text string that may also be written as a quoted string (a leading '"').
bool ReadPossiblyQuotedText(WspReader& reader, std::string& text) {
    if (!reader.ReadTextString(text)) {
        return false;
    }
    // Only the leading mark is removed; a closing quote, if a sender wrote one, stays in the text.
    if (!text.empty() && static_cast<std::uint8_t>(text.front()) == kQuotedStringMark) {
        text.erase(0, 1);
    }
    return true;
}

// Tells a number from a text by its first octet, without consuming it. From 0x80 up the octet is
// itself a short integer; from 0 to 30 it is the count of octets in a long one. 31 is left out
// because it announces a separate length.
bool IsIntegerValueStart(std::uint8_t octet) {
    return octet >= 0x80 || octet <= 30;
}

// A media type given by number (Integer-value) or as text.
bool ReadMediaType(WspReader& reader, std::string& mediaType) {
    std::uint8_t octet = 0;
    if (!reader.Peek(octet)) {
        return false;
    }
    // A number without a known type is no error: the part is kept as kUnknownMediaType and reading
    // goes on.
    if (IsIntegerValueStart(octet)) {
        std::uint64_t code = 0;
        if (!reader.ReadIntegerValue(code)) {
            return false;
        }
        const std::string_view known = WellKnownContentType(code);
        mediaType = known.empty() ? std::string(kUnknownMediaType) : std::string(known);
        return true;
    }
    if (!reader.ReadTextString(mediaType)) {
        return false;
    }
    // Later tests, such as IsMultipart and the comparison with the SMIL type, are case-sensitive
    // and depend on this.
    mediaType = LowerCase(std::move(mediaType));
    return true;
}

// Well-known-charset, or a charset name where a sender wrote text.
bool ReadCharset(WspReader& reader, std::uint32_t& charset) {
    std::uint8_t octet = 0;
    if (!reader.Peek(octet)) {
        return false;
    }
    if (IsIntegerValueStart(octet)) {
        std::uint64_t number = 0;
        if (!reader.ReadIntegerValue(number)) {
            return false;
        }
        // A plain cast would turn a large number into that of another charset: 0x10000006A would
        // become 106. Such numbers count as no charset instead.
        charset = number <= UINT32_MAX ? static_cast<std::uint32_t>(number) : kCharsetNone;
        return true;
    }
    std::string name;
    if (!ReadPossiblyQuotedText(reader, name)) {
        return false;
    }
    charset = CharsetFromName(name);
    return true;
}

// Each case must consume the whole value even when it is not used, because the next parameter
// begins right where this one ends.
bool ReadTypedParameter(WspReader& reader, std::uint64_t code, ContentType& type) {
    switch (code) {
        case kParamQ: {
            std::uint32_t ignored = 0;
            return reader.ReadUintvar(ignored);
        }
        case kParamCharset:
            return ReadCharset(reader, type.charset);
        case kParamName:
        case kParamFilename:
        case kParamNameText:
        case kParamFilenameText: {
            std::string name;
            if (!ReadPossiblyQuotedText(reader, name)) {
                return false;
            }
            // A name wins over a filename in either order: a filename is taken only while the
            // field is empty, a name replaces what is there. Filename "a.jpg" and name "b.jpg"
            // give "b.jpg" whichever comes first.
            if (type.name.empty() || code == kParamName || code == kParamNameText) {
                type.name = std::move(name);
            }
            return true;
        }
        case kParamType:
            return ReadMediaType(reader, type.type);
        case kParamStart:
        case kParamStartText:
            return ReadPossiblyQuotedText(reader, type.start);
        default:
            return reader.SkipValue();
    }
}

// A parameter whose name is written out as text. For charset and type the value may be a number
// that matters, so they go to their own readers before the general case, where a number is read
// and dropped.
bool ReadUntypedParameter(WspReader& reader, ContentType& type) {
    std::string name;
    if (!reader.ReadTextString(name)) {
        return false;
    }
    if (EqualsIgnoringCase(name, "charset")) {
        return ReadCharset(reader, type.charset);
    }
    if (EqualsIgnoringCase(name, "type")) {
        return ReadMediaType(reader, type.type);
    }
    std::uint8_t octet = 0;
    if (reader.Peek(octet) && IsIntegerValueStart(octet)) {
        std::uint64_t ignored = 0;
        return reader.ReadIntegerValue(ignored);
    }
    std::string value;
    if (!ReadPossiblyQuotedText(reader, value)) {
        return false;
    }
    // Keeps the same precedence of name over filename as ReadTypedParameter.
    if (EqualsIgnoringCase(name, "start")) {
        type.start = std::move(value);
    } else if (EqualsIgnoringCase(name, "name") ||
               (type.name.empty() && EqualsIgnoringCase(name, "filename"))) {
        type.name = std::move(value);
    }
    return true;
}

// Content-type value: a media type alone, or a value length holding the media type and its
// parameters.
bool ReadContentType(WspReader& reader, ContentType& type) {
    std::uint8_t octet = 0;
    if (!reader.Peek(octet)) {
        return false;
    }
    // Octets up to 31 open a value length. Above that the media type stands alone, as text or,
    // from 0x80 up, as a number, and has no parameters.
    if (octet > 31) {
        return ReadMediaType(reader, type.mediaType);
    }
    std::uint32_t length = 0;
    WspReader general(std::string_view{});
    // The media type and its parameters are read from a reader of their own that covers only the
    // declared length, so its end is also the end of the parameters. A length that covers just the
    // media type leaves the loop below nothing to do.
    if (!reader.ReadValueLength(length) || !reader.Split(length, general) ||
        !ReadMediaType(general, type.mediaType)) {
        return false;
    }
    while (!general.AtEnd()) {
        if (!general.Peek(octet)) {
            return false;
        }
        // A parameter begins with its number or its name, and the first octet tells which.
        if (IsIntegerValueStart(octet)) {
            std::uint64_t code = 0;
            if (!general.ReadIntegerValue(code) || !ReadTypedParameter(general, code, type)) {
                return false;
            }
        } else if (!ReadUntypedParameter(general, type)) {
            return false;
        }
    }
    return true;
}

// Encoded-string-value: a text string, or a value length holding a charset and a text string.
bool ReadEncodedString(WspReader& reader, std::wstring& text) {
    std::uint8_t octet = 0;
    if (!reader.Peek(octet)) {
        return false;
    }
    // A plain text string names no charset, so the choice of decoding is left to
    // DecodeCharsetText.
    if (octet > 31) {
        std::string bytes;
        if (!reader.ReadTextString(bytes)) {
            return false;
        }
        text = DecodeCharsetText(bytes, kCharsetNone);
        return true;
    }
    std::uint32_t length = 0;
    WspReader value(std::string_view{});
    if (!reader.ReadValueLength(length) || !reader.Split(length, value)) {
        return false;
    }
    text.clear();
    // A value of length 0 is accepted as an empty text; there is no charset to read in it.
    if (value.AtEnd()) {
        return true;
    }
    std::uint64_t charset = 0;
    if (!value.ReadIntegerValue(charset)) {
        return false;
    }
    // The terminating NUL is left out by some senders: the value length bounds the text.
    std::string_view bytes;
    // Asks for exactly what is left, so the result needs no test.
    value.ReadBytes(value.Remaining(), bytes);
    bytes = bytes.substr(0, bytes.find('\0'));
    // An octet of 127 in front is a quote that allows a text to begin with an octet of 128 or
    // more. It is not part of the text.
    if (!bytes.empty() && static_cast<std::uint8_t>(bytes.front()) == 127) {
        bytes.remove_prefix(1);
    }
    text = DecodeCharsetText(
        bytes, charset <= UINT32_MAX ? static_cast<std::uint32_t>(charset) : kCharsetNone);
    return true;
}

// "+8613800000000/TYPE=PLMN" -> "+8613800000000".
std::wstring WithoutAddressType(std::wstring address) {
    static constexpr std::wstring_view kSuffix = L"/type=";
    // The last slash is the one that counts, so an address that has slashes of its own is cut at
    // most at its type.
    const std::size_t slash = address.rfind(L'/');
    // Makes sure that six characters follow from the slash on, since std::equal below reads that
    // many. "+1/TYPE" has only five and is returned unchanged.
    if (slash == std::wstring::npos || address.size() - slash < kSuffix.size()) {
        return address;
    }
    const bool isType = std::equal(
        kSuffix.begin(), kSuffix.end(), address.begin() + slash, [](wchar_t a, wchar_t b) {
            // Only the character of the address is lowered, because the suffix is already in lower
            // case.
            return a == static_cast<wchar_t>(std::towlower(static_cast<wint_t>(b)));
        });
    if (isType) {
        // Removes the slash and everything after it, whatever type is named.
        address.erase(slash);
    }
    return address;
}

bool ReadAddress(WspReader& reader, std::wstring& address) {
    if (!ReadEncodedString(reader, address)) {
        return false;
    }
    address = WithoutAddressType(std::move(address));
    return true;
}

// The value holds a token and, only when that is kAddressPresent, an address. With another token
// the sender stays empty and reading still succeeds.
bool ReadFrom(WspReader& reader, std::wstring& from) {
    std::uint32_t length = 0;
    WspReader value(std::string_view{});
    std::uint8_t token = 0;
    if (!reader.ReadValueLength(length) || !reader.Split(length, value) ||
        !value.ReadOctet(token)) {
        return false;
    }
    from.clear();
    return token != kAddressPresent || ReadAddress(value, from);
}

bool ReadDate(WspReader& reader, std::int64_t& date) {
    std::uint64_t seconds = 0;
    // A larger number would become negative in the cast, and a negative date is one that
    // EncodeMessage refuses.
    if (!reader.ReadIntegerValue(seconds) || seconds > INT64_MAX) {
        return false;
    }
    date = static_cast<std::int64_t>(seconds);
    return true;
}

// The headers up to and with Content-Type, which is the last one before the body.
bool ReadMessageHeaders(WspReader& reader, MmsPdu& pdu) {
    // messageType starts out as a send request, so a message without that header would pass the
    // check in ParsePdu. This flag makes the header required, and it must come before
    // Content-Type.
    bool haveMessageType = false;
    for (;;) {
        std::uint8_t field = 0;
        if (!reader.ReadOctet(field)) {
            return false;
        }
        if (field < 0x80) {
            // An application header: a name and a text value, neither of them used here.
            std::string ignored;
            // The first octet of the name is already taken, so the first call reads the rest of
            // the name and the second reads the value.
            if (field < 32 || !reader.ReadTextString(ignored) || !reader.ReadTextString(ignored)) {
                return false;
            }
            continue;
        }
        bool ok = true;
        // The high bit only marks a field given by number: an octet of 0x85 is field 0x05, the
        // date.
        switch (field & 0x7F) {
            case kFieldMessageType:
                ok = reader.ReadOctet(pdu.messageType);
                haveMessageType = true;
                break;
            case kFieldTransactionId:
                ok = reader.ReadTextString(pdu.transactionId);
                break;
            case kFieldDate:
                ok = ReadDate(reader, pdu.date);
                break;
            case kFieldFrom:
                ok = ReadFrom(reader, pdu.from);
                break;
            case kFieldTo:
                // Each To header adds a recipient of its own, in the order of the message.
                pdu.to.emplace_back();
                ok = ReadAddress(reader, pdu.to.back());
                break;
            case kFieldSubject:
                ok = ReadEncodedString(reader, pdu.subject);
                break;
            case kFieldContentType:
                // Returns at once, because the reader now stands at the first octet of the body,
                // where ReadMultipart continues.
                return haveMessageType && ReadContentType(reader, pdu.contentType);
            default:
                // An unused field still has to be passed over exactly, or its value would be read
                // as the next header.
                ok = reader.SkipValue();
                break;
        }
        if (!ok) {
            return false;
        }
    }
}

// Expects a reader that holds only this part's headers, with the content type already read; its
// end is the end of the headers. Headers may come in any order, and unused ones are dropped.
bool ReadPartHeaders(WspReader& reader, MmsPart& part) {
    while (!reader.AtEnd()) {
        std::uint8_t field = 0;
        if (!reader.ReadOctet(field)) {
            return false;
        }
        if (field >= 0x80) {
            const std::uint8_t code = field & 0x7F;
            const bool ok = code == kPartContentId ? ReadPossiblyQuotedText(reader, part.contentId)
                            : code == kPartContentLocation
                                ? reader.ReadTextString(part.contentLocation)
                                : reader.SkipValue();
            if (!ok) {
                return false;
            }
            continue;
        }
        // Octets below 32 cannot begin a name written as text, so the headers are damaged.
        if (field < 32) {
            return false;
        }
        // A header by name: the name's first octet is already taken.
        std::string name(1, static_cast<char>(field));
        std::string rest;
        std::string value;
        if (!reader.ReadTextString(rest) || !ReadPossiblyQuotedText(reader, value)) {
            return false;
        }
        // For "Content-ID" the field octet was "C" and the rest "ontent-ID"; joined again, they
        // can be compared without regard to case.
        name += rest;
        if (EqualsIgnoringCase(name, "content-id")) {
            part.contentId = std::move(value);
        } else if (EqualsIgnoringCase(name, "content-location")) {
            part.contentLocation = std::move(value);
        }
    }
    return true;
}

// A prefix is enough, so mixed, related and other multiparts are all read in the same way. The
// media type must be in lower case.
bool IsMultipart(std::string_view mediaType) {
    return mediaType.starts_with("application/vnd.wap.multipart.") ||
           mediaType.starts_with("multipart/");
}

// The count comes from the message, so no memory is reserved for it. If it is larger than the
// number of parts present, a read fails once the bytes run out.
bool ReadMultipart(WspReader& reader, std::vector<MmsPart>& parts) {
    std::uint32_t count = 0;
    if (!reader.ReadUintvar(count)) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t headersLength = 0;
        std::uint32_t dataLength = 0;
        WspReader headers(std::string_view{});
        std::string_view data;
        // The calls stand in the order of the bytes: both lengths, then the headers, then the
        // data. The first failure stops the rest, so a length that was not read is never used.
        if (!reader.ReadUintvar(headersLength) || !reader.ReadUintvar(dataLength) ||
            !reader.Split(headersLength, headers) || !reader.ReadBytes(dataLength, data)) {
            return false;
        }
        MmsPart part;
        // The content type comes first in the headers and has no field octet, so it must be read
        // before the loop over the named and numbered fields.
        if (!ReadContentType(headers, part.contentType) || !ReadPartHeaders(headers, part)) {
            return false;
        }
        // Copies the data, so that the part does not depend on the input once parsing is over.
        part.data.assign(data);
        parts.push_back(std::move(part));
    }
    // Bytes left over after the last counted part also make the message invalid.
    return reader.AtEnd();
}

}  // namespace

// One reader runs through headers and body, so the order of the calls follows the bytes. The
// message type is tested after the headers are read and before any part is copied.
std::optional<MmsPdu> ParsePdu(std::string_view bytes) {
    WspReader reader(bytes);
    MmsPdu pdu;
    if (!ReadMessageHeaders(reader, pdu)) {
        return std::nullopt;
    }
    if (pdu.messageType != kMessageTypeSendRequest &&
        pdu.messageType != kMessageTypeRetrieveConfirm) {
        return std::nullopt;
    }
    if (!IsMultipart(pdu.contentType.mediaType) || !ReadMultipart(reader, pdu.parts)) {
        return std::nullopt;
    }
    return pdu;
}

}  // namespace mirel
