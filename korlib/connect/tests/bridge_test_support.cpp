/*
 * Runs simulated phones against a private adb server and points the link settings at it. SetUp
 * must come first, as it starts the server whose endpoint the settings and the phones use.
 * AddPhone then builds a phone in a numbered folder of its own and, unless told otherwise,
 * attaches it through a raw host:connect request followed by a wait on the device list. The
 * settings file is written whole each time, so the last writer decides its further sections.
 */
#include "korlib/connect/tests/bridge_test_support.h"

#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "outside/apsis/tools/companion_apk.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "testsupport/free_port.h"

namespace korlib_test {

using namespace std::chrono_literals;

bool ServerAnswers(const vexa::platform::SocketEndpoint& server) {
    return vexa::test::AdbHostQuery(server, "host:version").has_value();
}

// The comma expression creates the folder before phone_ is built on it, since members are
// initialised in declaration order; device_ comes last because it is given phone_.
BridgePhone::BridgePhone(const std::string& fileRoot, DeviceMode mode)
    : root_((std::filesystem::create_directories(fileRoot), fileRoot)),
      mode_(mode),
      phone_(fileRoot),
      device_(phone_, [mode] {
          vexa::phonesim::adb::AdbDeviceOptions options;
          options.mode = mode;
          return options;
      }()) {}

std::wstring BridgePhone::wserial() const {
    return vexa::text::Utf8ToWide(serial());
}

bool BridgePhone::Attach(const vexa::platform::SocketEndpoint& server) {
    if (!device_.Start()) {
        return false;
    }
    // "host:connect" answers only once the handshake is over, which an offline phone never
    // finishes: the request is sent and the device list watched instead.
    const vexa::platform::UniqueFd client = vexa::platform::ConnectSocket(server);
    if (!client.valid()) {
        return false;
    }
    const std::string service = "host:connect:" + serial();
    char length[5];
    std::snprintf(length, sizeof(length), "%04zx", service.size());
    const std::string request = length + service;
    // MSG_NOSIGNAL turns a closed connection into a failed send instead of a signal that would end
    // the test process.
    if (send(client.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return false;
    }
    const char* state = mode_ == DeviceMode::Online    ? "device"
                        : mode_ == DeviceMode::Offline ? "offline"
                                                       : "unauthorized";
    return vexa::test::WaitForAdbState(server, serial(), state);
}

void BridgeTest::SetUp() {
    for (const char* variable : {"ADB_EMU", "ADB_USB", "ADB_MDNS"}) {
        setenv(variable, "0", 1);
    }
    ASSERT_TRUE(server_.Start()) << server_.Error();
    WriteLinkSettings();
}

void BridgeTest::WriteLinkSettings(const std::string& otherSections) const {
    folders_.WriteFile("program/Korlib.ini",
                       "[bridge]\n" + server_.LinkSettingsLines() + otherSections);
}

void BridgeTest::CopyCompanionPackages() const {
    const char* bin = std::getenv("VEXA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    for (const char* file : {vexa::apsis::kCompanionApkFile, vexa::apsis::kCompanionSdkApkFile}) {
        // copy_file throws when the target exists, so the packages can be copied only once into
        // the same program folder.
        std::filesystem::copy_file(std::string(bin) + "/" + file,
                                   folders_.programFolder() + "/" + file);
    }
}

void BridgeTest::PrepareUsbSession() const {
    WriteLinkSettings("[handoff]\nPort=" + std::to_string(vexa::test::FreeTcpPort()) + "\n");
    CopyCompanionPackages();
}

BridgePhone& BridgeTest::AddPhone(DeviceMode mode, bool attach) {
    const std::string root = folders_.root() + "/phone" + std::to_string(phones_.size());
    // Phones are held by pointer, so a reference returned earlier stays valid when the vector
    // grows.
    phones_.push_back(std::make_unique<BridgePhone>(root, mode));
    BridgePhone& added = *phones_.back();
    if (attach) {
        EXPECT_TRUE(added.Attach(server_.Endpoint())) << added.serial();
    }
    return added;
}

}  // namespace korlib_test
