// The string pool of the compiled resource formats: UTF-8 or UTF-16 strings addressed by
// index. Strings are decoded when asked for, so a large pool costs nothing until used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outside/apsis/chunk_reader.h"

namespace vexa::apsis {

// Marks an absent string reference in the compiled formats.
constexpr std::uint32_t kNoString = 0xFFFFFFFF;

class StringPool {
  public:
    StringPool() = default;

    // Nothing when the chunk is not a well-formed string pool: counts or offsets that
    // do not fit in the chunk are refused here, before any string is read.
    static std::optional<StringPool> Decode(const Chunk& chunk);

    std::uint32_t size() const { return static_cast<std::uint32_t>(offsets_.size()); }
    bool isUtf8() const { return utf8_; }

    // Nothing when the index is out of range or the string runs past the pool's data.
    std::optional<std::wstring> Wide(std::uint32_t index) const;
    std::optional<std::string> Utf8(std::uint32_t index) const;

  private:
    std::optional<ByteSpan> Utf8Bytes(std::size_t offset) const;
    std::optional<ByteSpan> Utf16Bytes(std::size_t offset) const;

    ByteSpan data_;  // the string data area
    std::vector<std::uint32_t> offsets_;
    bool utf8_ = false;
};

}  // namespace vexa::apsis
