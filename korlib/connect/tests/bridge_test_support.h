// What the device link's tests share: a private debug-bridge server (Debian's adb) that
// the link settings point at, and simulated phones attached to it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "phonesim/adb/adb_device.h"
#include "phonesim/adb/simulated_phone.h"
#include "testsupport/adb_server.h"
#include "testsupport/temp_folders.h"

namespace korlib_test {

using vexa::phonesim::adb::DeviceMode;

// True while a bridge server answers at the endpoint.
bool ServerAnswers(const vexa::platform::SocketEndpoint& server);

// A simulated phone whose files live in a folder of its own, attached to a bridge server
// with "host:connect".
class BridgePhone {
  public:
    BridgePhone(const std::string& fileRoot, DeviceMode mode);

    // Starts the device and attaches it; true once the server lists it in the state its
    // mode gives ("device", "offline" or "unauthorized").
    bool Attach(const vexa::platform::SocketEndpoint& server);

    vexa::phonesim::adb::SimulatedPhone& phone() { return phone_; }
    std::string serial() const { return device_.serial(); }
    std::wstring wserial() const;
    // Where a phone path lies on the host.
    std::string HostPath(const std::string& phonePath) const { return root_ + phonePath; }

  private:
    std::string root_;
    DeviceMode mode_;
    vexa::phonesim::adb::SimulatedPhone phone_;
    vexa::phonesim::adb::AdbDevice device_;
};

// Each test gets its own folders, a private bridge server on a socket file of its own and
// the link settings ("Korlib.ini") pointing at it. Servers that the code under test starts itself
// look for no USB, network or emulator phones either.
class BridgeTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override;

    // A new phone, attached unless asked otherwise.
    BridgePhone& AddPhone(DeviceMode mode = DeviceMode::Online, bool attach = true);
    // Rewrites the link settings: the bridge server's place and the given further sections.
    void WriteLinkSettings(const std::string& otherSections = "") const;
    // The companion APK files beside the program, as the build makes them.
    void CopyCompanionPackages() const;
    // What a USB session needs: link settings with a free port for the hand-off listener,
    // and the companion APK files (the phone channel's forward is a socket file of its own).
    void PrepareUsbSession() const;

    vexa::test::AdbServer server_;
    std::vector<std::unique_ptr<BridgePhone>> phones_;
};

}  // namespace korlib_test
