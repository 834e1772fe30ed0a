// vexa::FileItem: one entry of a phone folder as the file system lists it. Text getters
// return views into the item, valid until the same field is set again or the item is
// destroyed; setters copy, and a null text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"
#include "platform/base/win_types.h"

namespace vexa {

struct FileItemFields;

// Attribute bits of an entry, the values of the Windows file attributes.
inline constexpr std::uint64_t kFileAttributeReadonly = 0x1;
inline constexpr std::uint64_t kFileAttributeHidden = 0x2;
inline constexpr std::uint64_t kFileAttributeSystem = 0x4;
inline constexpr std::uint64_t kFileAttributeVolume = 0x8;
inline constexpr std::uint64_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint64_t kFileAttributeArchive = 0x20;

class KORLIB_API FileItem {
  public:
    FileItem();
    ~FileItem();
    FileItem(const FileItem&) = delete;
    FileItem& operator=(const FileItem&) = delete;

    // The entry's full phone path.
    const wchar_t* GetPathName() const;
    void SetPathName(const wchar_t* path);
    // Copies the part of the path after its last "/" into buffer, cut to size - 1
    // characters and terminated. An empty path gives an empty text and true; a path
    // without "/" or ending in "/" gives false and leaves the buffer alone.
    bool GetFileName(wchar_t* buffer, int size) const;

    std::uint64_t GetFileSize() const;
    void SetFileSize(std::uint64_t size);
    // The modification time in the PC's local time.
    SYSTEMTIME GetFileDate() const;
    // The modification time in milliseconds since 1970-01-01 00:00 UTC.
    std::int64_t GetFileDateLong() const;
    void SetFileDateLong(std::int64_t milliseconds);
    std::uint64_t GetFileAttrLong() const;
    void SetFileAttrLong(std::uint64_t attributes);
    // The last text of the phone's file record, kept as the phone sent it.
    const wchar_t* GetPassword() const;
    void SetPassword(const wchar_t* password);

    bool IsReadonly() const;
    bool IsHidden() const;
    bool IsSystem() const;
    bool IsVolume() const;
    bool IsDirecotry() const;
    bool IsArchive() const;

  private:
    friend struct FileItemAccess;
    FileItemFields* record_;
};

}  // namespace vexa
