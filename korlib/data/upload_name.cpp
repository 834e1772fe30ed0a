/*
 * Finds a phone path that equals none of the listed ones, working on strings alone. A path that is
 * not listed comes back unchanged; otherwise it is split and numbered names are tried in turn.
 */
#include "korlib/data/upload_name.h"

#include <algorithm>

PhonePathParts SplitPhonePath(const std::wstring& phonePath) {
    const std::size_t slash = phonePath.rfind(L'/');
    if (slash == std::wstring::npos || slash == 0) {
        return {phonePath, {}};
    }
    return {phonePath.substr(0, slash), phonePath.substr(slash + 1)};
}

std::wstring FreeUploadPath(const std::wstring& phonePath,
                            const std::vector<std::wstring>& listed) {
    const PhonePathParts parts = SplitPhonePath(phonePath);
    std::wstring base = parts.name;
    std::wstring extension;
    // Only the last dot counts, so "a.tar.gz" becomes "a.tar_1.gz". A leading dot starts no
    // extension: ".cache" becomes ".cache_1".
    if (const std::size_t dot = parts.name.rfind(L'.'); dot != std::wstring::npos && dot > 0) {
        base = parts.name.substr(0, dot);
        extension = parts.name.substr(dot + 1);
    }
    const auto taken = [&](const std::wstring& path) {
        return std::find(listed.begin(), listed.end(), path) != listed.end();
    };
    std::wstring path = phonePath;
    for (int n = 1; taken(path); ++n) {
        std::wstring name = base + L"_" + std::to_wstring(n);
        if (!extension.empty()) {
            name += L"." + extension;
        }
        path = parts.folder + L"/" + name;
    }
    return path;
}
