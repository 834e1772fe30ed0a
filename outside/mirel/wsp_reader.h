// Reads the value encodings of the WAP session protocol (uintvar, integers, value lengths,
// text strings) from a byte range. Every read checks the bytes present; a failed read leaves
// the position where it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirel {

class WspReader {
  public:
    explicit WspReader(std::string_view bytes) : bytes_(bytes) {}

    bool AtEnd() const { return position_ == bytes_.size(); }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    // The next octet without taking it; false at the end.
    bool Peek(std::uint8_t& octet) const;

    bool ReadOctet(std::uint8_t& octet);
    bool ReadBytes(std::size_t count, std::string_view& bytes);
    // A reader over the next count bytes, which this reader then skips.
    bool Split(std::size_t count, WspReader& part);

    // At most five octets, the value fitting 32 bits.
    bool ReadUintvar(std::uint32_t& value);
    // Short-integer: one octet with the top bit set.
    bool ReadShortInteger(std::uint8_t& value);
    // Long-integer: a short length of 1 to 8, then that many big-endian octets.
    bool ReadLongInteger(std::uint64_t& value);
    // Integer-value: a short-integer or a long-integer.
    bool ReadIntegerValue(std::uint64_t& value);
    // Value-length: an octet 0..30, or 31 followed by a uintvar; the length must fit the rest.
    bool ReadValueLength(std::uint32_t& length);
    // Text-string: the octets up to a NUL, without a leading quote octet (127).
    bool ReadTextString(std::string& text);
    // Any value, told apart by its first octet: a value length and that many octets, a text
    // string, or one octet with the top bit set.
    bool SkipValue();

  private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

}  // namespace mirel
