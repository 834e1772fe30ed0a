// A whole simulated phone in one object: the debug-bridge face that the real adb server
// attaches, and behind it the companion app, whose socket server (the phone channel, the
// push connection) runs while the app is installed and started.
//
//   - "am broadcast" of the start intent starts the companion's server and points the
//     phone's TCP port 8961 at it; the stop intent stops it.
//   - "pm install" reads the package file with libApsis: a file it cannot read is refused
//     as an invalid APK; one it can read joins the companion's app list (module 2) with
//     its label, version, icon, permissions and size, and installing the companion
//     package makes its version name the one the companion reports. "pm uninstall" takes
//     a package off that list too; the phone's own (system) packages stay.
//   - The companion's install request (module 2) installs a package file on the phone as
//     "pm install -r" does.
//   - The companion can also be started directly, for a phone reached over Wi-Fi.
//   - The companion's firmware update request is answered "OKAY" only when a file
//     "update.zip" lies at the path it names; the phone then restarts into the update: it
//     stops its companion, leaves the adb server it is attached to for the restart time,
//     takes the version that the archive names in "META-INF/com/android/metadata" (first
//     line, after its "=") as its firmware version, and attaches itself again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "outside/apsis/tools/companion_apk.h"
#include "phonesim/adb/adb_device.h"
#include "phonesim/adb/simulated_phone.h"
#include "phonesim/simulator.h"
#include "platform/base/socket_endpoint.h"

class ApkInfo;

namespace vexa::phonesim {

struct SimulatedDeviceOptions {
    std::filesystem::path fileRoot;  // an existing folder that stands for the phone's "/"
    std::string companionAddress = "127.0.0.1";  // where the companion's server listens
    std::uint16_t companionPort = 0;             // 0: any free port
    // The companion app installed at the start, by its version name; nothing: none.
    std::optional<std::string> companionVersion = std::string(apsis::kCompanionVersionName);
    adb::AdbDeviceOptions bridge;  // where the debug-bridge face listens
};

// One "pm install" the phone ran.
struct InstallRecord {
    std::string phonePath;
    std::string packageName;  // empty when the file was no APK
    std::string versionName;
    mode_t fileMode = 0;  // of the package file when it was installed
};

class SimulatedDevice {
  public:
    explicit SimulatedDevice(SimulatedDeviceOptions options);
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    // Starts the companion's socket server, as the start intent does; false when the
    // companion is not installed or its server cannot listen. True when it runs already.
    bool StartCompanionServer();
    void StopCompanionServer();
    bool CompanionServerRunning() const;
    bool CompanionInstalled() const;

    // Starts the debug-bridge face and has the adb server listening at `server` attach it;
    // true once the server reports the device connected.
    bool AttachTo(const platform::SocketEndpoint& server);
    // Stops every face.
    void Stop();

    PhoneSimulator& Companion() { return companion_; }
    adb::SimulatedPhone& Phone() { return phone_; }
    // The serial the adb server lists the device under.
    std::string Serial() const { return bridge_.serial(); }

    // The actions of the broadcast intents received, in order.
    std::vector<std::string> Broadcasts() const;
    std::vector<InstallRecord> Installs() const;

    // How long the phone stays away when it restarts into a firmware update (3 s unless set).
    void SetRestartTime(std::chrono::milliseconds time);
    // True from an accepted firmware update until the phone is back.
    bool Restarting() const;

  private:
    // The update request's answer; starts the restart when the package is there.
    std::string AcceptFirmwareUpdate(const std::string& phonePath);
    void RestartIntoUpdate(std::filesystem::path package);
    void OnBroadcast(const adb::BroadcastIntent& intent);
    adb::InstallOutcome Inspect(const adb::InstallRequest& request);
    // Puts a package file the reader could read into the app list; the package manager's
    // failure code, or "" when it went in.
    std::string AddToAppList(const ApkInfo& info, const adb::InstallRequest& request,
                             off_t fileSize);

    PhoneSimulator companion_;
    adb::SimulatedPhone phone_;
    adb::AdbDevice bridge_;

    mutable std::mutex mutex_;  // the companion's server start and stop, the records
    std::vector<std::string> broadcasts_;
    std::vector<InstallRecord> installs_;
    std::optional<platform::SocketEndpoint> adbServer_;  // the server last attached to
    std::chrono::milliseconds restartTime_{3000};
    bool restarting_ = false;
    std::thread restart_;
};

}  // namespace vexa::phonesim
