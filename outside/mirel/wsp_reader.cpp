/*
 * Decodes WAP session protocol values by moving one position forward through a borrowed byte view.
 * The small reads (Peek, ReadOctet, ReadBytes) check what remains, and the composite reads build
 * on them or check the bounds themselves. A read moves the position for good only once its whole
 * value has proved valid, so a caller can try another encoding at the same place after a failure.
 * Views and split readers refer to the original bytes, which must outlive them.
 */
#include "outside/mirel/wsp_reader.h"

namespace mirel {

namespace {

constexpr std::uint8_t kQuote = 127;
constexpr std::uint8_t kLengthQuote = 31;
constexpr std::size_t kMaxUintvarOctets = 5;
constexpr std::size_t kMaxLongIntegerOctets = 8;

}  // namespace

bool WspReader::Peek(std::uint8_t& octet) const {
    if (AtEnd()) {
        return false;
    }
    octet = static_cast<std::uint8_t>(bytes_[position_]);
    return true;
}

bool WspReader::ReadOctet(std::uint8_t& octet) {
    if (!Peek(octet)) {
        return false;
    }
    ++position_;
    return true;
}

bool WspReader::ReadBytes(std::size_t count, std::string_view& bytes) {
    // Comparing with Remaining() instead of adding count to the position keeps a huge count from
    // wrapping around.
    if (count > Remaining()) {
        return false;
    }
    bytes = bytes_.substr(position_, count);
    position_ += count;
    return true;
}

bool WspReader::Split(std::size_t count, WspReader& part) {
    std::string_view bytes;
    if (!ReadBytes(count, bytes)) {
        return false;
    }
    part = WspReader(bytes);
    return true;
}

bool WspReader::ReadUintvar(std::uint32_t& value) {
    std::uint64_t result = 0;
    for (std::size_t i = 0; i < kMaxUintvarOctets && position_ + i < bytes_.size(); ++i) {
        const auto octet = static_cast<std::uint8_t>(bytes_[position_ + i]);
        // Seven bits are added per octet, highest group first: 81 00 gives (1 << 7) | 0 = 128.
        // Five octets carry 35 bits, hence the 64-bit result and the range check below.
        result = (result << 7) | (octet & 0x7F);
        if ((octet & 0x80) == 0) {
            if (result > UINT32_MAX) {
                return false;
            }
            value = static_cast<std::uint32_t>(result);
            position_ += i + 1;
            return true;
        }
    }
    // Reached when the bytes end, or five octets pass, with the continuation bit still set; the
    // position has not moved.
    return false;
}

bool WspReader::ReadShortInteger(std::uint8_t& value) {
    std::uint8_t octet = 0;
    if (!Peek(octet) || (octet & 0x80) == 0) {
        return false;
    }
    ++position_;
    value = octet & 0x7F;
    return true;
}

bool WspReader::ReadLongInteger(std::uint64_t& value) {
    std::uint8_t length = 0;
    // Remaining() still counts the length octet, so a length of n needs n + 1 octets: 02 01 00 has
    // three and gives 256, while 02 01 is refused.
    if (!Peek(length) || length == 0 || length > kMaxLongIntegerOctets || length >= Remaining()) {
        return false;
    }
    std::uint64_t result = 0;
    for (std::size_t i = 1; i <= length; ++i) {
        result = (result << 8) | static_cast<std::uint8_t>(bytes_[position_ + i]);
    }
    position_ += length + 1u;
    value = result;
    return true;
}

bool WspReader::ReadIntegerValue(std::uint64_t& value) {
    std::uint8_t shortValue = 0;
    // The two forms cannot be confused: a short integer has its top bit set, a long one starts
    // with 1 to 8. A failed short read takes nothing, so the long read starts at the same octet.
    if (ReadShortInteger(shortValue)) {
        value = shortValue;
        return true;
    }
    return ReadLongInteger(value);
}

bool WspReader::ReadValueLength(std::uint32_t& length) {
    const std::size_t start = position_;
    std::uint8_t octet = 0;
    if (!ReadOctet(octet) || octet > kLengthQuote) {
        position_ = start;
        return false;
    }
    std::uint32_t result = octet;
    if (octet == kLengthQuote && !ReadUintvar(result)) {
        // The octet 31 has already been taken, and a failed ReadUintvar restores only its own
        // start, so the position is put back here.
        position_ = start;
        return false;
    }
    if (result > Remaining()) {
        position_ = start;
        return false;
    }
    length = result;
    return true;
}

bool WspReader::ReadTextString(std::string& text) {
    const std::string_view rest = bytes_.substr(position_);
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) {
        return false;
    }
    std::string_view value = rest.substr(0, end);
    if (!value.empty() && static_cast<std::uint8_t>(value.front()) == kQuote) {
        value.remove_prefix(1);
    }
    text.assign(value);
    // The end was found before the quote was removed, so this step covers the quote, the text and
    // the NUL. The octets 7F 80 00 give the one-octet text 80 and move by three.
    position_ += end + 1;
    return true;
}

bool WspReader::SkipValue() {
    std::uint8_t octet = 0;
    if (!Peek(octet)) {
        return false;
    }
    if (octet >= 0x80) {
        ++position_;
        return true;
    }
    // Long integers are skipped here too, as their length octet reads as a value length: 02 01 00
    // takes three octets. ReadBytes cannot fail after ReadValueLength, which has already checked
    // that the length fits.
    if (octet <= kLengthQuote) {
        std::uint32_t length = 0;
        std::string_view skipped;
        return ReadValueLength(length) && ReadBytes(length, skipped);
    }
    std::string ignored;
    return ReadTextString(ignored);
}

}  // namespace mirel
