/*
 * Appends WAP session protocol values to one growing string, in the forms WspReader reads back.
 * Composite values are nested by filling a second writer and passing it to LengthPrefixed, because
 * the length comes before content whose size is not known earlier.
 */
#include "outside/mirel/wsp_writer.h"

namespace mirel {

void WspWriter::Uintvar(std::uint32_t value) {
    std::uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    // Groups were collected lowest first, so they are written backwards, with the continuation bit
    // on all but the last: 128 becomes 81 00.
    while (count > 1) {
        Octet(static_cast<std::uint8_t>(groups[--count] | 0x80));
    }
    Octet(groups[0]);
}

void WspWriter::LongInteger(std::uint64_t value) {
    std::uint8_t octets[8];
    int count = 0;
    // The loop runs at least once, so zero is written as 01 00 and not as a length of 0, which
    // ReadLongInteger refuses.
    do {
        octets[count++] = value & 0xFF;
        value >>= 8;
    } while (value != 0);
    Octet(static_cast<std::uint8_t>(count));
    while (count > 0) {
        Octet(octets[--count]);
    }
}

void WspWriter::IntegerValue(std::uint64_t value) {
    if (value < 0x80) {
        ShortInteger(static_cast<std::uint8_t>(value));
    } else {
        LongInteger(value);
    }
}

void WspWriter::ValueLength(std::uint32_t length) {
    if (length <= 30) {
        Octet(static_cast<std::uint8_t>(length));
    } else {
        Octet(31);
        Uintvar(length);
    }
}

void WspWriter::TextString(std::string_view text) {
    // A text starting with 127 itself needs the quote as well, or the reader would strip its first
    // octet.
    if (!text.empty() && static_cast<std::uint8_t>(text.front()) >= 127) {
        Octet(127);
    }
    Bytes(text);
    Octet(0);
}

void WspWriter::LengthPrefixed(const WspWriter& value) {
    ValueLength(static_cast<std::uint32_t>(value.bytes().size()));
    Bytes(value.bytes());
}

}  // namespace mirel
