/*
 * Answers phone requests at once without touching a device, using the interface's own failure
 * values, so callers take their ordinary disconnected paths.
 */
#include "app/apps/task/task_phone.h"

namespace vexa::task {
namespace {

class NoPhone : public TaskPhone {
  public:
    bool IsConnected() override { return false; }
    bool BeginOperation(int&) override { return false; }
    void EndOperation(int) override {}
    bool HasFileSystem() override { return false; }
    bool UploadFile(const std::wstring&, std::wstring&, const PushProgress&) override {
        return false;
    }
    std::int64_t PhoneDataFreeSpace() override { return 0; }
    std::int64_t SdCardFreeSpace() override { return 0; }
    bool TempApkPath(std::wstring&) override { return false; }
    bool DefaultStorageRoot(std::wstring&) override { return false; }
    bool SdCardPath(std::wstring&) override { return false; }
    bool PhoneStoragePath(std::wstring&) override { return false; }
    // 2 means nothing is mounted; 0 would make the caller use a root that was not filled in.
    int ChooseUploadStorage(int, std::int64_t, std::wstring&) override { return 2; }
    bool RemoveDeviceFile(const std::wstring&) override { return false; }
    // Negative, because 0 would read as installed and 1 to 22 as a package manager refusal.
    int InstallPhoneApk(const std::wstring&, int, Appakg*) override { return -1; }
};

}  // namespace

std::shared_ptr<TaskPhone> NoTaskPhone() {
    return std::make_shared<NoPhone>();
}

}  // namespace vexa::task
