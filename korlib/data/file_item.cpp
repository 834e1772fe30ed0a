/*
 * Implements the file item as a thin shell over one heap record: getters and setters work directly
 * on its fields, and the flag queries test bits of the same attribute word. Text getters hand out
 * pointers into the record, which last only until that text is set again or the item is destroyed.
 * A null text is stored as the empty text.
 */
#include "common/file_item.h"

#include <algorithm>
#include <cwchar>
#include <string_view>

#include "korlib/data/contact_text_rules.h"
#include "korlib/data/file_record.h"
#include "korlib/data/local_time.h"

namespace vexa {

// The item owns its record from here to the destructor, so the other methods use the pointer
// without a null check.
FileItem::FileItem() : record_(new FileItemFields) {}

FileItem::~FileItem() {
    delete record_;
}

const wchar_t* FileItem::GetPathName() const {
    return record_->path.c_str();
}
void FileItem::SetPathName(const wchar_t* path) {
    record_->path.assign(TextOrEmpty(path));
}

// An item without a path succeeds with an empty name, while a path without a slash, or ending in
// one, fails and leaves the buffer untouched.
bool FileItem::GetFileName(wchar_t* buffer, int size) const {
    const std::wstring_view path = record_->path;
    std::wstring_view name;
    if (!path.empty()) {
        const std::size_t slash = path.rfind(L'/');
        if (slash == std::wstring_view::npos || slash + 1 == path.size()) {
            return false;
        }
        name = path.substr(slash + 1);
    }
    if (!buffer || size <= 0) {
        return false;
    }
    // One place is kept for the terminator, so a long name is cut: "/a/photo.jpg" with size 6
    // gives "photo".
    const std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
    std::wmemcpy(buffer, name.data(), n);
    buffer[n] = L'\0';
    return true;
}

std::uint64_t FileItem::GetFileSize() const {
    return record_->size;
}
void FileItem::SetFileSize(std::uint64_t size) {
    record_->size = size;
}
SYSTEMTIME FileItem::GetFileDate() const {
    return LocalTimeOf(record_->date);
}
std::int64_t FileItem::GetFileDateLong() const {
    return record_->date;
}
void FileItem::SetFileDateLong(std::int64_t milliseconds) {
    record_->date = milliseconds;
}
std::uint64_t FileItem::GetFileAttrLong() const {
    return record_->attributes;
}
void FileItem::SetFileAttrLong(std::uint64_t attributes) {
    record_->attributes = attributes;
}
const wchar_t* FileItem::GetPassword() const {
    return record_->password.c_str();
}
void FileItem::SetPassword(const wchar_t* password) {
    record_->password.assign(TextOrEmpty(password));
}

bool FileItem::IsReadonly() const {
    return (record_->attributes & kFileAttributeReadonly) != 0;
}
bool FileItem::IsHidden() const {
    return (record_->attributes & kFileAttributeHidden) != 0;
}
bool FileItem::IsSystem() const {
    return (record_->attributes & kFileAttributeSystem) != 0;
}
bool FileItem::IsVolume() const {
    return (record_->attributes & kFileAttributeVolume) != 0;
}
bool FileItem::IsDirecotry() const {
    return (record_->attributes & kFileAttributeDirectory) != 0;
}
bool FileItem::IsArchive() const {
    return (record_->attributes & kFileAttributeArchive) != 0;
}

}  // namespace vexa
