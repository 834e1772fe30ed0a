/*
 * Implements the behaviour special to packages and firmware. For a package, ReadApkInfo parses the
 * local APK into a separate description without changing the task, and AttachAppakg then hands it
 * over under the task's lock; LoadApkInfo does both in a row. A caller can thus check a
 * description with MayInstall before attaching it. Firmware has no install step and goes straight
 * to completion through the manager.
 */
#include "app/apps/task/task_kinds.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "app/apps/task/task_files.h"
#include "app/apps/task/task_manager.h"
#include "outside/apsis/apsis.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/base/win_time.h"

namespace vexa::task {

namespace {

// Lets unique_ptr give the parsed info back to the library that made it on each way out of
// ReadApkInfo, instead of calling delete.
struct ApkInfoRelease {
    void operator()(ApkInfo* info) const { libApsis_FreeInfo(info); }
};

std::wstring JoinedPermissions(const ApkInfo& info) {
    std::wstring joined;
    for (int i = 0; i < info.GetPermissionCount(); ++i) {
        const wchar_t* permission = info.GetPermissionName(i);
        if (permission == nullptr)
            continue;
        // The separator goes before each later entry, so skipped null names leave no doubled or
        // trailing semicolon.
        if (!joined.empty())
            joined += L';';
        joined += permission;
    }
    return joined;
}

SYSTEMTIME TodayAtMidnight() {
    SYSTEMTIME today{};
    GetLocalTime(&today);
    today.wHour = today.wMinute = today.wSecond = today.wMilliseconds = 0;
    return today;
}

}  // namespace

TaskPackage::TaskPackage() = default;

TaskPackage::~TaskPackage() = default;

std::wstring TaskPackage::GetVersion() const {
    return appVersion.empty() ? L"-" : appVersion;
}

bool TaskPackage::LoadApkInfo() {
    std::unique_ptr<Appakg> description = ReadApkInfo();
    if (!description)
        return false;
    AttachAppakg(std::move(description));
    return true;
}

std::unique_ptr<Appakg> TaskPackage::ReadApkInfo() const {
    if (!TaskFileExists(localFile))
        return nullptr;
    std::unique_ptr<ApkInfo, ApkInfoRelease> info(libApsis_ParseFile(localFile.c_str()));
    if (!info)
        return nullptr;
    auto description = std::make_unique<Appakg>();
    description->SetName(info->GetApplicationName());
    description->SetIcon(info->GetIconData(), info->GetIconSize());
    description->SetPackage(info->GetPackageName());
    description->SetVersion(info->GetVersionName());
    description->SetVersionCode(info->GetVersionCode());
    description->SetType(Appakg::kUser);
    description->SetDate(TodayAtMidnight());
    description->SetPermissions(JoinedPermissions(*info).c_str());
    const std::optional<std::uint64_t> length = TaskFileLength(localFile);
    if (!length) {
        LOG_Error("Couldn't open source file: %s", std::strerror(errno));
        return nullptr;
    }
    // The description takes 32 bits, so larger sizes are capped: a file of 5368709120 bytes is
    // given as 4294967295, where a plain cast would wrap to 1073741824.
    description->SetSize(static_cast<std::uint32_t>(
        std::min<std::uint64_t>(*length, std::numeric_limits<std::uint32_t>::max())));
    return description;
}

void TaskPackage::AttachAppakg(std::unique_ptr<Appakg> description) {
    if (!description)
        return;
    // The lists read the icon while the install thread attaches: both under the task's lock.
    std::lock_guard<std::mutex> lock(taskLock_);
    // This frees an earlier description and with it the bytes that icon points to, so icon and
    // iconSize must be set again before the lock is released.
    appakg = std::move(description);
    appVersion = appakg->GetVersion();
    icon = appakg->GetIcon();
    iconSize = appakg->GetIconSize();
    // Overwrites the package given at creation; the upgrade check therefore relies on
    // upgradePackage, which is left alone here.
    packageName = appakg->GetPackage();
}

// Copies under the lock, so the caller's bytes stay valid when a later AttachAppakg frees the
// description they came from.
std::vector<unsigned char> TaskPackage::IconBytes() const {
    std::lock_guard<std::mutex> lock(taskLock_);
    return icon && iconSize > 0 ? std::vector<unsigned char>(icon, icon + iconSize)
                                : std::vector<unsigned char>();
}

bool TaskPackage::MayInstall(const Appakg& description) const {
    // An upgrade for "a.b" refuses an APK whose package is "a.c"; with no upgrade package, any APK
    // passes.
    return upgradePackage.empty() || upgradePackage == description.GetPackage();
}

bool TaskFirmware::Install() {
    if (TaskManager* manager = TaskManager::Instance())
        manager->CompleteTask(this);
    return true;
}

}  // namespace vexa::task
