#include "phonesim/device/simulated_device.h"

#include <sys/stat.h>

#include "outside/apsis/apsis.h"
#include "phonesim/adb/companion_switch.h"
#include "phonesim/device/adb_attach.h"
#include "platform/base/text_convert.h"

namespace vexa::phonesim {

namespace {

// The companion app's port on the phone.
constexpr std::uint16_t kCompanionPhonePort = 8961;

}  // namespace

SimulatedDevice::SimulatedDevice(SimulatedDeviceOptions options)
    : companion_(
          SimulatorOptions{options.companionAddress, options.companionPort, options.fileRoot}),
      phone_(options.fileRoot),
      bridge_(phone_, options.bridge) {
    if (options.companionVersion) {
        phone_.AddInstalledPackage(apsis::kCompanionPackage);
        const auto lock = companion_.Store().Lock();
        companion_.Store().device.companionVersion = *options.companionVersion;
    }
    phone_.SetBroadcastReceiver(
        [this](const adb::BroadcastIntent& intent) { OnBroadcast(intent); });
    phone_.SetPackageInspector(
        [this](const adb::InstallRequest& request) { return Inspect(request); });
}

SimulatedDevice::~SimulatedDevice() {
    Stop();
}

void SimulatedDevice::OnBroadcast(const adb::BroadcastIntent& intent) {
    {
        std::lock_guard lock(mutex_);
        broadcasts_.push_back(intent.action);
    }
    adb::CompanionServerSwitch(
        [this](bool on) { on ? (void)StartCompanionServer() : StopCompanionServer(); })(intent);
}

bool SimulatedDevice::CompanionInstalled() const {
    return phone_.InstalledPackages().count(apsis::kCompanionPackage) != 0;
}

bool SimulatedDevice::StartCompanionServer() {
    std::lock_guard lock(mutex_);
    if (companion_.ProtocolPort() != 0) {
        return true;
    }
    if (!CompanionInstalled() || !companion_.Start()) {
        return false;
    }
    phone_.SetTcpTarget(kCompanionPhonePort, {companion_.Address(), companion_.ProtocolPort()});
    return true;
}

void SimulatedDevice::StopCompanionServer() {
    std::lock_guard lock(mutex_);
    phone_.RemoveTcpTarget(kCompanionPhonePort);
    companion_.Stop();
}

bool SimulatedDevice::CompanionServerRunning() const {
    std::lock_guard lock(mutex_);
    return companion_.ProtocolPort() != 0;
}

bool SimulatedDevice::AttachTo(std::uint16_t serverPort) {
    return bridge_.Start() && AttachToAdbServer(serverPort, Serial());
}

void SimulatedDevice::Stop() {
    bridge_.Stop();
    StopCompanionServer();
}

adb::InstallOutcome SimulatedDevice::Inspect(const adb::InstallRequest& request) {
    InstallRecord record;
    record.phonePath = request.phonePath;
    struct stat status {};
    if (stat(request.hostPath.c_str(), &status) == 0) {
        record.fileMode = status.st_mode;
    }
    adb::InstallOutcome outcome;
    ApkInfo* info = libApsis_ParseFile(request.hostPath.wstring().c_str());
    if (info) {
        record.packageName = text::WideToUtf8(info->GetPackageName());
        record.versionName = text::WideToUtf8(info->GetVersionName());
        outcome.packageName = record.packageName;
    } else {
        outcome.failure = "INSTALL_FAILED_INVALID_APK";
    }
    libApsis_FreeInfo(info);
    if (record.packageName == apsis::kCompanionPackage) {
        const auto lock = companion_.Store().Lock();
        companion_.Store().device.companionVersion = record.versionName;
    }
    std::lock_guard lock(mutex_);
    installs_.push_back(std::move(record));
    return outcome;
}

std::vector<std::string> SimulatedDevice::Broadcasts() const {
    std::lock_guard lock(mutex_);
    return broadcasts_;
}

std::vector<InstallRecord> SimulatedDevice::Installs() const {
    std::lock_guard lock(mutex_);
    return installs_;
}

}  // namespace vexa::phonesim
