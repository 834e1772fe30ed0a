#include "korlib/data/apk_staging.h"

namespace {

// More than `share` of the space free (and some free at all).
bool HasShareFree(std::uint64_t free, std::uint64_t total, double share) {
    return free != 0 && static_cast<double>(total) * share < static_cast<double>(free);
}

// The staged file below a storage root; nothing for a root the phone did not name.
std::optional<std::wstring> BelowRoot(const std::wstring& root) {
    if (root.empty()) {
        return std::nullopt;
    }
    return root + kStagedApkName;
}

}  // namespace

std::wstring ChooseApkStagingPath(const std::wstring& defaultPath,
                                  const std::optional<ApkStagingStorage>& storage) {
    if (!storage || HasShareFree(storage->dataFree, storage->dataTotal, 0.2)) {
        return defaultPath;
    }
    if (storage->sdCardMounted) {
        if (HasShareFree(storage->phoneStorageFree, storage->phoneStorageTotal, 0.1)) {
            return BelowRoot(storage->phoneStorageRoot).value_or(defaultPath);
        }
        if (storage->sdCardFree != 0) {
            return BelowRoot(storage->sdCardRoot).value_or(defaultPath);
        }
        return defaultPath;
    }
    if (storage->phoneStorageFree != 0) {
        return BelowRoot(storage->phoneStorageRoot).value_or(defaultPath);
    }
    return defaultPath;
}
