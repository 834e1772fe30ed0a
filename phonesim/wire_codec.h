// The simulator's own encoder and decoder of the phone protocol's framing and records,
// kept apart from the device library's so that each checks the other. Every integer is
// big-endian; texts are UTF-8 behind a 32-bit byte count, blocks behind a 32-bit length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::phonesim {

struct FrameHeader {
    std::uint8_t module = 0;
    std::uint8_t operation = 0;
    std::uint64_t length = 0;  // whole package, header included
    std::uint8_t status = 0;
    std::uint32_t count = 0;
};

inline constexpr std::size_t kFrameHeaderSize = 15;

std::string EncodeFrameHeader(const FrameHeader& header);
// `bytes` holds at least kFrameHeaderSize bytes.
FrameHeader DecodeFrameHeader(std::string_view bytes);

class WireWriter {
  public:
    WireWriter& Byte(std::uint8_t value);
    WireWriter& Bool(bool value);
    WireWriter& Int32(std::int32_t value);
    WireWriter& Int64(std::int64_t value);
    WireWriter& Text(std::string_view utf8);
    WireWriter& Block(std::string_view bytes);
    WireWriter& Raw(std::string_view bytes);

    const std::string& bytes() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }

  private:
    WireWriter& BigEndian(std::uint64_t value, int size);

    std::string bytes_;
};

// Each read returns false, and leaves its output alone, when the bytes run out.
class WireReader {
  public:
    explicit WireReader(std::string_view bytes) : bytes_(bytes) {}

    bool Byte(std::uint8_t& value);
    bool Bool(bool& value);
    bool Int32(std::int32_t& value);
    bool Int64(std::int64_t& value);
    bool Text(std::string& utf8);
    bool Block(std::string& bytes);

    std::size_t remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return remaining() == 0; }

  private:
    bool BigEndian(std::uint64_t& value, std::size_t size);
    bool Counted(std::string& out);

    std::string_view bytes_;
    std::size_t position_ = 0;
};

}  // namespace vexa::phonesim
