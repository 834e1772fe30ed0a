// The packages installed on the phone of a session: listing, installing a package file
// from the PC or from the phone's own storage, uninstalling, moving between phone memory
// and SD card, and the path of a package's file. Reached through TSession::GetAppakgSystem,
// owned by the session.
//
// Packages of the list belong to the system until Clear or the end of the session; a
// package that an install replaced in the list stays valid until Clear too. Packages
// handed to the installs stay the caller's (the list keeps a copy); one of the list handed
// to UninstallApk is freed when the uninstall succeeds.
//
// Threads: ListPackages, InstallApk, InstallPhoneApk and RefreshPackagePath run one at a
// time (the install lock, held through their waits); CancelRequest may come from another
// thread while a listing or a path request waits and makes it return 2.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include "common/appakg.h"
#include "common/korlib_callbacks.h"

namespace vexa {

class TAppakgSystem {
  public:
    // Results of InstallPhoneApk: 0 installed, kInstallFailed for a failure without a
    // reason, or the package manager's reason, 2 ("INSTALL_FAILED_ALREADY_EXISTS") to 22
    // ("INSTALL_FAILED_INTERNAL_ERROR").
    static constexpr int kInstalled = 0;
    static constexpr int kInstallFailed = 1;

    // Slot 0: frees every package, as Clear.
    virtual ~TAppakgSystem() = default;
    // Slot 1: frees every package of the list and every replaced one; not loaded.
    virtual void Clear() = 0;
    // Slot 2: empties the list and lists the phone's packages (without the companion app
    // and packages of type 0). 0 when listed, 1 without a phone or when the request failed,
    // or the failed wait's result (1 closed, 2 cancelled, 3 time-out).
    virtual int ListPackages() = 0;
    // Slot 3: asks the phone for the path of the package's file and stores it in the
    // package. False when the path was stored, true when it was not.
    virtual bool RefreshPackagePath(Appakg* package) = 0;
    // Slot 4: a new empty package, owned by the caller.
    virtual Appakg* NewAppakg() = 0;
    // Slots 5 and 6: the list; GetAt gives null outside 0 .. GetCount() - 1.
    virtual int GetCount() = 0;
    virtual Appakg* GetAt(int i) = 0;
    // Slot 7: unused, always 0.
    virtual int Reserved7(int unused) = 0;
    // Slot 8: installs the package file at the local path. location 1 prefers the SD card,
    // any other value phone memory. On success the package's storage and path are set and
    // a copy of it joins the list (over Wi-Fi only a package of type 2). The callback
    // reports the transfer and may cancel it.
    virtual bool InstallApk(const wchar_t* localPath, int location, Appakg* package,
                            ProgressCallback callback, void* user) = 0;
    // Slot 9: installs a package file that lies on the phone (USB only) and removes that
    // file afterwards. kInstalled, kInstallFailed or the package manager's reason (above).
    virtual int InstallPhoneApk(const wchar_t* phonePath, int location, Appakg* package) = 0;
    // Slot 10: uninstalls the package; a package of the list is freed on success.
    virtual bool UninstallApk(Appakg* package) = 0;
    // Slots 11 and 12: whether the list was loaded since the last Clear.
    virtual bool IsLoaded() = 0;
    virtual void SetLoaded(bool loaded) = 0;
    // Slot 13: ends a waiting ListPackages or RefreshPackagePath at once.
    virtual void CancelRequest() = 0;
    // Slot 14: moves a package of the list: target 0 to phone memory, 1 to the SD card.
    // The phone's answer, 1 when moved; 0 for a package not in the list, the companion
    // app, or a request that failed; a failed wait's result.
    virtual int MoveApk(Appakg* package, int target) = 0;
};

}  // namespace vexa
