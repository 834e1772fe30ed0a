/*
 * Joins a companion server, the phone's package and file state, and the bridge that an adb server
 * attaches. The constructor hooks callbacks into the phone and the companion, so broadcasts,
 * installs, removals and firmware requests that arrive there are handled here. mutex_ guards the
 * server's start and stop, the records and the restart state; the companion's store has its own
 * lock. mutex_ is not recursive, so no method calls another one that takes it while holding it. A
 * firmware request starts a thread that takes the phone down and brings it back, and Stop joins
 * that thread first.
 */
#include "phonesim/device/simulated_device.h"

#include <sys/stat.h>

#include <chrono>

#include "common/phone_modules.h"
#include "outside/apsis/apk_archive.h"
#include "outside/apsis/apsis.h"
#include "phonesim/adb/companion_switch.h"
#include "phonesim/device/adb_attach.h"
#include "phonesim/modules/app_module.h"
#include "phonesim/modules/app_section.h"
#include "phonesim/wire_codec.h"
#include "platform/base/text_convert.h"

namespace vexa::phonesim {

namespace {

// The companion app's port on the phone.
constexpr std::uint16_t kCompanionPhonePort = 8961;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The app list's entry of a package file that the APK reader could read.
PhoneApp AppOfPackageFile(const ApkInfo& info, const adb::InstallRequest& request, off_t size) {
    PhoneApp app;
    app.name = text::WideToUtf8(info.GetApplicationName());
    // A package without an icon leaves app.icon empty; the length is passed because image bytes
    // can contain zeros.
    if (info.GetIconData() && info.GetIconSize() > 0) {
        app.icon.assign(reinterpret_cast<const char*>(info.GetIconData()), info.GetIconSize());
    }
    app.package = text::WideToUtf8(info.GetPackageName());
    app.versionName = text::WideToUtf8(info.GetVersionName());
    app.versionCode = info.GetVersionCode();
    app.type = PhoneApp::kUser;
    app.installedAt = NowMs();
    app.size = static_cast<std::int32_t>(size);
    for (int i = 0; i < info.GetPermissionCount(); ++i) {
        // The separator goes before each name but the first, so A and B give "A;B".
        app.permissions += (i == 0 ? "" : ";") + text::WideToUtf8(info.GetPermissionName(i));
    }
    app.storage = request.onSdCard ? PhoneApp::kSdCard : PhoneApp::kPhoneMemory;
    // Derived from the package and storage, so both have to be set by now.
    app.path = UserAppPath(app.package, app.storage);
    return app;
}

constexpr std::uint8_t kFirmwareUpdateOperation = 39;
constexpr char kUpdatePackageName[] = "update.zip";
constexpr char kMetadataEntry[] = "META-INF/com/android/metadata";
constexpr std::size_t kMetadataLimit = 64 * 1024;

// The first line of the archive's metadata after its first "="; empty when there is none.
std::string FirmwareVersionOfArchive(const std::filesystem::path& package) {
    const auto archive = apsis::ApkArchive::OpenFile(package.string());
    std::vector<std::uint8_t> bytes;
    // The empty result makes RestartIntoUpdate keep the firmware version it has.
    if (!archive || archive->Read(kMetadataEntry, kMetadataLimit, bytes) != apsis::EntryRead::kOk) {
        return {};
    }
    const std::string text(bytes.begin(), bytes.end());
    // Without a newline the whole text is the line. "post-build=Z1_V9.0.0_20200101" gives
    // "Z1_V9.0.0_20200101".
    const std::string line = text.substr(0, text.find('\n'));
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

}  // namespace

// bridge_ is built over phone_, and members are built in the order of their declaration, so phone_
// must stay declared before bridge_. The callbacks capture this, which stays valid because the
// class can't be copied or moved.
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
    phone_.SetPackageRemover([this](const std::string& package) {
        const auto lock = companion_.Store().Lock();
        return companion_.Store().Section<AppSection>().Uninstall(package);
    });
    // The companion installs a package file on the phone as "pm install -r" does.
    RegisterAppInstaller(companion_.Handlers(), [this](const std::string& phonePath) {
        adb::InstallRequest request;
        request.phonePath = phonePath;
        // Lets a package that is already there be installed again instead of failing as existing.
        request.replace = true;
        if (phone_.Files().HostPathOfFile(phonePath, &request.hostPath) != 0) {
            return std::string("INSTALL_FAILED_INVALID_URI");
        }
        return phone_.InstallPackage(request).failure;
    });
    companion_.Handlers().Register(
        module_system, kFirmwareUpdateOperation, [this](const Request& request, PhoneStore&) {
            WireReader body(request.body);
            std::string path;
            body.Text(path);
            return Reply{1, 1, WireWriter().Text(AcceptFirmwareUpdate(path)).Take()};
        });
}

// The restart thread uses the members, and destroying a std::thread that is still joinable ends
// the process, so Stop has to run before they go.
SimulatedDevice::~SimulatedDevice() {
    Stop();
}

void SimulatedDevice::OnBroadcast(const adb::BroadcastIntent& intent) {
    {
        // Records every broadcast, whatever its action. The scope ends before the switch below
        // because starting and stopping the server lock mutex_ again.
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
    // Set only after the start: with companionPort 0 the real port isn't known earlier.
    phone_.SetTcpTarget(kCompanionPhonePort, {companion_.Address(), companion_.ProtocolPort()});
    return true;
}

void SimulatedDevice::StopCompanionServer() {
    std::lock_guard lock(mutex_);
    // The phone's port stops pointing at the server before the server goes away.
    phone_.RemoveTcpTarget(kCompanionPhonePort);
    companion_.Stop();
}

bool SimulatedDevice::CompanionServerRunning() const {
    std::lock_guard lock(mutex_);
    return companion_.ProtocolPort() != 0;
}

bool SimulatedDevice::AttachTo(const platform::SocketEndpoint& server) {
    {
        std::lock_guard lock(mutex_);
        // Remembered even if the attach below fails, so a later restart tries this server again.
        // The lock is released before the exchange with the server.
        adbServer_ = server;
    }
    return bridge_.Start() && AttachToAdbServer(server, Serial());
}

void SimulatedDevice::Stop() {
    // The restart thread starts the bridge or the companion again near its end, which would undo a
    // stop made before the join. Joining can take the whole restart time, and is done without
    // mutex_ because the thread needs it.
    if (restart_.joinable()) {
        restart_.join();
    }
    bridge_.Stop();
    StopCompanionServer();
}

void SimulatedDevice::SetRestartTime(std::chrono::milliseconds time) {
    std::lock_guard lock(mutex_);
    restartTime_ = time;
}

bool SimulatedDevice::Restarting() const {
    std::lock_guard lock(mutex_);
    return restarting_;
}

std::string SimulatedDevice::AcceptFirmwareUpdate(const std::string& phonePath) {
    std::filesystem::path package;
    // Only the last part of the path is compared, so "/mnt/sdcard/other.zip" fails even when that
    // file exists.
    const bool named = std::filesystem::path(phonePath).filename() == kUpdatePackageName;
    if (!named || phone_.Files().HostPathOfFile(phonePath, &package) != 0) {
        return "FAIL";
    }
    std::lock_guard lock(mutex_);
    if (restarting_) {
        return "FAIL";
    }
    // Assigning to a joinable std::thread ends the process, so the thread of an earlier update is
    // joined first. It can't block on mutex_ here: it clears restarting_ as its last step under
    // that lock, and has released it by the time false is seen.
    if (restart_.joinable()) {
        restart_.join();
    }
    // Set before the answer is given, so Restarting() is true as soon as the requester reads
    // "OKAY".
    restarting_ = true;
    restart_ = std::thread(&SimulatedDevice::RestartIntoUpdate, this, std::move(package));
    return "OKAY";
}

void SimulatedDevice::RestartIntoUpdate(std::filesystem::path package) {
    // The answer leaves before the phone goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::optional<platform::SocketEndpoint> server;
    std::chrono::milliseconds away{};
    {
        std::lock_guard lock(mutex_);
        // Copied so that the steps below run without the lock, which StopCompanionServer and
        // StartCompanionServer take themselves.
        server = adbServer_;
        away = restartTime_;
    }
    StopCompanionServer();
    bridge_.Stop();
    if (server) {
        DetachFromAdbServer(*server, Serial());
    }
    const std::string version = FirmwareVersionOfArchive(package);
    if (!version.empty()) {
        const auto lock = companion_.Store().Lock();
        companion_.Store().device.firmwareVersion = version;
    }
    std::this_thread::sleep_for(away);
    if (!server) {
        StartCompanionServer();  // a phone reached over Wi-Fi only: its companion starts itself
    } else if (bridge_.Start()) {
        // Only the bridge comes back here; the companion of an attached phone stays stopped until
        // the next start intent.
        AttachToAdbServer(*server, Serial());
    }
    std::lock_guard lock(mutex_);
    // Cleared also when the bridge or the attach failed, so false means that the restart is over,
    // not that the phone is attached.
    restarting_ = false;
}

std::string SimulatedDevice::AddToAppList(const ApkInfo& info, const adb::InstallRequest& request,
                                          off_t fileSize) {
    PhoneApp app = AppOfPackageFile(info, request, fileSize);
    // The companion installed from the start is in the phone's own list only.
    const bool knownToPhone = phone_.InstalledPackages().count(app.package) != 0;
    const auto lock = companion_.Store().Lock();
    AppSection& apps = companion_.Store().Section<AppSection>();
    // Checked before anything is changed, so a refused install leaves the list and the reported
    // version as they were. A companion present from the start is refused without "-r" although
    // the app list lacks it.
    if ((knownToPhone || apps.Find(app.package)) && !request.replace) {
        return "INSTALL_FAILED_ALREADY_EXISTS";
    }
    if (app.package == apsis::kCompanionPackage) {
        companion_.Store().device.companionVersion = app.versionName;
    }
    apps.Install(std::move(app));
    return {};
}

adb::InstallOutcome SimulatedDevice::Inspect(const adb::InstallRequest& request) {
    InstallRecord record;
    record.phonePath = request.phonePath;
    struct stat status {};
    // If stat fails, the zeroed status leaves both the recorded mode and the size at 0.
    if (stat(request.hostPath.c_str(), &status) == 0) {
        record.fileMode = status.st_mode;
    }
    adb::InstallOutcome outcome;
    ApkInfo* info = libApsis_ParseFile(request.hostPath.wstring().c_str());
    if (info) {
        record.packageName = text::WideToUtf8(info->GetPackageName());
        record.versionName = text::WideToUtf8(info->GetVersionName());
        outcome.packageName = record.packageName;
        outcome.failure = AddToAppList(*info, request, status.st_size);
    } else {
        outcome.failure = "INSTALL_FAILED_INVALID_APK";
    }
    // Freed only now because AddToAppList still reads the package's data from it.
    libApsis_FreeInfo(info);
    std::lock_guard lock(mutex_);
    // Refused installs are recorded too. mutex_ is taken only here, so it is never held together
    // with the store's lock that AddToAppList takes.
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
