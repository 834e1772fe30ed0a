// Little-endian output for the compiled resource formats, with chunks whose sizes are
// filled in when they are closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vexa::apsis {

class ChunkWriter {
  public:
    void U8(std::uint8_t value) { bytes_.push_back(value); }
    void U16(std::uint16_t value) {
        U8(static_cast<std::uint8_t>(value));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }
    void Bytes(std::string_view bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void Bytes(const std::vector<std::uint8_t>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    void PadTo4() {
        while (bytes_.size() % 4 != 0) {
            U8(0);
        }
    }
    void PatchU32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

    // Writes a chunk header with a zero size and returns its position for EndChunk.
    std::size_t BeginChunk(std::uint16_t type, std::uint16_t headerSize) {
        const std::size_t start = bytes_.size();
        U16(type);
        U16(headerSize);
        U32(0);
        return start;
    }
    void EndChunk(std::size_t start) {
        PatchU32(start + 4, static_cast<std::uint32_t>(bytes_.size() - start));
    }

    std::size_t size() const { return bytes_.size(); }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace vexa::apsis
