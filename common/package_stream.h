// CPackageStream: the in-memory byte stream in which a package of the phone protocol is
// built or taken apart, and the record encoding of vexa::ISerializeStream over it. Record
// files of the suite (message exports, backup members) use the same encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/korlib_api.h"
#include "common/package_header.h"
#include "common/serialize_stream.h"

// Texts and byte blocks longer than this are refused by the readers.
inline constexpr std::uint32_t kMaxRecordBlockLength = 0xFFFFFF;

class KORLIB_API CPackageStream final : public vexa::ISerializeStream {
  public:
    CPackageStream();
    ~CPackageStream();
    CPackageStream(const CPackageStream&) = delete;
    CPackageStream& operator=(const CPackageStream&) = delete;

    // Raw bytes at the current position; writing past the end extends the stream.
    void Write(const void* bytes, std::size_t size);
    // Returns the number of bytes actually read (fewer at the end of the stream).
    std::size_t Read(void* bytes, std::size_t size);
    void SeekToBegin();
    std::size_t GetLength() const { return length_; }
    std::size_t GetPosition() const { return position_; }
    // The stream's bytes (GetLength of them); null while the stream has no buffer.
    const std::uint8_t* GetBuffer() const { return buffer_.get(); }
    // Hands the buffer to the caller, who frees it with delete[], and leaves the stream
    // empty. Null when the stream has no buffer.
    std::uint8_t* Detach();

    // True once a record read found fewer bytes than its field needs. Such a read yields
    // 0, false, "" or no block and consumes nothing, so a decoder can check this flag once
    // after its record instead of after every field.
    bool HasReadPastEnd() const { return readPastEnd_; }

    void Release() override;
    std::uint32_t WriteByte(std::uint8_t value) override;
    std::uint32_t WriteInt32(std::int32_t value) override;
    std::uint32_t WriteInt64(std::int64_t value) override;
    std::uint32_t WriteBool(bool value) override;
    std::uint32_t WriteBytes(const std::uint8_t* data, std::uint32_t size) override;
    std::uint32_t WriteString(const wchar_t* text) override;
    std::uint32_t WriteTime(SYSTEMTIME localTime) override;
    std::uint8_t ReadByte() override;
    std::int32_t ReadInt32() override;
    std::int64_t ReadInt64() override;
    bool ReadBool() override;
    std::uint32_t ReadBytes(std::uint8_t** out) override;
    const wchar_t* ReadString() override;
    SYSTEMTIME* ReadTime(SYSTEMTIME* out) override;

    // Reads one text's byte count and its UTF-8 bytes without decoding them; the view
    // points into the stream and stays valid until the stream is next written or detached.
    // A count of 0 gives an empty view. False when the count lies above
    // kMaxRecordBlockLength (only the count is consumed) or the stream ends early.
    bool ReadUtf8(std::string_view& utf8);

  private:
    // Copies `size` bytes from the current position, or marks a short read and copies
    // nothing when fewer remain.
    bool Take(void* bytes, std::size_t size);
    void Reserve(std::size_t size);

    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
    std::size_t position_ = 0;
    bool readPastEnd_ = false;
    std::wstring text_;  // result of the last ReadString
};

// Writes the five header fields at the current position; returns 15.
KORLIB_API std::uint32_t WritePackageHeader(CPackageStream& stream, PackageHeader header);
// Reads the five header fields from the current position.
KORLIB_API PackageHeader ReadPackageHeader(CPackageStream& stream);
// Reads one text into dst, which holds max + 1 characters: at most max characters and a
// terminator. A count of 0 stores "" and returns true; a count above kMaxRecordBlockLength
// returns false and leaves dst untouched; text bytes missing from the stream store "" and
// return false.
KORLIB_API bool ReadStringToBuffer(CPackageStream& stream, wchar_t* dst, int max);
