// Writes the value encodings of the WAP session protocol into a growing byte string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirel {

class WspWriter {
  public:
    const std::string& bytes() const { return bytes_; }

    void Octet(std::uint8_t octet) { bytes_.push_back(static_cast<char>(octet)); }
    void Bytes(std::string_view bytes) { bytes_.append(bytes); }
    void Uintvar(std::uint32_t value);
    // Short-integer: values up to 127.
    void ShortInteger(std::uint8_t value) { Octet(static_cast<std::uint8_t>(value | 0x80)); }
    // Long-integer in the fewest octets (at least one).
    void LongInteger(std::uint64_t value);
    // Short-integer when the value fits, else long-integer.
    void IntegerValue(std::uint64_t value);
    // A short length up to 30, else 31 and a uintvar.
    void ValueLength(std::uint32_t length);
    // The text and a NUL, after a quote octet when the text starts with an octet of 127 or more.
    // The text must hold no NUL.
    void TextString(std::string_view text);
    // A value length, then the value written by another writer.
    void LengthPrefixed(const WspWriter& value);

  private:
    std::string bytes_;
};

}  // namespace mirel
