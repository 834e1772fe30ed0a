// Writing of the binary message form.
#include <algorithm>

#include "outside/mirel/mms_pdu.h"
#include "outside/mirel/text_charset.h"
#include "outside/mirel/wsp_content_types.h"
#include "outside/mirel/wsp_writer.h"
#include "platform/base/text_convert.h"

namespace mirel {

namespace {

// These codes already have the high bit set, so they go out through Octet as they are.
constexpr std::uint8_t kFieldContentType = 0x84;
constexpr std::uint8_t kFieldDate = 0x85;
constexpr std::uint8_t kFieldFrom = 0x89;
constexpr std::uint8_t kFieldMessageType = 0x8C;
constexpr std::uint8_t kFieldMmsVersion = 0x8D;
constexpr std::uint8_t kFieldSubject = 0x96;
constexpr std::uint8_t kFieldTo = 0x97;
constexpr std::uint8_t kFieldTransactionId = 0x98;
// Held without the high bit, because ShortInteger sets it: 0x12 goes out as 0x92.
constexpr std::uint8_t kMmsVersion12 = 0x12;
constexpr std::uint8_t kAddressPresent = 0x80;
constexpr std::uint8_t kInsertAddress = 0x81;

constexpr std::uint8_t kPartContentLocation = 0x8E;
constexpr std::uint8_t kPartContentId = 0xC0;

constexpr std::uint8_t kParamCharset = 0x81;
constexpr std::uint8_t kParamName = 0x85;
constexpr std::uint8_t kParamType = 0x89;
constexpr std::uint8_t kParamStart = 0x8A;

// Only the first character is held to 32 or more. An encoded string that opened with a lower octet
// would be read as a value length, so such text must take the form with a charset. An empty text
// takes that form too.
bool IsPlainText(std::string_view utf8) {
    if (utf8.empty() || static_cast<std::uint8_t>(utf8.front()) < 32) {
        return false;
    }
    return std::all_of(utf8.begin(), utf8.end(),
                       [](char c) { return static_cast<std::uint8_t>(c) < 127; });
}

// Encoded-string-value: plain ASCII as a text string, anything else with the UTF-8 charset.
void WriteEncodedString(WspWriter& writer, std::string_view utf8) {
    if (IsPlainText(utf8)) {
        writer.TextString(utf8);
        return;
    }
    // The length stands in front and has to count both the charset and the text, so the two are
    // gathered in a writer of their own first.
    WspWriter value;
    value.IntegerValue(kCharsetUtf8);
    value.TextString(utf8);
    writer.LengthPrefixed(value);
}

bool IsPrintableAscii(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<std::uint8_t>(c) >= 32 && static_cast<std::uint8_t>(c) < 127;
    });
}

// A media type has no way to name a charset, so an empty one or one with other than printable
// ASCII is replaced by kUnknownMediaType. Types with a code take one octet, the others go out as
// text.
void WriteMediaType(WspWriter& writer, std::string_view mediaType) {
    if (!IsPrintableAscii(mediaType)) {
        mediaType = kUnknownMediaType;
    }
    if (const auto code = ContentTypeCode(mediaType)) {
        writer.ShortInteger(*code);
    } else {
        writer.TextString(mediaType);
    }
}

void WriteContentType(WspWriter& writer, const ContentType& type) {
    // Without parameters the media type stands alone, with no length in front. One parameter is
    // enough to need the length-prefixed form below.
    if (type.charset == kCharsetNone && type.name.empty() && type.type.empty() &&
        type.start.empty()) {
        WriteMediaType(writer, type.mediaType);
        return;
    }
    WspWriter general;
    WriteMediaType(general, type.mediaType);
    if (type.charset != kCharsetNone) {
        general.Octet(kParamCharset);
        general.IntegerValue(type.charset);
    }
    if (!type.type.empty()) {
        general.Octet(kParamType);
        WriteMediaType(general, type.type);
    }
    if (!type.start.empty()) {
        general.Octet(kParamStart);
        general.TextString(type.start);
    }
    if (!type.name.empty()) {
        general.Octet(kParamName);
        general.TextString(type.name);
    }
    writer.LengthPrefixed(general);
}

// True for an empty address as well. That case does not arise here: WriteHeaders handles an empty
// sender itself, and IsWritable refuses empty recipients.
bool IsPhoneNumber(std::wstring_view address) {
    return std::all_of(address.begin(), address.end(),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || c == L'+'; });
}

// A NUL ends a text string on the wire, so one inside a value would cut it short and leave the
// rest to be read as further header fields.
bool HasNul(std::wstring_view text) {
    return text.find(L'\0') != std::wstring_view::npos;
}

bool HasNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

// Digits and plus signs alone make a phone number: "+123" becomes "+123/TYPE=PLMN", while "a@b"
// stays as it is.
std::string AddressText(std::wstring_view address) {
    std::string text = vexa::text::WideToUtf8(address);
    if (IsPhoneNumber(address)) {
        text += "/TYPE=PLMN";
    }
    return text;
}

// The order matters: message type, transaction ID and version open the message, and the content
// type closes the headers because the body follows it directly.
void WriteHeaders(WspWriter& writer, const MmsPdu& pdu) {
    writer.Octet(kFieldMessageType);
    writer.Octet(pdu.messageType);
    writer.Octet(kFieldTransactionId);
    writer.TextString(pdu.transactionId);
    writer.Octet(kFieldMmsVersion);
    writer.ShortInteger(kMmsVersion12);
    // Zero means no date, and the field is left out. IsWritable has refused negative dates, so the
    // cast cannot wrap.
    if (pdu.date > 0) {
        writer.Octet(kFieldDate);
        writer.LongInteger(static_cast<std::uint64_t>(pdu.date));
    }
    writer.Octet(kFieldFrom);
    WspWriter from;
    if (pdu.from.empty()) {
        // An empty sender asks the network to fill in the address. The whole field is then 89 01
        // 81.
        from.Octet(kInsertAddress);
    } else {
        from.Octet(kAddressPresent);
        WriteEncodedString(from, AddressText(pdu.from));
    }
    writer.LengthPrefixed(from);
    for (const std::wstring& address : pdu.to) {
        writer.Octet(kFieldTo);
        WriteEncodedString(writer, AddressText(address));
    }
    if (!pdu.subject.empty()) {
        writer.Octet(kFieldSubject);
        WriteEncodedString(writer, vexa::text::WideToUtf8(pdu.subject));
    }
    writer.Octet(kFieldContentType);
    WriteContentType(writer, pdu.contentType);
}

void WritePart(WspWriter& writer, const MmsPart& part) {
    // Both sizes precede the headers, so the headers are built apart and measured. The content
    // type comes first and counts towards the header size.
    WspWriter headers;
    WriteContentType(headers, part.contentType);
    if (!part.contentId.empty()) {
        headers.Octet(kPartContentId);
        // A quoted string: the quote mark, the text and a NUL.
        headers.Octet('"');
        headers.Bytes(part.contentId);
        headers.Octet(0);
    }
    if (!part.contentLocation.empty()) {
        headers.Octet(kPartContentLocation);
        headers.TextString(part.contentLocation);
    }
    writer.Uintvar(static_cast<std::uint32_t>(headers.bytes().size()));
    writer.Uintvar(static_cast<std::uint32_t>(part.data.size()));
    writer.Bytes(headers.bytes());
    writer.Bytes(part.data);
}

bool HasNulInTexts(const ContentType& type) {
    return HasNul(type.mediaType) || HasNul(type.name) || HasNul(type.start) || HasNul(type.type);
}

// Runs before the first octet is written, so a refused message leaves no partial output. An empty
// recipient list passes, an empty recipient does not. Part data is limited to what the 32-bit
// length in WritePart can state.
bool IsWritable(const MmsPdu& pdu) {
    if (pdu.date < 0 || HasNul(pdu.transactionId) || HasNul(pdu.from) || HasNul(pdu.subject) ||
        HasNulInTexts(pdu.contentType)) {
        return false;
    }
    if (std::any_of(pdu.to.begin(), pdu.to.end(), [](const std::wstring& address) {
            return address.empty() || HasNul(address);
        })) {
        return false;
    }
    return std::none_of(pdu.parts.begin(), pdu.parts.end(), [](const MmsPart& part) {
        return HasNulInTexts(part.contentType) || HasNul(part.contentId) ||
               HasNul(part.contentLocation) || part.data.size() > UINT32_MAX;
    });
}

}  // namespace

std::optional<std::string> EncodePdu(const MmsPdu& pdu) {
    if (!IsWritable(pdu)) {
        return std::nullopt;
    }
    WspWriter writer;
    WriteHeaders(writer, pdu);
    // The count tells the reader how many parts follow. A message without parts still has it, as a
    // single 00.
    writer.Uintvar(static_cast<std::uint32_t>(pdu.parts.size()));
    for (const MmsPart& part : pdu.parts) {
        WritePart(writer, part);
    }
    return writer.bytes();
}

}  // namespace mirel
