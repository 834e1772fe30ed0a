// The push of a task's file to the phone and the installs of the four kinds, on the install
// thread.
#include <cstdint>
#include <string>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_files.h"
#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_manager.h"
#include "settings/QLM.h"

namespace vexa::task {
namespace {

// Kept free in the application-data partition for a package install.
constexpr std::int64_t kInstallReserve = 10485760;
constexpr wchar_t kPushedApkName[] = L"/vexaasst_temp.apk";
constexpr wchar_t kThemeFolder[] = L"/我的主题/";
constexpr wchar_t kWallpaperFolder[] = L"/我的图片/";

void Raise(int event, TaskBase* task) {
    if (TaskManager* manager = TaskManager::Instance())
        manager->Notify(event, task);
}

// The fallback is a static object, so the returned reference stays valid even when no manager
// exists. A reference from the manager is good only while that manager lives.
TaskPhone& Phone() {
    static const std::shared_ptr<TaskPhone> none = NoTaskPhone();
    TaskManager* manager = TaskManager::Instance();
    return manager != nullptr ? manager->Phone() : *none;
}

// The guard's operation for one scope.
class PhoneOperation {
  public:
    PhoneOperation() : started_(Phone().BeginOperation(token_)) {}
    ~PhoneOperation() {
        if (started_)
            Phone().EndOperation(token_);
    }
    PhoneOperation(const PhoneOperation&) = delete;
    PhoneOperation& operator=(const PhoneOperation&) = delete;
    explicit operator bool() const { return started_; }

  private:
    // Must stay declared before started_: members are initialised in this order, and a later
    // token_ would overwrite with 0 what BeginOperation wrote.
    int token_ = 0;
    bool started_;
};

// Starts from 0, so a getter that writes nothing yields option 0, and its return value is ignored.
int Option(int (*get)(int*)) {
    int value = 0;
    get(&value);
    return value;
}

std::wstring FileNamePart(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The phone path of a theme's or wallpaper's push.
bool ChooseUploadTarget(TaskBase& task, std::wstring& phonePath) {
    std::wstring root;
    const int choice = Phone().ChooseUploadStorage(
        Option(QLM_GetFileUploadPlaceOption), static_cast<std::int64_t>(task.localFileSize), root);
    // Codes 3 and 4 only tell the observers that the other storage was taken; the push goes on
    // with the root already filled in. Code 2 ends it with an event, and any other code ends it
    // without one.
    switch (choice) {
        case 0:
            break;
        case 2:
            Raise(UPLOAD_NO_STORAGE, &task);
            return false;
        case 3:
            Raise(UPLOAD_REDIRECTED_PHONE, &task);
            break;
        case 4:
            Raise(UPLOAD_REDIRECTED_SDCARD, &task);
            break;
        default:
            return false;
    }
    const wchar_t* folder = task.GetType() == TASK_TYPE_THEME ? kThemeFolder : kWallpaperFolder;
    phonePath = root + folder + FileNamePart(task.localFile);
    return true;
}

// UploadFile may pick another name when one is taken, so the old package is removed first. The
// removal's outcome is unknown and therefore ignored; only a lost connection stops the push.
bool DeletePhoneTempFile(const std::wstring& phonePath) {
    if (!Phone().IsConnected())
        return false;
    Phone().RemoveDeviceFile(phonePath);
    return true;
}

}  // namespace

// The error code depends on the connection alone, asked at the moment of failure, not on the step
// that failed.
void TaskBase::FailUpload() {
    SetError(TASK_ERROR_UPLOAD, Phone().IsConnected() ? UPLOAD_ERROR_NO_SPACE : ERROR_DISCONNECTED);
}

bool TaskBase::ChooseApkTarget(std::wstring& phonePath) {
    TaskPhone& phone = Phone();
    const auto size = static_cast<std::int64_t>(localFileSize);
    if (Option(QLM_GetAppInstallPlaceOption) == 0) {
        const std::int64_t free = phone.PhoneDataFreeSpace();
        // The first test keeps the subtraction from going negative. With 31457280 bytes free,
        // 20971520 remain after the reserve, so a package up to that size goes to the temporary
        // path and a larger one to the default storage root.
        if (free >= kInstallReserve && free - kInstallReserve >= size)
            return phone.TempApkPath(phonePath);
        std::wstring root;
        if (!phone.DefaultStorageRoot(root))
            return false;
        // An empty root means that storage is not mounted, so the temporary path is used after
        // all, although space was found short.
        if (root.empty())
            return phone.TempApkPath(phonePath);
        phonePath = root + kPushedApkName;
        return true;
    }
    const std::int64_t sdFree = phone.SdCardFreeSpace();
    std::wstring root;
    // 0 also stands for a card that is not mounted or did not answer, so it is ruled out by
    // itself; otherwise an empty file would pass the size test.
    if (sdFree != 0 && sdFree >= size) {
        if (!phone.SdCardPath(root))
            return false;
        phonePath = root + kPushedApkName;
        return true;
    }
    if (!phone.PhoneStoragePath(root))
        return false;
    if (root.empty())
        return phone.TempApkPath(phonePath);
    phonePath = root + kPushedApkName;
    return true;
}

// On success remotePath holds the pushed file's path. On failure the task has already been given
// its error or paused state, so callers just return.
bool TaskBase::Upload() {
    TaskPhone& phone = Phone();
    if (!TaskFileExists(localFile) || !phone.HasFileSystem()) {
        FailUpload();
        return false;
    }
    // Clears what an earlier attempt left set; a stale stop request would end this push at its
    // first progress call.
    stopRequestEvent.Reset();
    stoppedEvent.Reset();
    std::wstring phonePath;
    // Only a package has a fixed name on the phone, so only there is the old file removed, and
    // only once a target was chosen.
    const bool chosen = GetType() == TASK_TYPE_PACKAGE
                            ? ChooseApkTarget(phonePath) && DeletePhoneTempFile(phonePath)
                            : ChooseUploadTarget(*this, phonePath);
    if (!chosen) {
        FailUpload();
        return false;
    }
    // Held until Upload returns, so a disconnect cannot begin in the middle of the push.
    // TaskPackage::Install takes a second operation for the install itself.
    PhoneOperation operation;
    if (!operation) {
        FailUpload();
        return false;
    }
    const bool pushed =
        phone.UploadFile(localFile, phonePath, [this](std::uint64_t total, std::uint64_t done) {
            if (stopRequestEvent.Wait(0))
                return false;
            // Guards the division below; a transfer of unknown or zero length stays at 0 percent.
            if (total == 0) {
                percent.store(0);
                return true;
            }
            // Whole percent, rounded down: 25 of 80 bytes gives 31, which is stored silently,
            // while 24 of 80 gives 30 and raises PROGRESS. Comparing with the stored value keeps
            // repeated calls at 30 from raising it again.
            const auto now = static_cast<std::uint8_t>(done * 100 / total);
            if (now != percent.load()) {
                percent.store(now);
                if (now % 10 == 0)
                    Raise(PROGRESS, this);
            }
            return true;
        });
    if (pushed) {
        // The path as UploadFile left it, which may differ from the one asked for.
        remotePath = phonePath;
        return true;
    }
    remotePath.clear();
    // UploadFile returns false both for a stop and for a failure; the stop event tells them apart.
    // The state is set before stoppedEvent, so a waiter finds the task already paused.
    if (stopRequestEvent.Wait(0)) {
        SetState(TASK_STATE_INSTALL_PAUSED);
        stoppedEvent.Set();
    } else {
        FailUpload();
    }
    return false;
}

bool TaskPackage::Install() {
    TaskPhone& phone = Phone();
    if (!phone.IsConnected()) {
        SetError(TASK_ERROR_UPLOAD, ERROR_DISCONNECTED);
        return false;
    }
    // A task may have changed state while it waited in the queue; only one still waiting for its
    // install goes on.
    if (GetState() != TASK_STATE_WAIT_INSTALL)
        return false;
    SetState(TASK_STATE_INSTALLING);
    Raise(INSTALL_STARTED, this);
    // An upgrade must bring the package it upgrades, not some other app: checked on every
    // attempt, and another app's description is never attached, so that "继续" asks again.
    if (!appakg) {
        std::unique_ptr<Appakg> parsed = ReadApkInfo();
        if (!parsed || !MayInstall(*parsed)) {
            SetError(TASK_ERROR_INSTALL, INSTALL_ERROR_BAD_APK);
            return false;
        }
        AttachAppakg(std::move(parsed));
        Raise(APK_PARSED, this);
    } else if (!MayInstall(*appakg)) {
        SetError(TASK_ERROR_INSTALL, INSTALL_ERROR_BAD_APK);
        return false;
    }
    if (!Upload())
        return false;
    PhoneOperation operation;
    if (!operation) {
        SetError(TASK_ERROR_UPLOAD, ERROR_DISCONNECTED);
        return false;
    }
    const int code =
        phone.InstallPhoneApk(remotePath, Option(QLM_GetAppInstallPlaceOption), appakg.get());
    // A negative code means the phone could not be asked, so it is recorded as a disconnection
    // under the upload error. A positive code is the package manager's refusal and is kept as it
    // is, since TaskErrorText looks its text up by that number.
    if (code < 0) {
        SetError(TASK_ERROR_UPLOAD, ERROR_DISCONNECTED);
        return false;
    }
    if (code != 0) {
        SetError(TASK_ERROR_INSTALL, code);
        return false;
    }
    if (TaskManager* manager = TaskManager::Instance())
        manager->CompleteTask(this);
    return true;
}

namespace {

// The push of a theme or a wallpaper, which then lies in the phone's storage.
bool InstallByPush(TaskBase& task) {
    // Unlike a package, the task gets no error here: it keeps its waiting state.
    if (!Phone().IsConnected())
        return false;
    if (task.GetState() != TASK_STATE_WAIT_INSTALL)
        return false;
    task.SetState(TASK_STATE_INSTALLING);
    Raise(INSTALL_STARTED, &task);
    if (!task.Upload())
        return false;
    if (TaskManager* manager = TaskManager::Instance())
        manager->CompleteTask(&task);
    return true;
}

}  // namespace

bool TaskTheme::Install() {
    return InstallByPush(*this);
}

bool TaskWallpaper::Install() {
    return InstallByPush(*this);
}

}  // namespace vexa::task
