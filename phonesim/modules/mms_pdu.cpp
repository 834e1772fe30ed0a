/*
 * Translates between MmsHeaders and the binary form of a multimedia message. ReadMmsHeaders walks
 * the fields with a PduReader and stops at the content type, leaving the body unread;
 * EncodeTextMms writes the content type as the last header for that reason, then a body of one
 * text part. The Append helpers write the forms that the reader's methods take apart. A read that
 * runs past the end yields nullopt, which ReadMmsHeaders turns into false.
 */
#include "phonesim/modules/mms_pdu.h"

#include <optional>

namespace vexa::phonesim {
namespace {

// Header fields, as they are written (field number with the high bit set).
enum : std::uint8_t {
    kContentType = 0x84,
    kDate = 0x85,
    kFrom = 0x89,
    kMessageType = 0x8C,
    kMmsVersion = 0x8D,
    kContentLocation = 0x8E,
    kSubject = 0x96,
    kTo = 0x97,
};
// Field numbers and values share codes: 0x84 is the content type where a field is expected, but
// this message type where the value of kMessageType is.
constexpr std::uint8_t kRetrieveConfirm = 0x84;
constexpr std::uint8_t kVersion12 = 0x92;
constexpr std::uint8_t kAddressPresent = 0x80;
constexpr std::uint8_t kCharsetUtf8 = 0xEA;  // 106, short form
constexpr std::uint8_t kMultipartMixed = 0xA3;
constexpr std::uint8_t kTextPlain = 0x83;
constexpr std::uint8_t kCharsetParameter = 0x81;
constexpr std::uint8_t kQuote = 0x7F;
constexpr std::uint8_t kLengthQuote = 31;

// Reads forward over bytes it does not own; they must outlive the reader and the views it returns.
// `at_` never passes the end of the bytes, which keeps the subtraction in Take from wrapping.
class PduReader {
  public:
    explicit PduReader(std::string_view bytes) : bytes_(bytes) {}

    bool AtEnd() const { return at_ >= bytes_.size(); }
    std::optional<std::uint8_t> Byte() {
        if (AtEnd()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::optional<std::uint8_t> Peek() const {
        if (AtEnd()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(bytes_[at_]);
    }
    // Seven bits per byte, the highest group first; a set high bit says that another byte follows.
    // 81 00 gives 1 << 7 | 0 = 128. Fails when the fifth byte still announces another.
    std::optional<std::uint32_t> Uintvar() {
        std::uint32_t value = 0;
        for (int i = 0; i < 5; ++i) {
            const auto byte = Byte();
            if (!byte) {
                return std::nullopt;
            }
            value = value << 7 | (*byte & 0x7F);
            if ((*byte & 0x80) == 0) {
                return value;
            }
        }
        return std::nullopt;
    }
    // The bytes up to the next 0, which is consumed.
    std::optional<std::string_view> Text() {
        const std::size_t end = bytes_.find('\0', at_);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view text = bytes_.substr(at_, end - at_);
        at_ = end + 1;
        return text;
    }
    std::optional<std::string_view> Take(std::size_t size) {
        // Compares with what is left instead of adding to `at_`, so a huge length from the input
        // cannot overflow the sum.
        if (bytes_.size() - at_ < size) {
            return std::nullopt;
        }
        const std::string_view taken = bytes_.substr(at_, size);
        at_ += size;
        return taken;
    }
    // A field's value in whichever of the general forms it takes: a length and that many
    // bytes, a text, or one byte.
    std::optional<std::string_view> Value() {
        const auto first = Peek();
        if (!first) {
            return std::nullopt;
        }
        // A first byte of 0 to 30 is itself the length.
        if (*first < kLengthQuote) {
            ++at_;
            return Take(*first);
        }
        if (*first == kLengthQuote) {
            ++at_;
            const auto length = Uintvar();
            return length ? Take(*length) : std::nullopt;
        }
        // From 32 to 127 the byte already belongs to the text, so it is not skipped first.
        if (*first < 0x80) {
            return Text();
        }
        return Take(1);
    }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A text without a leading quote byte.
std::string Unquoted(std::string_view text) {
    if (!text.empty() && static_cast<std::uint8_t>(text.front()) == kQuote) {
        text.remove_prefix(1);
    }
    return std::string(text);
}

// An encoded string: a text, or a length followed by a character set and a text. Texts in
// other character sets than UTF-8 and ASCII are taken as they are.
std::optional<std::string> ReadEncodedString(PduReader& reader) {
    const auto first = reader.Peek();
    if (!first) {
        return std::nullopt;
    }
    // A byte of 0x80 or more also starts a text here, whereas Value would take it for a complete
    // one-byte value; that is why texts are read before Value is tried.
    if (*first > kLengthQuote) {
        const auto text = reader.Text();
        return text ? std::optional<std::string>(Unquoted(*text)) : std::nullopt;
    }
    const auto value = reader.Value();
    if (!value) {
        return std::nullopt;
    }
    // A reader of its own confines the character set and the text to the field's length: the
    // closing 0 must lie inside it.
    PduReader inner(*value);
    const auto charset = inner.Byte();
    // A character set of more than one byte comes as a length and its bytes.
    if (!charset || (*charset < 0x80 && !inner.Take(*charset))) {
        return std::nullopt;
    }
    const auto text = inner.Text();
    return text ? std::optional<std::string>(Unquoted(*text)) : std::nullopt;
}

// "123/TYPE=PLMN" becomes "123"; an address without the suffix is returned unchanged.
std::string WithoutTypeSuffix(std::string address) {
    const std::size_t suffix = address.find("/TYPE=");
    if (suffix != std::string::npos) {
        address.erase(suffix);
    }
    return address;
}

// Collects groups of seven bits from the low end and writes them in reverse, with the high bit set
// on all but the last: 300 gives 82 2C. Zero still takes one byte, and 32 bits fit into five
// groups.
void AppendUintvar(std::string& out, std::uint32_t value) {
    char groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) {
        out.push_back(static_cast<char>(groups[--n] | 0x80));
    }
    out.push_back(groups[0]);
}

// Lengths up to 30 take one byte; from 31 on, the byte 31 announces a variable-length number: 200
// becomes 1F 81 48.
void AppendLength(std::string& out, std::size_t length) {
    if (length < kLengthQuote) {
        out.push_back(static_cast<char>(length));
    } else {
        out.push_back(static_cast<char>(kLengthQuote));
        AppendUintvar(out, static_cast<std::uint32_t>(length));
    }
}

// A first byte of 0x80 or more would look like a one-byte value, so a quote byte goes before it,
// which Unquoted removes again. The text must not contain a 0 byte, as that would end it early.
void AppendText(std::string& out, std::string_view text) {
    if (!text.empty() && static_cast<std::uint8_t>(text.front()) >= 0x80) {
        out.push_back(static_cast<char>(kQuote));
    }
    out.append(text);
    out.push_back('\0');
}

// A UTF-8 encoded string: length, character set, text.
void AppendUtf8String(std::string& out, std::string_view text) {
    std::string value(1, static_cast<char>(kCharsetUtf8));
    AppendText(value, text);
    // The length covers the character set, a quote byte if there is one, and the closing 0: "Hi"
    // is written as 04 EA 48 69 00.
    AppendLength(out, value.size());
    out.append(value);
}

// Length, then the bytes from the highest down without leading zeros: 256 gives 02 01 00. Zero
// takes one byte, and eight is the most, so the length always fits the one-byte form.
void AppendLongInteger(std::string& out, std::uint64_t value) {
    std::string bytes;
    do {
        bytes.insert(bytes.begin(), static_cast<char>(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    out.push_back(static_cast<char>(bytes.size()));
    out.append(bytes);
}

std::string AddressWithType(std::string_view address) {
    return std::string(address) + "/TYPE=PLMN";
}

}  // namespace

bool ReadMmsHeaders(std::string_view pdu, MmsHeaders& headers) {
    PduReader reader(pdu);
    headers = MmsHeaders{};
    // The message type must come first; its value has to be present but may be any byte. At the
    // end of the input Byte gives nullopt, which also compares unequal.
    if (reader.Byte() != kMessageType || !reader.Byte()) {
        return false;
    }
    while (!reader.AtEnd()) {
        const std::uint8_t field = *reader.Byte();
        if (field < 0x80) {
            // A header of its own name: name and value are texts.
            if (!reader.Text() || !reader.Text()) {
                return false;
            }
            continue;
        }
        // These two are encoded strings and are read apart from the rest, because Value would
        // leave the character set and quote byte in the result.
        if (field == kTo || field == kSubject) {
            const auto text = ReadEncodedString(reader);
            if (!text) {
                return false;
            }
            if (field == kSubject) {
                headers.subject = *text;
            } else {
                // Each recipient has a field of its own; they are joined as "a;b", the form that
                // EncodeTextMms splits again.
                headers.to += (headers.to.empty() ? "" : ";") + WithoutTypeSuffix(*text);
            }
            continue;
        }
        // Fields that are not kept are read as well, since that is how the reader gets past them.
        const auto value = reader.Value();
        if (!value) {
            return false;
        }
        // Tested after the value has been read, so a message that breaks off inside its content
        // type fails.
        if (field == kContentType) {
            return true;  // the body follows
        }
        if (field == kDate) {
            std::uint64_t date = 0;
            // Value has already removed the length, so these are the number's bytes, highest
            // first: 01 00 gives 256. No more than eight are used, which is what 64 bits hold.
            for (const char byte : value->substr(0, 8)) {
                date = date << 8 | static_cast<std::uint8_t>(byte);
            }
            headers.date = static_cast<std::int64_t>(date);
        } else if (field == kFrom && !value->empty() &&
                   static_cast<std::uint8_t>(value->front()) == kAddressPresent) {
            // The address follows the presence byte. A sender field without that byte is passed
            // over and leaves `from` empty.
            PduReader address(value->substr(1));
            const auto from = ReadEncodedString(address);
            if (!from) {
                return false;
            }
            headers.from = WithoutTypeSuffix(*from);
        }
    }
    return false;  // no body
}

std::string EncodeTextMms(const MmsHeaders& headers, std::string_view text) {
    std::string pdu;
    pdu.push_back(static_cast<char>(kMessageType));
    pdu.push_back(static_cast<char>(kRetrieveConfirm));
    pdu.push_back(static_cast<char>(kMmsVersion));
    pdu.push_back(static_cast<char>(kVersion12));
    pdu.push_back(static_cast<char>(kDate));
    AppendLongInteger(pdu, static_cast<std::uint64_t>(headers.date));
    if (!headers.from.empty()) {
        std::string from(1, static_cast<char>(kAddressPresent));
        AppendText(from, AddressWithType(headers.from));
        pdu.push_back(static_cast<char>(kFrom));
        // The length counts the presence byte and the address with its closing 0.
        AppendLength(pdu, from.size());
        pdu.append(from);
    }
    std::string_view recipients = headers.to;
    while (!recipients.empty()) {
        const std::size_t end = recipients.find(';');
        pdu.push_back(static_cast<char>(kTo));
        AppendText(pdu, AddressWithType(recipients.substr(0, end)));
        // Drops the recipient and its separator. The last one has no separator: `end` is npos, and
        // end + 1 would wrap to 0, so the loop would not end.
        recipients.remove_prefix(end == std::string_view::npos ? recipients.size() : end + 1);
    }
    if (!headers.subject.empty()) {
        pdu.push_back(static_cast<char>(kSubject));
        AppendUtf8String(pdu, headers.subject);
    }
    pdu.push_back(static_cast<char>(kContentType));
    pdu.push_back(static_cast<char>(kMultipartMixed));

    // One part: text/plain in UTF-8, named "text_0.txt".
    std::string partHeaders;
    const std::string contentType{static_cast<char>(kTextPlain),
                                  static_cast<char>(kCharsetParameter),
                                  static_cast<char>(kCharsetUtf8)};
    // Built separately because its size precedes it in the body. Here it comes to 16 bytes: 1 for
    // the length, 3 for the content type, 1 for the location field and 11 for the name with its 0.
    AppendLength(partHeaders, contentType.size());
    partHeaders.append(contentType);
    partHeaders.push_back(static_cast<char>(kContentLocation));
    AppendText(partHeaders, "text_0.txt");
    // The body starts with the number of parts; each part then gives the size of its headers and
    // of its data before the headers and data themselves.
    AppendUintvar(pdu, 1);
    AppendUintvar(pdu, static_cast<std::uint32_t>(partHeaders.size()));
    AppendUintvar(pdu, static_cast<std::uint32_t>(text.size()));
    pdu.append(partHeaders);
    pdu.append(text);
    return pdu;
}

}  // namespace vexa::phonesim
