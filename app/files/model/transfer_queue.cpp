/*
 * Renames one path component through a run of neighbouring queue entries. Both functions skip
 * entries until one matches oldPath, rewrite it, and stop at the next entry that does not match,
 * so they rely on a folder standing directly ahead of its contents. An empty oldPath changes
 * nothing.
 */
#include "app/files/model/transfer_queue.h"

#include "platform/base/text_compare.h"

namespace {

// Whether path is oldPath or (below the first entry) lies below it.
bool Matches(const std::wstring& path, const std::wstring& oldPath, wchar_t separator, bool first) {
    if (!vexa::text::StartsWithIgnoringCase(path, oldPath))
        return false;
    // Equality counts for the run's first entry alone; a later entry with the very same path ends
    // the run.
    if (path.size() == oldPath.size())
        return first;
    // With oldPath "/a/b", "/a/b/c" matches but "/a/bc" does not.
    return path[oldPath.size()] == separator;
}

// path with the component that oldPath ends in renamed; the rest as stored.
std::wstring Renamed(const std::wstring& path, const std::wstring& oldPath, wchar_t separator,
                     const std::wstring& newName) {
    const std::size_t last = oldPath.rfind(separator);
    const std::size_t keep = last == std::wstring::npos ? 0 : last + 1;
    // For path "/x/Old/f", oldPath "/x/old" and newName "new", keep is 3 and the result is
    // "/x/new/f".
    return path.substr(0, keep) + newName + path.substr(oldPath.size());
}

}  // namespace

void RenameInTransportQueue(TransportQueue& queue, int direction, const std::wstring& oldPath,
                            const std::wstring& newName) {
    if (oldPath.empty())
        return;
    const wchar_t separator = direction == kTransferExport ? kLocalSeparator : L'/';
    bool first = true;
    for (tagTransportWork& entry : queue) {
        std::wstring& field = direction == kTransferExport ? entry.pcPath : entry.phonePath;
        if (!Matches(field, oldPath, separator, first)) {
            if (first)
                continue;
            break;
        }
        field = Renamed(field, oldPath, separator, newName);
        first = false;
    }
}

void RenameInPastQueue(const std::wstring& oldPath, const std::wstring& newName, PastQueue& queue) {
    if (oldPath.empty())
        return;
    bool first = true;
    for (PastWork& entry : queue) {
        const std::wstring text = entry.targetPath + L"/" + entry.name;
        if (!Matches(text, oldPath, L'/', first)) {
            if (first)
                continue;
            break;
        }
        const std::wstring renamed = Renamed(text, oldPath, L'/', newName);
        // Splitting at the last slash puts a renamed folder into targetPath and a renamed entry
        // into name.
        const std::size_t slash = renamed.rfind(L'/');
        entry.targetPath = renamed.substr(0, slash);
        entry.name = renamed.substr(slash + 1);
        first = false;
    }
}
