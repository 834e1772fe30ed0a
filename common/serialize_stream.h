// The record encoding of the phone protocol as the data classes see it: they write and
// read their fields through this interface. Every integer is big-endian, texts are UTF-8
// behind a 32-bit byte count, byte blocks follow a 32-bit length, times travel as 64-bit
// milliseconds since 1970-01-01 00:00 UTC. Callers use the virtual slots in this order.
#pragma once

#include <cstdint>

#include "platform/base/win_types.h"

namespace vexa {

class ISerializeStream {
  public:
    // Destroys the stream object.
    virtual void Release() = 0;

    // Each write returns the number of bytes it added.
    virtual std::uint32_t WriteByte(std::uint8_t value) = 0;
    virtual std::uint32_t WriteInt32(std::int32_t value) = 0;
    virtual std::uint32_t WriteInt64(std::int64_t value) = 0;
    virtual std::uint32_t WriteBool(bool value) = 0;
    // The length, then the bytes.
    virtual std::uint32_t WriteBytes(const std::uint8_t* data, std::uint32_t size) = 0;
    // The UTF-8 byte count, then the bytes; null and "" write a count of 0 alone.
    virtual std::uint32_t WriteString(const wchar_t* text) = 0;
    // A local time, as milliseconds since 1970 UTC.
    virtual std::uint32_t WriteTime(SYSTEMTIME localTime) = 0;

    virtual std::uint8_t ReadByte() = 0;
    virtual std::int32_t ReadInt32() = 0;
    virtual std::int64_t ReadInt64() = 0;
    virtual bool ReadBool() = 0;
    // Reads a length n; for 1..0xFFFFFF stores a new block of n bytes in *out (free it with
    // delete[]), otherwise stores null and consumes nothing more. Returns n as read.
    virtual std::uint32_t ReadBytes(std::uint8_t** out) = 0;
    // Reads a text; a count outside 1..0xFFFFFF gives "" and consumes nothing more. The
    // pointer stays valid until the next ReadString on the same stream.
    virtual const wchar_t* ReadString() = 0;
    // Reads milliseconds since 1970 UTC into *out as local time; returns out.
    virtual SYSTEMTIME* ReadTime(SYSTEMTIME* out) = 0;

  protected:
    ~ISerializeStream() = default;
};

}  // namespace vexa
