// The four kinds of task: an app package that is installed, a theme or wallpaper that is
// pushed into the phone's storage, and a firmware image that is only downloaded.
#pragma once

#include <memory>
#include <vector>

#include "app/apps/task/task_base.h"
#include "common/appakg.h"

namespace vexa::task {

class TaskPackage : public TaskBase {
  public:
    TaskPackage();
    ~TaskPackage() override;

    int GetType() const override { return TASK_TYPE_PACKAGE; }
    const unsigned char* GetIcon() const override { return icon; }
    std::uint32_t GetIconSize() const override { return iconSize; }
    std::wstring GetVersion() const override;
    bool Install() override;

    std::vector<unsigned char> IconBytes() const override;

    const std::wstring& GetUpgradePackage() const { return packageName; }
    // Reads label, package, version, permissions and icon from the local APK; false when
    // the file is missing, does not parse or cannot be opened.
    bool LoadApkInfo();
    // The description of the local APK, or null as for LoadApkInfo.
    std::unique_ptr<Appakg> ReadApkInfo() const;
    // The task owns the description from now on and takes its version, icon and package.
    void AttachAppakg(std::unique_ptr<Appakg> description);
    const Appakg* GetAppakg() const { return appakg.get(); }
    // Whether the APK described is the one the task may install: any for a plain package
    // task, the upgraded app itself for an upgrade.
    bool MayInstall(const Appakg& description) const;

    std::wstring packageName;
    // The package of the installed app that this download upgrades (empty for none); unlike
    // packageName it stays when the APK is read.
    std::wstring upgradePackage;
    std::wstring appVersion;
    const unsigned char* icon = nullptr;  // bytes of the appakg
    std::uint32_t iconSize = 0;

  private:
    std::unique_ptr<Appakg> appakg;
};

class TaskTheme : public TaskBase {
  public:
    int GetType() const override { return TASK_TYPE_THEME; }
    bool Install() override;
};

class TaskWallpaper : public TaskBase {
  public:
    int GetType() const override { return TASK_TYPE_WALLPAPER; }
    bool Install() override;
};

class TaskFirmware : public TaskBase {
  public:
    int GetType() const override { return TASK_TYPE_FIRMWARE; }
    // Completes the task at once: the firmware image stays on the PC.
    bool Install() override;
};

}  // namespace vexa::task
