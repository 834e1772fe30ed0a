/*
 * Answers the app system by looking up the current session anew on each call, so no session or
 * file system pointer is kept between calls. Without a session the optional results come back
 * empty and a removal does nothing. Sizes from the file system pass through one clamp before they
 * become staging figures.
 */
#include "korlib/data/app_session_link.h"

#include <cstdint>

#include "common/file_system.h"
#include "korlib/connect/session_impl.h"
#include "korlib/data/current_session_target.h"

namespace {

vexa::TFileSystem* FileSystemOf(TSessionImpl* session) {
    return session ? session->GetFileSystem() : nullptr;
}

// Clamps before the cast: -1 becomes 0, where a plain cast would give 18446744073709551615 and
// pass for a huge amount of free space.
std::uint64_t Bytes(std::int64_t figure) {
    return figure > 0 ? static_cast<std::uint64_t>(figure) : 0;
}

}  // namespace

std::optional<AppSessionFacts> CurrentSessionAppLink::Session() {
    TSessionImpl* session = CurrentSessionOfManager();
    if (!session) {
        return std::nullopt;
    }
    return AppSessionFacts{session->IsWifi(), session->GetSerialNo(), session->GetTempApkPath()};
}

void CurrentSessionAppLink::RemovePhoneFile(const std::wstring& serial,
                                            const std::wstring& phonePath) {
    if (TSessionImpl* session = CurrentSessionOfManager()) {
        session->RemoveDeviceFile(serial.c_str(), phonePath.c_str());
    }
}

std::optional<ApkStagingStorage> CurrentSessionAppLink::StagingStorage() {
    vexa::TFileSystem* files = FileSystemOf(CurrentSessionOfManager());
    if (!files) {
        return std::nullopt;
    }
    // The storage refresh runs only while no phone storage is mounted, but the data partition is
    // refreshed each time, before its figures are read below.
    if (!files->IsPhoneStorageMounted()) {
        files->RefreshStorage();
    }
    files->RefreshDataPartition();
    ApkStagingStorage storage;
    storage.dataFree = Bytes(files->GetDataPartitionFree());
    storage.dataTotal = Bytes(files->GetDataPartitionTotal());
    storage.sdCardMounted = files->IsSdCardMounted();
    storage.sdCardFree = Bytes(files->GetSdCardFree());
    storage.phoneStorageFree = Bytes(files->GetPhoneStorageFree());
    storage.phoneStorageTotal = Bytes(files->GetPhoneStorageTotal());
    storage.phoneStorageRoot = files->IsPhoneStorageMounted() ? files->GetPhoneStoragePath() : L"";
    storage.sdCardRoot = storage.sdCardMounted ? files->GetSdCardPath() : L"";
    return storage;
}

ApkUpload CurrentSessionAppLink::Upload() {
    // The lambda captures nothing: it looks the session up when the upload runs, and returns false
    // if there is none by then.
    return [](const std::wstring& localPath, const std::wstring& phonePath,
              ProgressCallback callback, void* user, std::wstring& storedPath) {
        vexa::TFileSystem* files = FileSystemOf(CurrentSessionOfManager());
        storedPath = phonePath;
        return files && files->UploadFile(localPath.c_str(), storedPath, callback, user);
    };
}
