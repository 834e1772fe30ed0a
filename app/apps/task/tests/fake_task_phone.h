// A phone for the task transfers whose answers the test sets; it records every push and
// install.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/apps/task/task_phone.h"
#include "platform/base/event.h"

namespace vexa::task::test {

// A phone whose answers the test sets; it records every push and install.
class FakePhone : public TaskPhone {
  public:
    bool IsConnected() override { return connected; }
    // The token is 7 whether or not guardAllows lets the operation begin, so only the return value
    // tells the caller about a refusal.
    bool BeginOperation(int& token) override {
        token = 7;
        return guardAllows;
    }
    void EndOperation(int) override {}
    bool HasFileSystem() override { return connected; }
    // The destination is recorded before the first progress call, so a push that is cancelled or
    // fails still counts in pushes. A false answer from progress ends the push with false at
    // whichever step it comes.
    bool UploadFile(const std::wstring& local, std::wstring& phone,
                    const PushProgress& progress) override {
        pushes.push_back(phone);
        pushedFrom = local;
        // An empty push makes a single progress call and leaves pushStarted unset, so a test must
        // not wait for that event here.
        if (emptyPush)
            return progress(0, 0);
        if (!progress(1000, 0) || !progress(1000, 500))
            return false;
        // Set only after 500 of 1000 was reported, so a test that waits for it finds the push half
        // done.
        pushStarted.Set();
        // A held push repeats the same progress every 5 ms. The callback's answer is the only way
        // to cancel it while holdPush stays true.
        while (holdPush) {
            if (!progress(1000, 500))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // With pushSucceeds false the final call is skipped, and the last progress seen stays at
        // 500 of 1000.
        return pushSucceeds && progress(1000, 1000);
    }
    std::int64_t PhoneDataFreeSpace() override { return dataFree; }
    std::int64_t SdCardFreeSpace() override { return sdFree; }
    bool TempApkPath(std::wstring& path) override {
        path = L"/data/local/tmp/vexaasst_temp.apk";
        return true;
    }
    bool DefaultStorageRoot(std::wstring& path) override {
        path = phoneRoot.empty() ? sdRoot : phoneRoot;
        return true;
    }
    bool SdCardPath(std::wstring& path) override {
        path = sdRoot;
        return true;
    }
    bool PhoneStoragePath(std::wstring& path) override {
        path = phoneRoot;
        return true;
    }
    int ChooseUploadStorage(int, std::int64_t, std::wstring& root) override {
        // Only choice 4 gives the SD card root; every other value, 0 included, gives phoneRoot,
        // and the choice itself is returned unchanged.
        root = storageChoice == 4 ? sdRoot : phoneRoot;
        return storageChoice;
    }
    bool RemoveDeviceFile(const std::wstring& path) override {
        removed.push_back(path);
        return connected;
    }
    int InstallPhoneApk(const std::wstring& remotePath, int, Appakg*) override {
        installed.push_back(remotePath);
        return installCode;
    }

    // Atomic, like holdPush, so that the test can flip it while another thread is inside a call.
    std::atomic<bool> connected{true};
    bool guardAllows = true;
    bool pushSucceeds = true;
    std::atomic<bool> holdPush{false};
    bool emptyPush = false;  // the push reports a total of 0 bytes
    // Manual reset keeps it set after the first push, so a test with a second push must reset it
    // before waiting again.
    platform::Event pushStarted{platform::Event::ResetMode::Manual, false};
    std::int64_t dataFree = 0;
    std::int64_t sdFree = 0;
    std::wstring phoneRoot = L"/mnt/sdcard";
    std::wstring sdRoot = L"/mnt/sdcard/external_sd";
    int storageChoice = 0;
    int installCode = 0;
    std::vector<std::wstring> pushes;
    std::wstring pushedFrom;
    std::vector<std::wstring> removed;
    std::vector<std::wstring> installed;
};

}  // namespace vexa::task::test
