// RecordReader: reads the fields of phone records from a vexa::ISerializeStream without
// trusting a count or length beyond the bytes present. Over a CPackageStream (every reply
// and record file of the suite is one) each read first checks that its whole field is
// there, so a short or lying record fails at the field that does not fit and nothing is
// allocated for bytes that are missing. Over another stream the fields are read as that
// stream gives them and record counts are held to what one package can carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/korlib_api.h"
#include "common/serialize_stream.h"

class CPackageStream;

class KORLIB_API RecordReader {
  public:
    explicit RecordReader(vexa::ISerializeStream& stream);

    // Each read returns false when its field is incomplete; the value is then 0 or empty
    // and the field is not consumed.
    bool Byte(std::uint8_t& value);
    bool Int32(std::int32_t& value);
    bool Int64(std::int64_t& value);
    bool Text(std::wstring& text);
    // A length of 0 gives no block and succeeds.
    bool Bytes(std::unique_ptr<unsigned char[]>& bytes, std::uint32_t& size);

    // True when `count` more records, each at least `minBytes` long, can still follow.
    bool CanHold(std::uint64_t count, std::size_t minBytes) const;

  private:
    std::size_t Remaining() const;
    // The 32-bit length in front of a text or block, without consuming it; false when
    // it lies above the stream's limit or more bytes than are left follow it.
    bool PeekFittingLength() const;

    vexa::ISerializeStream& stream_;
    CPackageStream* package_;  // the same stream, when it is a package stream
};
