/*
 * Decodes single fields in the order the record holds them, each read moving the stream's position
 * on for the next one. The constructor finds out once whether the stream is a package; the public
 * methods then measure a field against the bytes left before they let the stream consume it.
 */
#include "korlib/data/record_reader.h"

#include "common/package_stream.h"

RecordReader::RecordReader(vexa::ISerializeStream& stream)
    : stream_(stream), package_(dynamic_cast<CPackageStream*>(&stream)) {}

// Needs package_ to be set; the public methods test that before they get here.
std::size_t RecordReader::Remaining() const {
    return package_->GetLength() - package_->GetPosition();
}

bool RecordReader::PeekFittingLength() const {
    if (Remaining() < 4) {
        return false;
    }
    const std::uint8_t* at = package_->GetBuffer() + package_->GetPosition();
    const std::uint32_t length = std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 |
                                 std::uint32_t{at[2]} << 8 | std::uint32_t{at[3]};
    // The subtraction cannot wrap, since fewer than 4 bytes left has already returned false. With
    // 10 bytes left a prefix of 6 fits and one of 7 does not.
    return length <= kMaxRecordBlockLength && length <= Remaining() - 4;
}

bool RecordReader::Byte(std::uint8_t& value) {
    value = 0;
    if (package_ && Remaining() < 1) {
        return false;
    }
    value = stream_.ReadByte();
    return true;
}

bool RecordReader::Int32(std::int32_t& value) {
    value = 0;
    if (package_ && Remaining() < 4) {
        return false;
    }
    value = stream_.ReadInt32();
    return true;
}

bool RecordReader::Int64(std::int64_t& value) {
    value = 0;
    if (package_ && Remaining() < 8) {
        return false;
    }
    value = stream_.ReadInt64();
    return true;
}

bool RecordReader::Text(std::wstring& text) {
    text.clear();
    if (package_ && !PeekFittingLength()) {
        return false;
    }
    text = stream_.ReadString();
    return true;
}

bool RecordReader::Bytes(std::unique_ptr<unsigned char[]>& bytes, std::uint32_t& size) {
    bytes.reset();
    size = 0;
    if (package_ && !PeekFittingLength()) {
        return false;
    }
    std::uint8_t* block = nullptr;
    const std::uint32_t length = stream_.ReadBytes(&block);
    bytes.reset(block);
    if (length != 0 && !block) {
        return false;  // a length the stream refused
    }
    size = length;
    return true;
}

bool RecordReader::CanHold(std::uint64_t count, std::size_t minBytes) const {
    const std::uint64_t room = package_ ? Remaining() : kMaxPackageLength;
    // Dividing the room instead of multiplying the count keeps a huge count from overflowing: 50
    // bytes left at 20 a record admit 2. minBytes must not be 0.
    return count <= room / minBytes;
}
