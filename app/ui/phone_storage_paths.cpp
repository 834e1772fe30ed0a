/*
 * Matches phone paths against the two storage roots by their leading text and finds free names in
 * phone folders. LongerFirst fixes the order in which the roots are tried, and both the display
 * form and the storage comparison rely on it. The overloads without roots fetch them from the
 * session and then call the others. MakeUniquePhonePath copies the folder's names under the device
 * guard, then searches that copy with no session in hand.
 */
#include "app/ui/phone_storage_paths.h"

#include <cwchar>
#include <vector>

#include "app/ui/device_operation_guard.h"
#include "app/ui/phone_paths.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "common/file_item.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace {

constexpr UINT kPhoneStorageName = 836;  // "手机存储"
constexpr UINT kSdCardName = 837;        // "存储卡"

// An empty root would be a prefix of every path, so it is ruled out first.
bool StartsWithRoot(const std::wstring& path, const std::wstring& root) {
    return !root.empty() && path.compare(0, root.size(), root) == 0;
}

struct Root {
    // Points into the caller's StorageRoots, which must outlive this Root.
    const std::wstring* path;
    UINT displayName;
};

// The longer root first; the phone storage's when both are as long.
std::pair<Root, Root> LongerFirst(const StorageRoots& roots) {
    const Root phone{&roots.phoneStorage, kPhoneStorageName};
    const Root sdCard{&roots.sdCard, kSdCardName};
    // Order matters when one root begins with the other: "/mnt/sdcard2/a.jpg" starts with
    // "/mnt/sdcard" too, so the longer "/mnt/sdcard2" has to be asked first.
    return roots.sdCard.size() > roots.phoneStorage.size() ? std::pair{sdCard, phone}
                                                           : std::pair{phone, sdCard};
}

bool CurrentRoots(StorageRoots& roots) {
    return GetStorageRoots(roots.phoneStorage, roots.sdCard);
}

// "(n)" before the extension of the file name, never inside a folder name.
std::wstring Numbered(const std::wstring& path, int n) {
    const std::size_t nameStart = path.rfind(L'/') == std::wstring::npos ? 0 : path.rfind(L'/') + 1;
    const std::size_t dot = path.rfind(L'.');
    // A dot left of the name belongs to a folder: in "/a.b/readme" the dot is at 2 and the name
    // starts at 5, so the number goes to the end, "/a.b/readme(1)".
    const std::size_t at = dot == std::wstring::npos || dot < nameStart ? path.size() : dot;
    std::wstring numbered = path;
    numbered.insert(at, L"(" + std::to_wstring(n) + L")");
    return numbered;
}

}  // namespace

void ToStorageDisplayPath(std::wstring& path, const StorageRoots& roots) {
    const auto [first, second] = LongerFirst(roots);
    for (const Root& root : {first, second}) {
        if (StartsWithRoot(path, *root.path)) {
            path = LoadResString(root.displayName) + path.substr(root.path->size());
            return;
        }
    }
}

void ToStorageDisplayPath(std::wstring& path) {
    StorageRoots roots;
    if (CurrentRoots(roots)) {
        ToStorageDisplayPath(path, roots);
    }
}

int ComparePhoneStorage(const std::wstring& first, const std::wstring& second,
                        const StorageRoots& roots) {
    if (first.empty() || second.empty()) {
        return -1;
    }
    const auto [longer, shorter] = LongerFirst(roots);
    for (const Root& root : {longer, shorter}) {
        const bool firstOn = StartsWithRoot(first, *root.path);
        const bool secondOn = StartsWithRoot(second, *root.path);
        if (firstOn || secondOn) {
            // The first root that holds either path decides; going on to a shorter root could
            // match both paths and wrongly give 0.
            return firstOn && secondOn ? 0 : 1;
        }
    }
    return -1;
}

int ComparePhoneStorage(const std::wstring& first, const std::wstring& second) {
    StorageRoots roots;
    return CurrentRoots(roots) ? ComparePhoneStorage(first, second, roots) : -1;
}

int MakeUniquePhonePath(std::wstring& path) {
    std::vector<std::wstring> names;
    bool listed = false;
    {
        DeviceOperationScope operation(__FILE__, __LINE__);
        vexa::IConnectionManager* bridge = operation ? korGetBridge() : nullptr;
        vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
        vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
        std::wstring folder;
        PhonePathParent(path.c_str(), folder);
        if (files && files->ListFolder(folder.c_str(), nullptr)) {
            listed = true;
            for (int i = 0; i < files->GetCount(); ++i) {
                const vexa::FileItem* item = files->GetAt(i);
                if (item && item->GetPathName()) {
                    // Copied, since the comparison below runs after the guarded block has ended.
                    names.emplace_back(item->GetPathName());
                }
            }
        }
    }
    // A folder that was listed but is empty passes this test and keeps the path as it is.
    if (!listed) {
        path.clear();
        return 0;
    }
    const auto taken = [&names](const std::wstring& candidate) {
        for (const std::wstring& name : names) {
            if (wcscasecmp(name.c_str(), candidate.c_str()) == 0) {
                return true;
            }
        }
        return false;
    };
    std::wstring candidate = path;
    for (int n = 1; taken(candidate); ++n) {
        // Built from the original path, so each number replaces the one before; the list is
        // finite, so a free name is reached.
        candidate = Numbered(path, n);
    }
    path = candidate;
    return static_cast<int>(path.size());
}
