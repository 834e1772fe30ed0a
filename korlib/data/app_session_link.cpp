#include "korlib/data/app_session_link.h"

#include <mutex>

#include "korlib/connect/session_impl.h"
#include "korlib/data/current_session_target.h"

namespace {

std::mutex accessMutex;
AppFileAccess registeredAccess;

AppFileAccess RegisteredAccess() {
    std::lock_guard lock(accessMutex);
    return registeredAccess;
}

}  // namespace

bool RegisterAppFileAccess(AppFileAccess access) {
    std::lock_guard lock(accessMutex);
    registeredAccess = std::move(access);
    return true;
}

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
    const AppFileAccess access = RegisteredAccess();
    TSessionImpl* session = CurrentSessionOfManager();
    if (!session || !access.stagingStorage) {
        return std::nullopt;
    }
    return access.stagingStorage(*session);
}

ApkUpload CurrentSessionAppLink::Upload() {
    AppFileAccess access = RegisteredAccess();
    if (!access.upload) {
        return {};
    }
    return [upload = std::move(access.upload)](
               const std::wstring& localPath, const std::wstring& phonePath,
               ProgressCallback callback, void* user, std::wstring& storedPath) {
        TSessionImpl* session = CurrentSessionOfManager();
        return session && upload(*session, localPath, phonePath, callback, user, storedPath);
    };
}
