// The whole simulated phone as Debian's adb and its server see it: broadcasts start and
// stop the companion, "pm install" reads the package with libApsis, and the phonesim
// program attaches itself to a server.
#include "phonesim/device/simulated_device.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/phone_modules.h"
#include "outside/apsis/tools/test_apk.h"
#include "phonesim/wire_codec.h"
#include "platform/base/process.h"
#include "platform/base/unique_fd.h"
#include "testsupport/adb_server.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_folders.h"
#include "testsupport/wait_until.h"

namespace vexa::phonesim {
namespace {

constexpr const char* kCompanionAddress = "127.0.0.86";
constexpr const char* kStartIntent = "android.intent.action.START_VEXA_SOCKET_SERVER";
constexpr const char* kStopIntent = "android.intent.action.STOP_VEXA_SOCKET_SERVER";

// One request without body to the phone channel on 127.0.0.1:port; the first text of the
// reply, or nothing when there was no reply.
std::optional<std::string> AskFirstText(std::uint16_t port, std::uint8_t module,
                                        std::uint8_t operation) {
    platform::UniqueFd pc(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A reply that never comes ends as nothing after 30 seconds instead of hanging the test.
    const timeval limit{30, 0};
    setsockopt(pc.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    if (connect(pc.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        return std::nullopt;
    }
    // The length field counts the 15 header bytes as well, so a request without a body says 15.
    const std::string request = EncodeFrameHeader({module, operation, 15, 1, 0});
    char head[kFrameHeaderSize];
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end the
    // test program. The adb server itself accepts on a forwarded port, so a stopped companion may
    // show only here, as a connection that closes before a whole header came.
    if (send(pc.get(), request.data(), request.size(), MSG_NOSIGNAL) != 15 ||
        recv(pc.get(), head, sizeof(head), MSG_WAITALL) != sizeof(head)) {
        return std::nullopt;
    }
    // A reply whose length field says 40 has a body of 25 bytes.
    std::string body(DecodeFrameHeader(std::string_view(head, sizeof(head))).length - 15, '\0');
    if (recv(pc.get(), body.data(), body.size(), MSG_WAITALL) !=
        static_cast<ssize_t>(body.size())) {
        return std::nullopt;
    }
    std::string text;
    WireReader(body).Text(text);
    return text;
}

// The companion's answer to its firmware update request for the package at `phonePath`.
std::optional<std::string> AskFirmwareUpdate(std::uint16_t port, const std::string& phonePath) {
    platform::UniqueFd pc(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval limit{30, 0};
    setsockopt(pc.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    if (connect(pc.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        return std::nullopt;
    }
    const std::string body = WireWriter().Text(phonePath).Take();
    // 39 is the operation that SimulatedDevice registers for firmware updates. The length again
    // includes the header: a body of 30 bytes makes it 45.
    const std::string request =
        EncodeFrameHeader({module_system, 39, static_cast<std::uint32_t>(15 + body.size()), 1, 0}) +
        body;
    char head[kFrameHeaderSize];
    if (send(pc.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size()) ||
        recv(pc.get(), head, sizeof(head), MSG_WAITALL) != sizeof(head)) {
        return std::nullopt;
    }
    std::string reply(DecodeFrameHeader(std::string_view(head, sizeof(head))).length - 15, '\0');
    // MSG_WAITALL gathers a body that arrives in pieces; a smaller count means that the connection
    // closed or the time ran out.
    if (recv(pc.get(), reply.data(), reply.size(), MSG_WAITALL) !=
        static_cast<ssize_t>(reply.size())) {
        return std::nullopt;
    }
    std::string text;
    WireReader(reply).Text(text);
    return text;
}

// Gives each test its own folder tree, adb server and local port. The devices are locals of the
// tests, so they are stopped and gone before the fixture's server is.
class SimulatedDeviceTest : public test::TempFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start()) << server_.Error();
        // Only looked up here; the adb server binds it when a test sets up the forward.
        channelPort_ = static_cast<std::uint16_t>(test::FreeTcpPort());
    }

    // Nothing as the version makes a phone without the companion. The companion's port stays 0, so
    // it takes any free one, and tests reach it through the phone's port 8961.
    std::unique_ptr<SimulatedDevice> MakeDevice(std::optional<std::string> companionVersion) {
        SimulatedDeviceOptions options;
        options.fileRoot = folders_.root() + "/phone";
        std::filesystem::create_directories(options.fileRoot);
        options.companionAddress = kCompanionAddress;
        options.companionVersion = std::move(companionVersion);
        // Held by pointer because a SimulatedDevice can't be copied or moved.
        return std::make_unique<SimulatedDevice>(options);
    }

    // "adb -L ... -s SERIAL args..."; its standard output.
    std::string Adb(const std::string& serial, std::vector<std::string> args) {
        // The serial option belongs to adb itself and has to come before the command.
        args.insert(args.begin(), {"-s", serial});
        return server_.RunClient(std::move(args)).output;
    }

    // The companion's version as the PC reads it through a forward of its port.
    std::optional<std::string> CompanionVersion(const std::string& serial) {
        // Repeating the forward of the same local port just rebinds it, so a test can ask both
        // before and after the companion starts.
        Adb(serial, {"forward", "tcp:" + std::to_string(channelPort_), "tcp:8961"});
        return AskFirstText(channelPort_, module_agent, 1);
    }

    test::AdbServer server_;
    std::uint16_t channelPort_ = 0;
};

TEST_F(SimulatedDeviceTest, BroadcastsStartAndStopTheInstalledCompanion) {
    auto device = MakeDevice("1.0.0");
    ASSERT_TRUE(device->AttachTo(server_.Endpoint()));
    const std::string serial = device->Serial();
    EXPECT_FALSE(device->CompanionServerRunning());
    // The forward exists, but nothing stands behind port 8961 of the phone yet.
    EXPECT_EQ(CompanionVersion(serial), std::nullopt);

    // This broadcast carries a flags argument and the stop broadcast doesn't; both must be
    // understood. The state is checked without waiting, so the switch has to be done when the
    // command returns.
    Adb(serial, {"shell", "am", "broadcast", "-a", kStartIntent, "-f", "0x00000020"});
    EXPECT_TRUE(device->CompanionServerRunning());
    EXPECT_EQ(CompanionVersion(serial), "1.0.0");

    Adb(serial, {"shell", "am", "broadcast", "-a", kStopIntent});
    EXPECT_FALSE(device->CompanionServerRunning());
    EXPECT_EQ(device->Broadcasts(), (std::vector<std::string>{kStartIntent, kStopIntent}));
}

TEST_F(SimulatedDeviceTest, InstallingTheCompanionPackageChangesTheVersionItReports) {
    auto device = MakeDevice(std::nullopt);
    ASSERT_TRUE(device->AttachTo(server_.Endpoint()));
    const std::string serial = device->Serial();
    Adb(serial, {"shell", "am", "broadcast", "-a", kStartIntent});
    EXPECT_FALSE(device->CompanionServerRunning());  // nothing installed to start

    // A file that is no archive must be refused and must leave the phone without a companion.
    const std::string notApk = folders_.WriteFile("local/broken.apk", "not a zip");
    Adb(serial, {"push", notApk, "/data/local/tmp/broken.apk"});
    EXPECT_NE(Adb(serial, {"shell", "pm", "install", "/data/local/tmp/broken.apk"})
                  .find("Failure [INSTALL_FAILED_INVALID_APK]"),
              std::string::npos);
    EXPECT_FALSE(device->CompanionInstalled());

    apsis::TestApk apk;
    apk.packageName = apsis::kCompanionPackage;
    // This name has to pass from the package file through Inspect into the store before the
    // companion can report it.
    apk.versionName = "3.0-test";
    const std::string companion = folders_.root() + "/local/companion.apk";
    ASSERT_TRUE(apsis::WriteTestApk(companion, apk));
    Adb(serial, {"push", companion, "/data/local/tmp/companion.apk"});
    // "-r" must also work for a package that isn't installed yet.
    EXPECT_NE(Adb(serial, {"shell", "pm", "install", "-r", "/data/local/tmp/companion.apk"})
                  .find("Success"),
              std::string::npos);
    EXPECT_TRUE(device->CompanionInstalled());
    // Installing doesn't start the server, and the earlier intent was refused rather than kept for
    // later, so the start is sent again.
    Adb(serial, {"shell", "am", "broadcast", "-a", kStartIntent});
    EXPECT_EQ(CompanionVersion(serial), "3.0-test");

    const std::vector<InstallRecord> installs = device->Installs();
    // The refused file counts as well; its package name is empty because that is filled in only
    // after the file could be read.
    ASSERT_EQ(installs.size(), 2u);
    EXPECT_EQ(installs[0].packageName, "");
    EXPECT_EQ(installs[1].phonePath, "/data/local/tmp/companion.apk");
    EXPECT_EQ(installs[1].packageName, apsis::kCompanionPackage);
    EXPECT_EQ(installs[1].versionName, "3.0-test");
}

TEST_F(SimulatedDeviceTest, AFirmwareUpdateRestartsThePhoneWithTheArchivesVersion) {
    auto device = MakeDevice("1.0.0");
    // With the 300 ms before it goes down, the phone is away from about 0.3 s to 1.8 s after the
    // answer, long enough for polls 20 ms apart to notice.
    device->SetRestartTime(std::chrono::milliseconds(1500));
    ASSERT_TRUE(device->AttachTo(server_.Endpoint()));
    const std::string serial = device->Serial();
    Adb(serial, {"shell", "am", "broadcast", "-a", kStartIntent});
    Adb(serial, {"forward", "tcp:" + std::to_string(channelPort_), "tcp:8961"});
    // This host folder is "/mnt/sdcard" on the phone, so the archive is placed without a push.
    const std::string sdcard = folders_.root() + "/phone/mnt/sdcard";
    std::filesystem::create_directories(sdcard);
    ASSERT_TRUE(apsis::WriteZip(sdcard + "/other.zip", {{"META-INF/com/android/metadata",
                                                         "post-build=Z1_V9.0.0_20200101\n"}}));

    // The first request names a file that isn't there, the second a good archive under the wrong
    // name. After the rename the same archive is accepted, so the name alone made the difference.
    EXPECT_EQ(AskFirmwareUpdate(channelPort_, "/mnt/sdcard/update.zip"), "FAIL");
    EXPECT_EQ(AskFirmwareUpdate(channelPort_, "/mnt/sdcard/other.zip"), "FAIL");
    std::filesystem::rename(sdcard + "/other.zip", sdcard + "/update.zip");
    EXPECT_EQ(AskFirmwareUpdate(channelPort_, "/mnt/sdcard/update.zip"), "OKAY");
    EXPECT_TRUE(device->Restarting());

    const auto listed = [&] {
        return server_.Query("host:devices").value_or("").find(serial) != std::string::npos;
    };
    bool left = false;
    // Polls for at least 2 seconds, which covers the time the phone is expected to be away.
    for (int i = 0; i < 100 && !left; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = !listed();
    }
    EXPECT_TRUE(left) << "the phone leaves the server while it restarts";
    // At least 6 more seconds for the phone to return; the loop ends as soon as the restart is
    // over.
    for (int i = 0; i < 300 && device->Restarting(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(device->Restarting());
    EXPECT_TRUE(listed()) << "and comes back under the same serial";
    // The restart thread writes the version under this lock, so it is read under it too.
    const auto lock = device->Companion().Store().Lock();
    EXPECT_EQ(device->Companion().Store().device.firmwareVersion, "Z1_V9.0.0_20200101");
}

TEST_F(SimulatedDeviceTest, TheProgramAttachesItselfToAnAdbServer) {
    const char* bin = std::getenv("VEXA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string output = folders_.root() + "/phonesim.out";
    platform::Process program;
    platform::ProcessOptions options;
    // The shell receives the program as $0, the server as $1 and the output file as $2. exec puts
    // the program in the shell's place, so the signal and the exit code below are the program's
    // own.
    ASSERT_TRUE(program.Start(
        {"/bin/sh", "-c", "exec \"$0\" --address 127.0.0.87 --adb-server \"$1\" > \"$2\"",
         std::string(bin) + "/phonesim", server_.Endpoint().Spec(), output},
        options));
    // Ends the program also when the test fails half-way.
    struct Ender {
        platform::Process& program;
        ~Ender() {
            if (!program.HasEnded()) {
                program.Kill();
                program.Wait();
            }
        }
    } ender{program};
    std::string announced;
    // Waits for the newline, so that a half-written line isn't parsed.
    test::WaitUntil([&] {
        announced = test::TempFolders::ReadFile(output);
        return announced.find('\n') != std::string::npos;
    });
    char serial[64] = {};
    // "%*s" skips the server's address without counting, so one match is the serial. 63 characters
    // and the closing zero fill the buffer of 64.
    ASSERT_EQ(std::sscanf(announced.c_str(), "phonesim: attached to the adb server at %*s as %63s",
                          serial),
              1)
        << announced;
    const std::optional<std::string> devices = server_.Query("host:devices");
    ASSERT_TRUE(devices.has_value());
    // The state after the tab must be "device"; a phone that is listed but offline would not
    // match.
    EXPECT_NE(devices->find(std::string(serial) + "\tdevice"), std::string::npos) << *devices;

    Adb(serial, {"shell", "am", "broadcast", "-a", kStartIntent});
    EXPECT_EQ(CompanionVersion(serial), apsis::kCompanionVersionName);

    // The program has to end by itself with code 0 when told to stop.
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.Wait(60000));
    EXPECT_EQ(program.ExitCode(), 0);
}

TEST_F(SimulatedDeviceTest, TheProgramWaitsForAServerThatDoesNotAnswerYet) {
    const char* bin = std::getenv("VEXA_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    server_.Stop();  // as while its owner restarts it
    platform::Process program;
    platform::ProcessOptions quiet;
    quiet.output = platform::ProcessOptions::Output::Discard;
    ASSERT_TRUE(program.Start({std::string(bin) + "/phonesim", "--address", "127.0.0.87",
                               "--adb-server", server_.Endpoint().Spec()},
                              quiet));
    // Runs on every way out of the test, so a failed assertion doesn't leave the program running.
    struct Ender {
        platform::Process& program;
        ~Ender() {
            program.Signal(SIGTERM);
            program.Wait();
        }
    } ender{program};
    // Time enough for a program that gives up on the first refused connection to have ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_FALSE(program.HasEnded());

    ASSERT_TRUE(server_.StartAgain()) << server_.Error();
    EXPECT_TRUE(test::WaitUntil([&] {
        // The output is discarded, so the serial is unknown here; any online device will do, since
        // this test attaches only one.
        const std::optional<std::string> devices = server_.Query("host:devices");
        return devices && devices->find("\tdevice") != std::string::npos;
    }));
}

}  // namespace
}  // namespace vexa::phonesim
