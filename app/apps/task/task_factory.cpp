/*
 * Collects the values of an add action and turns them into a task of the wanted kind.
 * CreateTaskFactory picks the kind by its text, the setters store copies, and CreateTask decides
 * by the internet address whether the task waits for a download or for an install. The setters may
 * be called in any order before CreateTask, and the stored values stay, so repeated calls build
 * separate tasks.
 */
#include "app/apps/task/task_factory.h"

#include <cwchar>

#include "app/apps/task/task_files.h"
#include "app/apps/task/task_kinds.h"

namespace vexa::task {

namespace {

std::wstring OrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

template <typename Task, bool kNeedsInternet = false>
class TaskFactory : public ITaskFactory {
  public:
    void SetInternetUri(const wchar_t* uri) override { uri_ = OrEmpty(uri); }
    void SetName(const wchar_t* name) override { name_ = OrEmpty(name); }
    void SetLocalFile(const wchar_t* path) override { localFile_ = OrEmpty(path); }
    void SetUpgradePackage(const wchar_t* package) override { package_ = OrEmpty(package); }
    void SetSize(std::uint64_t size) override { size_ = size; }

    std::unique_ptr<TaskBase> CreateTask() override {
        std::uint64_t size = size_;
        int state = TASK_STATE_WAIT_DOWNLOAD;
        if (uri_.empty()) {
            if (kNeedsInternet)
                return nullptr;
            // Opening the file also proves that it can be read; its length on disk then replaces
            // the value given to SetSize.
            const std::optional<std::uint64_t> length = TaskFileLength(localFile_);
            if (!length)
                return nullptr;
            size = *length;
            state = TASK_STATE_WAIT_INSTALL;
        }
        auto task = std::make_unique<Task>();
        // Without a given name, a local file "in/maps.v2.apk" yields the name "maps".
        task->name = name_.empty() ? TaskFileTitle(localFile_) : name_;
        task->internetUri = uri_;
        task->localFile = localFile_;
        task->localFileSize = size;
        task->WriteState(state);
        // This must be decided at compile time, because the other kinds have no package fields.
        // For a local file both fields stay empty, so MayInstall accepts whichever package the APK
        // holds.
        if constexpr (std::is_same_v<Task, TaskPackage>) {
            if (!uri_.empty()) {
                task->packageName = package_;
                task->upgradePackage = package_;
            }
        }
        return task;
    }

  private:
    std::wstring uri_;
    std::wstring name_;
    std::wstring localFile_;
    std::wstring package_;
    std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<ITaskFactory> CreateTaskFactory(const wchar_t* type) {
    if (type == nullptr)
        return nullptr;
    if (std::wcscmp(type, L"package") == 0)
        return std::make_unique<TaskFactory<TaskPackage>>();
    if (std::wcscmp(type, L"theme") == 0)
        return std::make_unique<TaskFactory<TaskTheme>>();
    if (std::wcscmp(type, L"wallpaper") == 0)
        return std::make_unique<TaskFactory<TaskWallpaper>>();
    if (std::wcscmp(type, L"firmware") == 0)
        return std::make_unique<TaskFactory<TaskFirmware, true>>();
    return nullptr;
}

}  // namespace vexa::task
