// The private record behind vexa::FileItem and the file record of the phone's file module
// on the wire: String path, Int64 size, Int64 date (milliseconds since 1970 UTC), Int64
// attributes, String password.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_item.h"

class CPackageStream;

namespace vexa {

struct FileItemFields {
    std::wstring path;
    std::uint64_t size = 0;
    std::int64_t date = 0;
    std::uint64_t attributes = 0;
    std::wstring password;
};

}  // namespace vexa

// Longest path and password a listed record keeps, in characters.
inline constexpr int kMaxListedPath = 299;
inline constexpr int kMaxListedPassword = 255;

// A request's record: the path, size, date and attributes as given, the password.
void WriteFileRecord(CPackageStream& out, const std::wstring& path, std::uint64_t attributes = 0,
                     const std::wstring& password = {});
// Reads one listed record into a new item, path and password cut to their limits; null
// when the record breaks off.
std::unique_ptr<vexa::FileItem> ReadListedFileRecord(CPackageStream& in);
// Whether a listed entry is shown: its path has a "/" that is not its last character, its
// name does not start with "." and it does not carry the hidden attribute.
bool IsShownEntry(const vexa::FileItem& item);
