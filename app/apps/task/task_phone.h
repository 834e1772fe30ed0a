// What the task transfers need of the connected phone: its storages and free space, the push
// of a file, the package install and the device-operation guard. The main program gives the
// task manager its own (over the current session of the device library); without one, no
// phone is ever connected.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexa {
class Appakg;
}

namespace vexa::task {

class TaskPhone {
  public:
    // (total bytes, bytes done) → false ends the push.
    using PushProgress = std::function<bool(std::uint64_t total, std::uint64_t done)>;

    virtual ~TaskPhone() = default;

    // A session exists and its push connection stands.
    virtual bool IsConnected() = 0;
    // The device-operation guard: false (nothing to end) while a disconnect is under way.
    virtual bool BeginOperation(int& token) = 0;
    virtual void EndOperation(int token) = 0;

    // A session with a file system exists.
    virtual bool HasFileSystem() = 0;
    // The phone path may change to a free name beside a file of that name.
    virtual bool UploadFile(const std::wstring& local, std::wstring& phone,
                            const PushProgress& progress) = 0;
    // Free bytes, read afresh; 0 when not mounted or unanswered.
    virtual std::int64_t PhoneDataFreeSpace() = 0;
    virtual std::int64_t SdCardFreeSpace() = 0;
    // Storage roots ("" when not mounted); false without a session.
    virtual bool TempApkPath(std::wstring& path) = 0;
    virtual bool DefaultStorageRoot(std::wstring& path) = 0;
    virtual bool SdCardPath(std::wstring& path) = 0;
    virtual bool PhoneStoragePath(std::wstring& path) = 0;
    // The storage for a file of `size` bytes by the preference (0 phone storage, 1 SD card):
    // 0 its root, 1 unreadable, 2 nothing mounted, 3 moved to phone storage, 4 moved to the
    // SD card.
    virtual int ChooseUploadStorage(int preference, std::int64_t size, std::wstring& root) = 0;
    // Removes a file on the phone (the outcome is not known); false unless connected.
    virtual bool RemoveDeviceFile(const std::wstring& path) = 0;
    // 0 installed, 1..22 the package manager's refusal; -1 without an app system.
    virtual int InstallPhoneApk(const std::wstring& remotePath, int place, Appakg* appakg) = 0;
};

// A phone that is never connected.
std::shared_ptr<TaskPhone> NoTaskPhone();

}  // namespace vexa::task
