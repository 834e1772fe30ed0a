/*
 * Moves file records between packages and memory. Requests are written field by field, while a
 * listed record is read into locals first and becomes an item only once it is whole.
 * FileItemAccess opens the item's private record, so the reader fills the fields directly.
 */
#include "korlib/data/file_record.h"

#include <vector>

#include "common/package_stream.h"

namespace vexa {

struct FileItemAccess {
    static FileItemFields& Of(FileItem& item) { return *item.record_; }
};

}  // namespace vexa

void WriteFileRecord(CPackageStream& out, const std::wstring& path, std::uint64_t attributes,
                     const std::wstring& password) {
    out.WriteString(path.c_str());
    // Zeros hold the places of size and date, so that the attributes stay the fourth field.
    out.WriteInt64(0);
    out.WriteInt64(0);
    out.WriteInt64(static_cast<std::int64_t>(attributes));
    out.WriteString(password.c_str());
}

std::unique_ptr<vexa::FileItem> ReadListedFileRecord(CPackageStream& in) {
    // The extra element leaves room for the terminator.
    std::vector<wchar_t> path(kMaxListedPath + 1);
    std::vector<wchar_t> password(kMaxListedPassword + 1);
    if (!ReadStringToBuffer(in, path.data(), kMaxListedPath)) {
        return nullptr;
    }
    const std::int64_t size = in.ReadInt64();
    const std::int64_t date = in.ReadInt64();
    const std::int64_t attributes = in.ReadInt64();
    // The integer reads are not checked one by one; this question after the last field covers
    // them.
    if (!ReadStringToBuffer(in, password.data(), kMaxListedPassword) || in.HasReadPastEnd()) {
        return nullptr;
    }
    auto item = std::make_unique<vexa::FileItem>();
    vexa::FileItemFields& fields = vexa::FileItemAccess::Of(*item);
    fields.path = path.data();
    fields.size = static_cast<std::uint64_t>(size);
    fields.date = date;
    fields.attributes = static_cast<std::uint64_t>(attributes);
    fields.password = password.data();
    return item;
}

bool IsShownEntry(const vexa::FileItem& item) {
    const std::wstring_view path = item.GetPathName();
    const std::size_t slash = path.rfind(L'/');
    // Leaving here also keeps slash + 1 a valid index below. "/a/.thumb" is then left out by its
    // dot, "/a/b.txt" only by a hidden attribute.
    if (slash == std::wstring_view::npos || slash + 1 == path.size()) {
        return false;
    }
    return path[slash + 1] != L'.' && !item.IsHidden();
}
