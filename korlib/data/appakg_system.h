// TAppakgSystemImpl: the packages installed on the phone of a session. Listing, moving and
// the path query are module 2 requests on both links; over USB installs push the package
// file through the debug bridge and run the phone's package manager, over Wi-Fi they go
// through the session's file system and module 2.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/appakg_system.h"
#include "korlib/data/pending_requests.h"

class AppSessionLink;
class RequestTarget;

class TAppakgSystemImpl final : public vexa::TAppakgSystem {
  public:
    // The target and the link must outlive the system.
    TAppakgSystemImpl(RequestTarget& target, AppSessionLink& link);
    ~TAppakgSystemImpl() override;
    TAppakgSystemImpl(const TAppakgSystemImpl&) = delete;
    TAppakgSystemImpl& operator=(const TAppakgSystemImpl&) = delete;

    void Clear() override;
    int ListPackages() override;
    bool RefreshPackagePath(vexa::Appakg* package) override;
    vexa::Appakg* NewAppakg() override { return new vexa::Appakg; }
    int GetCount() override;
    vexa::Appakg* GetAt(int i) override;
    int Reserved7(int) override { return 0; }
    bool InstallApk(const wchar_t* localPath, int location, vexa::Appakg* package,
                    ProgressCallback callback, void* user) override;
    int InstallPhoneApk(const wchar_t* phonePath, int location, vexa::Appakg* package) override;
    bool UninstallApk(vexa::Appakg* package) override;
    bool IsLoaded() override { return loaded_; }
    void SetLoaded(bool loaded) override { loaded_ = loaded; }
    void CancelRequest() override;
    int MoveApk(vexa::Appakg* package, int target) override;
    // Slot 15: removes a file on the phone of that serial, as TSession::RemoveDeviceFile.
    virtual void RemovePhoneFile(const wchar_t* serial, const wchar_t* phonePath);

  private:
    bool InstallOverUsb(const std::wstring& serial, const std::wstring& defaultTarget,
                        const std::wstring& localPath, int location, vexa::Appakg& package,
                        ProgressCallback callback, void* user);
    // After an install: storage from where the package manager put it, the path from the
    // phone, and a copy of the package in the list.
    void TakeInstalled(vexa::Appakg& package, int onSd);
    // Appends a copy of the package; an earlier entry of the same package name moves to
    // the replaced list.
    void AddCopy(vexa::Appakg& package);
    bool InList(const vexa::Appakg* package) const;

    RequestTarget& target_;
    AppSessionLink& link_;
    // Serialises listing, installs and path requests; held through their waits. Recursive,
    // because an install asks for the path of what it installed.
    std::recursive_mutex installLock_;
    // Guards the two lists themselves, never across a request.
    mutable std::mutex listMutex_;
    std::vector<std::unique_ptr<vexa::Appakg>> packages_;
    std::vector<std::unique_ptr<vexa::Appakg>> replaced_;
    std::atomic<bool> loaded_{false};
    PendingRequests pending_{1};
};
