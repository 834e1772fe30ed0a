/*
 * Builds and parses packages in a growable byte buffer, with numbers in big-endian order and texts
 * as UTF-8 behind a four-byte length. Writing and reading share one position, so a stream that was
 * just filled must be rewound with SeekToBegin before it is read. The fixed-size readers go
 * through Take, which yields zeros and sets readPastEnd_ when the bytes run out. Reading does not
 * clear that flag, so a caller can read a whole record and check once at the end.
 */
#include "common/package_stream.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "korlib/connect/time_convert.h"
#include "platform/base/text_convert.h"

namespace {

// The buffer grows in whole steps of this size.
constexpr std::size_t kGrowStep = 1024;

// Fills from the last byte back, so 0x01020304 is stored as 01 02 03 04. The unsigned type makes
// negative values shift in zeros instead of sign bits.
template <typename T>
void PutBigEndian(std::uint8_t* out, T value) {
    using U = std::make_unsigned_t<T>;
    auto bits = static_cast<U>(value);
    for (std::size_t i = sizeof(T); i-- > 0;) {
        out[i] = static_cast<std::uint8_t>(bits & 0xFF);
        bits = static_cast<U>(bits >> 8);
    }
}

template <typename T>
T GetBigEndian(const std::uint8_t* in) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bits = static_cast<U>((bits << 8) | in[i]);
    }
    return static_cast<T>(bits);
}

}  // namespace

CPackageStream::CPackageStream() = default;
CPackageStream::~CPackageStream() = default;

void CPackageStream::Reserve(std::size_t size) {
    if (size <= capacity_) {
        return;
    }
    // Whole steps, at least doubling, so that building a long body stays linear.
    std::size_t capacity = std::max(size, capacity_ * 2);
    // Rounds up to whole steps: growing from 1024 to hold 1100 bytes gives max(1100, 2048) = 2048,
    // and a first request for 10 bytes gives 1024.
    capacity = (capacity + kGrowStep - 1) / kGrowStep * kGrowStep;
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (length_ > 0) {
        std::memcpy(grown.get(), buffer_.get(), length_);
    }
    buffer_ = std::move(grown);
    capacity_ = capacity;
}

// Bytes go in at the current position, so after SeekToBegin a write replaces what is there.
// Rewriting 4 bytes at the start of a 20-byte stream leaves length_ at 20.
void CPackageStream::Write(const void* bytes, std::size_t size) {
    if (size == 0 || !bytes) {
        return;
    }
    Reserve(position_ + size);
    std::memcpy(buffer_.get() + position_, bytes, size);
    position_ += size;
    length_ = std::max(length_, position_);
}

// A partial read is allowed here: with 3 bytes left, a request for 8 copies 3, returns 3 and
// leaves readPastEnd_ alone.
std::size_t CPackageStream::Read(void* bytes, std::size_t size) {
    const std::size_t n = std::min(size, length_ - position_);
    if (n > 0 && bytes) {
        std::memcpy(bytes, buffer_.get() + position_, n);
        position_ += n;
        return n;
    }
    return 0;
}

void CPackageStream::SeekToBegin() {
    position_ = 0;
}

// The caller takes over the array and must free it with delete[]; it is null when nothing was
// allocated. Zeroing capacity_ makes the next Write allocate a new buffer.
std::uint8_t* CPackageStream::Detach() {
    capacity_ = 0;
    length_ = 0;
    position_ = 0;
    readPastEnd_ = false;
    return buffer_.release();
}

// All or nothing: a short read leaves position_ where it was, which ReadBytes and ReadUtf8 rely on
// to notice a missing length.
bool CPackageStream::Take(void* bytes, std::size_t size) {
    if (length_ - position_ < size) {
        readPastEnd_ = true;
        std::memset(bytes, 0, size);
        return false;
    }
    std::memcpy(bytes, buffer_.get() + position_, size);
    position_ += size;
    return true;
}

void CPackageStream::Release() {
    delete this;
}

std::uint32_t CPackageStream::WriteByte(std::uint8_t value) {
    Write(&value, 1);
    return 1;
}

std::uint32_t CPackageStream::WriteInt32(std::int32_t value) {
    std::uint8_t bytes[4];
    PutBigEndian(bytes, value);
    Write(bytes, sizeof(bytes));
    return 4;
}

std::uint32_t CPackageStream::WriteInt64(std::int64_t value) {
    std::uint8_t bytes[8];
    PutBigEndian(bytes, value);
    Write(bytes, sizeof(bytes));
    return 8;
}

std::uint32_t CPackageStream::WriteBool(bool value) {
    return WriteByte(value ? 1 : 0);
}

std::uint32_t CPackageStream::WriteBytes(const std::uint8_t* data, std::uint32_t size) {
    // A length with no bytes behind it would shift every later field.
    if (!data) {
        size = 0;
    }
    WriteInt32(static_cast<std::int32_t>(size));
    Write(data, size);
    return size + 4;
}

std::uint32_t CPackageStream::WriteString(const wchar_t* text) {
    if (!text || !*text) {
        return WriteInt32(0);
    }
    const std::string utf8 = vexa::text::WideToUtf8(text);
    const auto size = static_cast<std::uint32_t>(utf8.size());
    WriteInt32(static_cast<std::int32_t>(size));
    Write(utf8.data(), size);
    return size + 4;
}

std::uint32_t CPackageStream::WriteTime(SYSTEMTIME localTime) {
    std::int64_t milliseconds = 0;
    SystemTimeToMilliseconds(&localTime, &milliseconds);
    return WriteInt64(milliseconds);
}

std::uint8_t CPackageStream::ReadByte() {
    std::uint8_t value = 0;
    Take(&value, 1);
    return value;
}

std::int32_t CPackageStream::ReadInt32() {
    std::uint8_t bytes[4];
    Take(bytes, sizeof(bytes));
    return GetBigEndian<std::int32_t>(bytes);
}

std::int64_t CPackageStream::ReadInt64() {
    std::uint8_t bytes[8];
    Take(bytes, sizeof(bytes));
    return GetBigEndian<std::int64_t>(bytes);
}

bool CPackageStream::ReadBool() {
    return ReadByte() != 0;
}

// Hands out a new array that the caller frees with delete[]. A length of zero or above
// kMaxRecordBlockLength is returned as read but with a null pointer, so callers must test the
// pointer, not just the count. With a null out the block is skipped.
std::uint32_t CPackageStream::ReadBytes(std::uint8_t** out) {
    std::uint8_t* ignored = nullptr;
    std::uint8_t** target = out ? out : &ignored;
    *target = nullptr;
    const std::size_t start = position_;
    const auto size = static_cast<std::uint32_t>(ReadInt32());
    if (position_ == start) {
        return 0;  // not even the length was there
    }
    if (size < 1 || size > kMaxRecordBlockLength) {
        return size;
    }
    if (length_ - position_ < size) {
        readPastEnd_ = true;
        return 0;
    }
    auto* block = new std::uint8_t[size];
    std::memcpy(block, buffer_.get() + position_, size);
    position_ += size;
    if (out) {
        *out = block;
    } else {
        delete[] block;
    }
    return size;
}

// The view points into buffer_, so it must be used before the stream is written to, detached or
// destroyed.
bool CPackageStream::ReadUtf8(std::string_view& utf8) {
    utf8 = {};
    const std::size_t start = position_;
    const auto size = static_cast<std::uint32_t>(ReadInt32());
    if (position_ == start || size > kMaxRecordBlockLength) {
        return false;
    }
    if (length_ - position_ < size) {
        readPastEnd_ = true;
        return false;
    }
    if (size > 0) {
        utf8 = std::string_view(reinterpret_cast<const char*>(buffer_.get() + position_), size);
        position_ += size;
    }
    return true;
}

// The text lives in text_, so the pointer holds only until the next ReadString; copy it before
// reading a second string.
const wchar_t* CPackageStream::ReadString() {
    std::string_view utf8;
    if (ReadUtf8(utf8)) {
        text_ = vexa::text::Utf8ToWide(utf8);
    } else {
        text_.clear();
    }
    return text_.c_str();
}

SYSTEMTIME* CPackageStream::ReadTime(SYSTEMTIME* out) {
    const std::int64_t milliseconds = ReadInt64();
    MillisecondsToSystemTime(milliseconds, out);
    return out;
}

std::uint32_t WritePackageHeader(CPackageStream& stream, PackageHeader header) {
    stream.WriteByte(header.module);
    stream.WriteByte(header.operation);
    stream.WriteInt64(static_cast<std::int64_t>(header.length));
    stream.WriteByte(header.status);
    stream.WriteInt32(static_cast<std::int32_t>(header.count));
    return static_cast<std::uint32_t>(kPackageHeaderSize);
}

// Reads the fields in the order WritePackageHeader puts them: 1 + 1 + 8 + 1 + 4 = 15 bytes.
PackageHeader ReadPackageHeader(CPackageStream& stream) {
    PackageHeader header;
    header.module = stream.ReadByte();
    header.operation = stream.ReadByte();
    header.length = static_cast<std::uint64_t>(stream.ReadInt64());
    header.status = stream.ReadByte();
    header.count = static_cast<std::uint32_t>(stream.ReadInt32());
    return header;
}

bool ReadStringToBuffer(CPackageStream& stream, wchar_t* dst, int max) {
    std::string_view utf8;
    // The flag may already be set from an earlier read, so it is sampled before and after to learn
    // whether this one ran short. In that case dst becomes an empty string and the result is
    // false.
    const bool wasShort = stream.HasReadPastEnd();
    const bool complete = stream.ReadUtf8(utf8);
    const bool cameShort = !wasShort && stream.HasReadPastEnd();
    if (!complete && !cameShort) {
        return false;  // count out of range: dst stays as it was
    }
    if (!dst) {
        return false;
    }
    const std::wstring text = vexa::text::Utf8ToWide(utf8);
    // The terminator comes on top of max characters, so dst needs room for max + 1: with max 4,
    // "abcdef" fills dst[0] to dst[3] and the zero goes to dst[4]. A negative max counts as 0.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(std::max(max, 0)));
    std::wmemcpy(dst, text.data(), n);
    dst[n] = L'\0';
    return complete;
}
