/*
 * Implements the task centre's phone interface on top of the device session that is current at the
 * moment of each call. No session is stored, so a call made after a disconnect finds none and
 * reports failure. HasFileSystem and RemoveDeviceFile take the device-operation guard themselves,
 * while UploadFile and InstallPhoneApk expect the caller to hold it between BeginOperation and
 * EndOperation. The storage questions are passed on to the program's global functions.
 */
#include "app/shell/task_phone_link.h"

#include "app/shell/upload_storage.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/phone_session_queries.h"
#include "common/appakg_system.h"
#include "common/connection_manager.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace {

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge != nullptr ? bridge->GetSession() : nullptr;
}

// Carries the upload's plain callback back to the caller's function object, which arrives through
// user. Negative numbers become 0 first, since -1 cast to unsigned would be reported as an
// enormous size.
bool PushProgressThunk(std::int64_t total, std::int64_t done, void* user) {
    const auto& progress = *static_cast<const vexa::task::TaskPhone::PushProgress*>(user);
    return progress(static_cast<std::uint64_t>(total < 0 ? 0 : total),
                    static_cast<std::uint64_t>(done < 0 ? 0 : done));
}

class SessionTaskPhone : public vexa::task::TaskPhone {
  public:
    bool IsConnected() override { return IsDeviceConnected(); }
    bool BeginOperation(int& token) override {
        return BeginDeviceOperation(L"task_phone_link.cpp", __LINE__, token);
    }
    void EndOperation(int token) override { EndDeviceOperation(token); }

    bool HasFileSystem() override {
        DeviceOperationScope operation(__FILE__, __LINE__);
        // A guard that was not obtained is treated like a missing session, so the session is not
        // touched without it.
        vexa::TSession* session = operation ? CurrentSession() : nullptr;
        return session != nullptr && session->GetFileSystem() != nullptr;
    }
    // The caller holds the guard.
    bool UploadFile(const std::wstring& local, std::wstring& phone,
                    const PushProgress& progress) override {
        vexa::TSession* session = CurrentSession();
        vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
        // The cast only lets the pointer pass as void*; PushProgressThunk restores the const.
        return files != nullptr && files->UploadFile(local.c_str(), phone, &PushProgressThunk,
                                                     const_cast<PushProgress*>(&progress));
    }
    std::int64_t PhoneDataFreeSpace() override { return GetPhoneDataFreeSpace(); }
    std::int64_t SdCardFreeSpace() override { return GetSdCardFreeSpace(); }
    bool TempApkPath(std::wstring& path) override { return GetTempApkPath(path); }
    bool DefaultStorageRoot(std::wstring& path) override { return GetDefaultStorageRoot(path); }
    bool SdCardPath(std::wstring& path) override { return GetSdCardPath(path); }
    bool PhoneStoragePath(std::wstring& path) override { return GetPhoneStoragePath(path); }
    int ChooseUploadStorage(int preference, std::int64_t size, std::wstring& root) override {
        // The leading :: selects the global function; without it the member would call itself
        // endlessly.
        return ::ChooseUploadStorage(preference, size, root);
    }
    bool RemoveDeviceFile(const std::wstring& path) override {
        DeviceOperationScope operation(__FILE__, __LINE__);
        vexa::TSession* session = operation ? CurrentSession() : nullptr;
        if (session == nullptr || !session->IsConnected())
            return false;
        session->RemoveDeviceFile(session->GetSerialNo(), path.c_str());
        // True means that a connected session was asked to remove the file, not that the file is
        // gone.
        return true;
    }
    // The caller holds the guard.
    int InstallPhoneApk(const std::wstring& remotePath, int place, vexa::Appakg* appakg) override {
        vexa::TSession* session = CurrentSession();
        vexa::TAppakgSystem* apps = session ? session->GetAppakgSystem() : nullptr;
        // Without a session or its package system the answer is -1; otherwise the package system's
        // own result is passed on.
        return apps == nullptr ? -1 : apps->InstallPhoneApk(remotePath.c_str(), place, appakg);
    }
};

}  // namespace

std::shared_ptr<vexa::task::TaskPhone> ProgramTaskPhone() {
    // The adapter adds no fields of its own, so separate instances share the same current session.
    return std::make_shared<SessionTaskPhone>();
}
