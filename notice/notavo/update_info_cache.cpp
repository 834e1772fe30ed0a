/*
 * Finds, reads and rewrites the app-update XML in the cache folder. Load has to succeed first:
 * until then the readers give 0 or an empty list, and Save reports true without touching a file.
 * WriteUpdateSelection changes only the document in memory, so a choice reaches the disk through a
 * following Save, which uses the path remembered by Load.
 */
#include "notice/notavo/update_info_cache.h"

#include <cwctype>
#include <optional>
#include <string>

#include "outside/jotter/jotter.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::notice {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

std::wstring Trimmed(const std::wstring& text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && std::iswspace(text[start])) {
        ++start;
    }
    while (end > start && std::iswspace(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

}  // namespace

std::wstring UpdateInfoPath() {
    std::wstring cache;
    if (!QLM_GetCachePath(cache) || cache.empty()) {
        return {};
    }
    // Trailing separators go so that the joined path has no doubled one: "/a/b//" is cut to
    // "/a/b". The size test always leaves one character.
    while (cache.size() > 1 && IsSeparator(cache.back())) {
        cache.pop_back();
    }
    return cache + L"/UpdateInfo/UpdateInfo.xml";
}

bool UpdateInfoCache::Load(const std::wstring& path) {
    document_.Close();
    path_ = path;
    // An empty path, which UpdateInfoPath gives without a cache folder, fails here before it
    // reaches the parser.
    loaded_ = !path.empty() && document_.LoadFile(path);
    return loaded_;
}

int UpdateInfoCache::ReadUpdatableCount() {
    xmlNode* node = nullptr;
    if (!loaded_ || !document_.SelectSingleNode(L"/root/updataNum", nullptr, node)) {
        return 0;
    }
    const std::wstring text = Trimmed(CXMLManager::GetText(node));
    // Nine digits at most: 999999999 fits a 32-bit int, so the sum below cannot overflow.
    if (text.empty() || text.size() > 9) {
        return 0;
    }
    int count = 0;
    for (const wchar_t c : text) {
        // A single non-digit rejects the whole text: "12a" and "-3" both give 0, not a partial
        // number.
        if (c < L'0' || c > L'9') {
            return 0;
        }
        count = count * 10 + (c - L'0');
    }
    return count;
}

std::vector<UpdatableAppInfo> UpdateInfoCache::ReadUpdatableApps() {
    std::vector<UpdatableAppInfo> apps;
    XmlNodeList list;
    if (!loaded_ || !document_.SelectNodes(L"/root/AppInfo", nullptr, list)) {
        return apps;
    }
    for (xmlNode* node : list) {
        UpdatableAppInfo app;
        // The results are not tested, so an element lacking an attribute still yields a record.
        // That keeps list positions in step with the mask of WriteUpdateSelection.
        CXMLManager::GetAttribute(node, L"appName", app.appName);
        CXMLManager::GetAttribute(node, L"appSize", app.appSize);
        CXMLManager::GetAttribute(node, L"displayName", app.displayName);
        CXMLManager::GetAttribute(node, L"oldVer", app.oldVersion);
        CXMLManager::GetAttribute(node, L"newVer", app.newVersion);
        CXMLManager::GetAttribute(node, L"iconPath", app.iconPath);
        apps.push_back(std::move(app));
    }
    return apps;
}

void UpdateInfoCache::WriteUpdateSelection(const std::wstring& mask) {
    XmlNodeList list;
    if (!loaded_ || !document_.SelectNodes(L"/root/AppInfo", nullptr, list)) {
        return;
    }
    std::size_t next = 0;
    for (xmlNode* node : list) {
        // A mask shorter than the list leaves the remaining elements untouched: "10" over three
        // apps sets the first two only.
        if (next >= mask.size()) {
            break;
        }
        document_.SetAttribute(node, L"isUpdate", std::wstring(1, mask[next++]));
    }
}

bool UpdateInfoCache::Save() {
    if (!loaded_) {
        return true;
    }
    const std::optional<std::string> text = document_.SavedText();
    if (!text || !platform::AtomicReplaceFileBytes(text::WideToUtf8(path_), *text, 0644)) {
        LOG_Error("[Notavo] Cannot write %s.", text::WideToUtf8(path_).c_str());
        return false;
    }
    return true;
}

}  // namespace vexa::notice
