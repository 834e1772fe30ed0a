/*
 * Turns values into protocol bytes and back through one pair of loops, the two BigEndian methods.
 * The writer appends to its own string and returns itself for chaining; the reader moves a
 * position over a view, so the bytes it reads must outlive it. The frame header functions sit on
 * top of both and must name the same fields in the same order.
 */
#include "phonesim/wire_codec.h"

namespace vexa::phonesim {

// The fields take 1 + 1 + 8 + 1 + 4 = 15 bytes, which must stay equal to kFrameHeaderSize.
std::string EncodeFrameHeader(const FrameHeader& header) {
    return WireWriter()
        .Byte(header.module)
        .Byte(header.operation)
        .Int64(static_cast<std::int64_t>(header.length))
        .Byte(header.status)
        .Int32(static_cast<std::int32_t>(header.count))
        .Take();
}

FrameHeader DecodeFrameHeader(std::string_view bytes) {
    // The results of the reads are ignored because the caller supplies a full header. With fewer
    // bytes a failed read would not advance, and a later, narrower one would take the wrong bytes.
    WireReader reader(bytes.substr(0, kFrameHeaderSize));
    FrameHeader header;
    std::int64_t length = 0;
    std::int32_t count = 0;
    reader.Byte(header.module);
    reader.Byte(header.operation);
    reader.Int64(length);
    reader.Byte(header.status);
    reader.Int32(count);
    header.length = static_cast<std::uint64_t>(length);
    header.count = static_cast<std::uint32_t>(count);
    return header;
}

WireWriter& WireWriter::BigEndian(std::uint64_t value, int size) {
    // The highest byte goes first: 1000 in four bytes is shifted by 24, 16, 8 and 0 and gives 00
    // 00 03 E8.
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        bytes_ += static_cast<char>((value >> shift) & 0xFF);
    }
    return *this;
}

WireWriter& WireWriter::Byte(std::uint8_t value) {
    return BigEndian(value, 1);
}

WireWriter& WireWriter::Bool(bool value) {
    return Byte(value ? 1 : 0);
}

WireWriter& WireWriter::Int32(std::int32_t value) {
    return BigEndian(static_cast<std::uint32_t>(value), 4);
}

WireWriter& WireWriter::Int64(std::int64_t value) {
    return BigEndian(static_cast<std::uint64_t>(value), 8);
}

WireWriter& WireWriter::Text(std::string_view utf8) {
    return Block(utf8);
}

WireWriter& WireWriter::Block(std::string_view bytes) {
    // The count is in bytes, not characters: "中文" is announced as 6.
    Int32(static_cast<std::int32_t>(bytes.size()));
    return Raw(bytes);
}

WireWriter& WireWriter::Raw(std::string_view bytes) {
    bytes_.append(bytes);
    return *this;
}

bool WireReader::BigEndian(std::uint64_t& value, std::size_t size) {
    // Checking before anything changes means a failed read moves neither the position nor the
    // value.
    if (remaining() < size) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Where char is signed, a byte such as E8 would otherwise extend to a negative number and
        // overwrite the higher bytes.
        value = (value << 8) | static_cast<unsigned char>(bytes_[position_++]);
    }
    return true;
}

bool WireReader::Byte(std::uint8_t& value) {
    std::uint64_t v;
    if (!BigEndian(v, 1)) {
        return false;
    }
    value = static_cast<std::uint8_t>(v);
    return true;
}

bool WireReader::Bool(bool& value) {
    std::uint8_t v;
    if (!Byte(v)) {
        return false;
    }
    // Any byte but zero reads as true, although the writer only produces 1.
    value = v != 0;
    return true;
}

bool WireReader::Int32(std::int32_t& value) {
    std::uint64_t v;
    if (!BigEndian(v, 4)) {
        return false;
    }
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

bool WireReader::Int64(std::int64_t& value) {
    std::uint64_t v;
    if (!BigEndian(v, 8)) {
        return false;
    }
    value = static_cast<std::int64_t>(v);
    return true;
}

bool WireReader::Counted(std::string& out) {
    const std::size_t start = position_;
    std::uint64_t size;
    // The size is compared only once it has been read. If five bytes are announced and three
    // remain, the position returns to before the count, so the failed read consumes nothing.
    if (!BigEndian(size, 4) || remaining() < size) {
        position_ = start;
        return false;
    }
    out.assign(bytes_.substr(position_, size));
    position_ += size;
    return true;
}

bool WireReader::Text(std::string& utf8) {
    return Counted(utf8);
}

bool WireReader::Block(std::string& bytes) {
    return Counted(bytes);
}

}  // namespace vexa::phonesim
