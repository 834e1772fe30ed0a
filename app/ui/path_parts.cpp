/*
 * Splits a local path from left to right, each step erasing the part it took so that the next
 * search sees only the rest.
 */
#include "app/ui/path_parts.h"

#include <algorithm>

FileInfo::FileInfo(const std::wstring& path) : fullPath_(path) {
    if (path.empty())
        return;
    std::wstring rest = path;
    if (rest.size() >= 2 && rest[1] == L':') {
        drive_ = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    const auto separator = rest.find_last_of(L"\\/");
    if (separator != std::wstring::npos) {
        folder_ = rest.substr(0, separator + 1);
        rest.erase(0, separator + 1);
    }
    const auto dot = rest.rfind(L'.');
    // Without a dot the count is npos, so the whole rest becomes the name.
    name_ = rest.substr(0, dot);
    if (dot != std::wstring::npos)
        extension_ = rest.substr(dot + 1);
    if (folder_.empty())
        folder_ = L"\\";
    std::replace(folder_.begin(), folder_.end(), L'/', L'\\');
}
