// USB sessions through Debian's adb server with a whole simulated phone attached: the
// open sequence with its companion check and install, the push connection, the install
// hand-off, and closing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/other_system.h"
#include "korlib/connect/session_impl.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "korlib/connect/tests/session_test_support.h"
#include "outside/apsis/tools/companion_apk.h"
#include "outside/apsis/tools/test_apk.h"
#include "phonesim/device/simulated_device.h"
#include "phonesim/modules/call_log_section.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "testsupport/free_port.h"

namespace korlib_test {
namespace {

using namespace std::chrono_literals;
using vexa::phonesim::InstallRecord;
using vexa::phonesim::Request;
using vexa::phonesim::ShortMessagePush;
using vexa::phonesim::SimulatedDevice;
using vexa::phonesim::SimulatedDeviceOptions;
using vexa::platform::UniqueFd;

constexpr const char* kCompanionAddress = "127.0.0.84";
constexpr const char* kStart = "android.intent.action.START_VEXA_SOCKET_SERVER";
constexpr const char* kStop = "android.intent.action.STOP_VEXA_SOCKET_SERVER";
constexpr const char* kStopFtp = "android.intent.action.STOP_VEXA_FTP_SERVER";
constexpr const char* kStagedApk = "/data/local/tmp/vexaasst_temp.apk";

// What OnApk returns; the hand-off sends it back as a digit, so 4 here reads as "4" in HandOver.
int ApkHandlerResult = 0;
std::vector<std::wstring> handedApks;
int OnApk(const wchar_t* path) {
    handedApks.emplace_back(path);
    return ApkHandlerResult;
}

// An invalid descriptor means that the connection was not accepted, which the tests also use to
// show that the hand-off port is closed.
UniqueFd ConnectToLoopback(std::uint16_t port) {
    UniqueFd client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return {};
    }
    // A server that accepts but does not answer makes recv fail after 30 seconds instead of
    // hanging the test run.
    const timeval limit{30, 0};
    setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    return client;
}

// The answer digit of a hand-off of the path; "" when there was none.
std::string HandOver(std::uint16_t port, const std::string& path) {
    // The path goes out without a terminator and the answer is a single byte. A refused
    // connection, one closed without an answer and a timeout all end as "".
    UniqueFd client = ConnectToLoopback(port);
    char digit = 0;
    if (!client.valid() || send(client.get(), path.data(), path.size(), 0) < 0 ||
        recv(client.get(), &digit, 1, 0) != 1) {
        return "";
    }
    return std::string(1, digit);
}

class UsbSessionTest : public BridgeTest {
  protected:
    // The hand-off port is picked and written to the settings before a test opens a session, so
    // that test and session agree on it. The globals are cleared here because they outlast a
    // single test.
    void SetUp() override {
        BridgeTest::SetUp();
        ClearPushCalls();
        handedApks.clear();
        ApkHandlerResult = 0;
        handOffPort_ = static_cast<std::uint16_t>(vexa::test::FreeTcpPort());
        WriteLinkSettings("[handoff]\nPort=" + std::to_string(handOffPort_) + "\n");
        // A fatal assertion inside a helper returns from the helper alone; this wrapper ends SetUp
        // too, so no test runs without the companion packages.
        ASSERT_NO_FATAL_FAILURE(CopyCompanionPackages());
    }
    void TearDown() override {
        // The session goes first, then the library's global state, and the phone last, so that
        // whatever the session does while closing still finds the phone attached.
        session_.reset();
        korCleanup();
        device_.reset();
    }

    // A phone with the companion of that version installed (none: not installed),
    // attached to the bridge server.
    SimulatedDevice& AddDevice(std::optional<std::string> companionVersion) {
        SimulatedDeviceOptions options;
        // The phone's file system is a folder of the test's, so /sdcard/a on the phone is
        // <root>/phone/sdcard/a here. PhoneFile does the same mapping, and tests can plant or
        // check files directly.
        options.fileRoot = folders_.root() + "/phone";
        std::filesystem::create_directories(options.fileRoot);
        options.companionAddress = kCompanionAddress;
        options.companionVersion = std::move(companionVersion);
        device_ = std::make_unique<SimulatedDevice>(options);
        // This function returns a value, so it cannot use a fatal assertion: a failed attach is
        // reported and the test goes on.
        EXPECT_TRUE(device_->AttachTo(server_.Endpoint()));
        return *device_;
    }
    std::wstring Serial() const { return vexa::text::Utf8ToWide(device_->Serial()); }
    std::string PhoneFile(const std::string& phonePath) const {
        return folders_.root() + "/phone" + phonePath;
    }

    // The requests the companion received, as (module, operation).
    std::vector<std::pair<int, int>> CompanionAsked() {
        // Copies the log as it stands now, so a later request shows up only in a new call.
        std::vector<std::pair<int, int>> asked;
        for (const Request& request : device_->Companion().Requests().All()) {
            asked.emplace_back(request.header.module, request.header.operation);
        }
        return asked;
    }
    bool CompanionAskedFor(int module, int operation) {
        const auto asked = CompanionAsked();
        return std::find(asked.begin(), asked.end(), std::make_pair(module, operation)) !=
               asked.end();
    }

    // Runs the USB open sequence on a session of its own.
    bool OpenSession(int* error = nullptr) {
        // The assignment destroys an earlier session before OpenUsb runs, so a second call in one
        // test does not compete with the first session for the hand-off port.
        session_ = TSessionImpl::ForUsb(Serial());
        return session_->OpenUsb(error);
    }

    std::uint16_t handOffPort_ = 0;
    std::unique_ptr<SimulatedDevice> device_;
    std::unique_ptr<TSessionImpl> session_;
};

// Follows one session through the manager. The phone starts with a version that differs from the
// packaged one, so the open has to replace the companion; the later steps then run against the
// replacement.
TEST_F(UsbSessionTest, EndToEndFromTheListingToTheClose) {
    FakeMessageSystemScope messages;
    vexa::IConnectionManager* bridge = korInitialize();
    ASSERT_NE(bridge, nullptr);
    SimulatedDevice& device = AddDevice("1.0.0");  // an older companion than the program's

    vexa::DeviceRecord records[vexa::kMaxDeviceRecords];
    int count = 0;
    ASSERT_TRUE(bridge->GetDeviceList(records, &count));
    ASSERT_EQ(count, 1);
    ASSERT_EQ(std::wstring(records[0].serial), Serial());

    int error = -1;
    vexa::TSession* session = bridge->OpenSession(records[0].serial, &error);
    ASSERT_NE(session, nullptr);
    // An open in which no step failed leaves the caller's value alone. It is not set to zero, so
    // the starting -1 has to survive.
    EXPECT_EQ(error, -1);
    EXPECT_EQ(bridge->GetSession(), session);
    EXPECT_TRUE(session->IsConnected());
    EXPECT_FALSE(session->IsWifi());
    EXPECT_EQ(std::wstring(session->GetSerialNo()), Serial());

    // The forward (to a socket file of the runtime folder), the start broadcasts, the
    // version request and the replacement.
    const std::optional<std::string> forwards = server_.Query("host:list-forward");
    ASSERT_TRUE(forwards.has_value());
    EXPECT_NE(forwards->find(device.Serial() + " localfilesystem:" + folders_.runtimeFolder() +
                             "/VexaPhoneZunari/phone-"),
              std::string::npos)
        << *forwards;
    // Two starts are expected whether or not the companion is replaced; a phone with a current
    // companion sees the same pair.
    EXPECT_EQ(device.Broadcasts(), (std::vector<std::string>{kStart, kStart}));
    EXPECT_TRUE(CompanionAskedFor(54, 1));
    const std::vector<InstallRecord> installs = device.Installs();
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].phonePath, kStagedApk);
    EXPECT_EQ(installs[0].packageName, vexa::apsis::kCompanionPackage);
    EXPECT_EQ(installs[0].versionName, vexa::apsis::kCompanionVersionName);
    EXPECT_TRUE(S_ISREG(installs[0].fileMode));
    EXPECT_EQ(installs[0].fileMode & (S_IWGRP | S_IWOTH), 0u);     // no app may swap it
    EXPECT_FALSE(std::filesystem::exists(PhoneFile(kStagedApk)));  // removed after the install
    EXPECT_TRUE(device.CompanionInstalled());
    EXPECT_STREQ(session->GetDeviceInfoSystem()->GetDeviceType(), L"Z1");

    // A short message the phone pushes reaches the callback and the short-message system.
    session->SetPushCallback(vexa::kPushNewMessages, RecordPush);
    ShortMessagePush message;
    message.id = 4242;
    message.number = "95555";
    message.text = "hello";
    ASSERT_TRUE(device.Companion().PushShortMessage(message));
    // The push arrives on another thread, so the test waits for the recorded call. The callback's
    // data is the pointer the keeper returned, so the message is already stored once the call is
    // recorded, and the deque can be read without a lock.
    const std::vector<PushCall> calls = WaitForPushCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].event, 3);
    FakeMessageSystem* system = FakeMessageSystemScope::Of(session->GetShortMsgSystem());
    ASSERT_EQ(system->messages.size(), 1u);
    EXPECT_EQ(calls[0].data, &system->messages.front());
    EXPECT_EQ(system->messages.front().text, L"hello");

    // A package file handed over while the session is open.
    const std::string apk = folders_.WriteFile("downloads/game.apk", "PK");
    // With no handler set the answer is "0". The second hand-over reaches OnApk and brings back
    // its 4. The single entry in handedApks shows that the first one was not kept and delivered
    // later.
    EXPECT_EQ(HandOver(handOffPort_, apk), "0");
    session->SetApkFileHandler(OnApk);
    ApkHandlerResult = 4;
    EXPECT_EQ(HandOver(handOffPort_, apk), "4");
    EXPECT_EQ(handedApks, std::vector<std::wstring>{vexa::text::Utf8ToWide(apk)});

    // Close adds two broadcasts to the two starts, the FTP server's stop before the companion's,
    // and frees the hand-off port. The session object itself lives on until CloseSession, which is
    // why the total of 4 is checked again after that.
    session->Close();
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(device.Broadcasts(), (std::vector<std::string>{kStart, kStart, kStopFtp, kStop}));
    EXPECT_FALSE(device.CompanionServerRunning());
    EXPECT_FALSE(ConnectToLoopback(handOffPort_).valid());
    bridge->CloseSession();
    EXPECT_EQ(bridge->GetSession(), nullptr);
    EXPECT_EQ(device.Broadcasts().size(), 4u);  // destroying a closed session sends nothing
    EXPECT_EQ(messages.Destroyed(), 1);
}

void SaveBackupPiece(std::int64_t length, std::int64_t, const void* data, const wchar_t*,
                     void* user) {
    // The user pointer is the test's string. Appending joins the pieces in the order they come,
    // whatever their sizes, and the explicit length keeps zero bytes inside the data.
    static_cast<std::string*>(user)->append(static_cast<const char*>(data),
                                            static_cast<std::size_t>(length));
}

// Compares the phone's whole state before the backup with its state after the restore. The
// companion already has the packaged version, so no install is needed on the way.
TEST_F(UsbSessionTest, ThePhonesOwnBackupGoesThroughTheForwardAndComesBack) {
    vexa::IConnectionManager* bridge = korInitialize();
    ASSERT_NE(bridge, nullptr);
    SimulatedDevice& device = AddDevice(vexa::apsis::kCompanionVersionName);
    vexa::phonesim::PhoneStore& store = device.Companion().Store();
    store.UseSamplePhone(2);
    {
        // The inner block gives the store's lock back before the session starts sending requests
        // that the phone answers from this store.
        auto lock = store.Lock();
        store.Section<vexa::phonesim::CallLogSection>();
    }
    vexa::DeviceRecord records[vexa::kMaxDeviceRecords];
    int count = 0;
    ASSERT_TRUE(bridge->GetDeviceList(records, &count));
    ASSERT_EQ(count, 1);
    int error = -1;
    vexa::TSession* session = bridge->OpenSession(records[0].serial, &error);
    ASSERT_NE(session, nullptr);
    vexa::TOtherSystem* other = session->GetOtherSystem();
    ASSERT_NE(other, nullptr);

    const Json::Value before = store.Snapshot();
    std::string backup;
    ASSERT_TRUE(other->Backup(0, 0, &SaveBackupPiece, &backup));
    const std::string path = folders_.WriteFile("backups/phone.bkp", backup);
    {
        auto lock = store.Lock();
        // Emptying the call log gives Restore something to bring back. Without this step the
        // snapshots would be equal even if Restore did nothing.
        store.Section<vexa::phonesim::CallLogSection>().calls.clear();
    }
    ASSERT_TRUE(other->Restore(vexa::text::Utf8ToWide(path).c_str(), nullptr, nullptr));
    EXPECT_EQ(store.Snapshot(), before);
}

// The package says 2.2.0-Beta and the phone 2.2.0-BETA. An exact comparison would find them
// different and install, so the empty install list shows that case is ignored. The version request
// is checked as well, to prove that the companion was kept after a comparison and not because the
// check was skipped.
TEST_F(UsbSessionTest, ACurrentCompanionDifferingOnlyInCaseIsKept) {
    vexa::apsis::TestApk apk;
    apk.packageName = vexa::apsis::kCompanionPackage;
    apk.versionName = "2.2.0-Beta";
    // Overwrites the package that SetUp put there, so it has to happen before the session is
    // opened.
    ASSERT_TRUE(vexa::apsis::WriteTestApk(
        folders_.programFolder() + "/" + vexa::apsis::kCompanionSdkApkFile, apk));
    SimulatedDevice& device = AddDevice("2.2.0-BETA");
    ASSERT_TRUE(OpenSession());
    EXPECT_TRUE(device.Installs().empty());
    EXPECT_TRUE(device.CompanionInstalled());
    EXPECT_TRUE(CompanionAskedFor(54, 1));

    // Destroying an open session without Close stops no server on the phone.
    session_.reset();
    // Close would have added the two stop broadcasts here. The destructor leaves the phone's
    // servers running but still frees the hand-off port on this side.
    EXPECT_EQ(device.Broadcasts(), (std::vector<std::string>{kStart, kStart}));
    EXPECT_FALSE(ConnectToLoopback(handOffPort_).valid());
}

TEST_F(UsbSessionTest, APhoneWithoutCompanionGetsItWithoutAComparison) {
    SimulatedDevice& device = AddDevice(std::nullopt);
    ASSERT_TRUE(OpenSession());
    // A missing package is reason enough to install, with no version to compare; the open then
    // goes on to a connected session as usual.
    ASSERT_EQ(device.Installs().size(), 1u);
    EXPECT_TRUE(device.CompanionInstalled());
    EXPECT_FALSE(CompanionAskedFor(54, 1));  // its server was not up to be asked
    EXPECT_TRUE(session_->IsConnected());
}

// Both package files are in the program folder, so the version name tells which one was sent:
// "0.9-plain" is written to the plain file alone. The property has to be set before the open,
// which chooses the file by it.
TEST_F(UsbSessionTest, AnOlderVendorSdkGetsThePlainCompanionApk) {
    vexa::apsis::TestApk apk;
    apk.packageName = vexa::apsis::kCompanionPackage;
    apk.versionName = "0.9-plain";
    ASSERT_TRUE(vexa::apsis::WriteTestApk(
        folders_.programFolder() + "/" + vexa::apsis::kCompanionApkFile, apk));
    SimulatedDevice& device = AddDevice("1.0.0");
    device.Phone().SetProperty("ro.build.version.vexasdk", "1.5");
    ASSERT_TRUE(OpenSession());
    ASSERT_EQ(device.Installs().size(), 1u);
    EXPECT_EQ(device.Installs()[0].versionName, "0.9-plain");
}

TEST_F(UsbSessionTest, AFailedInstallReportsItsCode) {
    vexa::IConnectionManager* bridge = korInitialize();
    SimulatedDevice& device = AddDevice("1.0.0");
    int inspected = 0;
    // Stands in for the phone's package check and refuses every install with a storage error. It
    // counts in a local of this test, so no install may run after the test body has ended.
    device.Phone().SetPackageInspector([&](const vexa::phonesim::adb::InstallRequest&) {
        ++inspected;
        return vexa::phonesim::adb::InstallOutcome{"INSTALL_FAILED_INSUFFICIENT_STORAGE", ""};
    });
    int error = -1;
    EXPECT_EQ(bridge->OpenSession(Serial().c_str(), &error), nullptr);
    // The storage refusal reaches the caller as 5, together with a null session. The staged file
    // is removed after a failed install just as after a good one.
    EXPECT_EQ(error, 5);
    EXPECT_EQ(inspected, 1);  // no second attempt for this code
    EXPECT_FALSE(std::filesystem::exists(PhoneFile(kStagedApk)));
}

// The first push ends with code 20 because its folder cannot exist; the second goes to the SD card
// and the open succeeds. A caller therefore has to judge by the returned session: here it is valid
// although the error is 20.
TEST_F(UsbSessionTest, AFailedPushIsRetriedOnTheSdCard) {
    vexa::IConnectionManager* bridge = korInitialize();
    SimulatedDevice& device = AddDevice("1.0.0");
    // Nothing can be created below a file: the push to the phone's memory fails.
    folders_.WriteFile("phone/data/local/tmp", "not a folder");
    vexa::DeviceRecord records[vexa::kMaxDeviceRecords];
    int count = 0;
    ASSERT_TRUE(bridge->GetDeviceList(records, &count));
    ASSERT_EQ(count, 1);
    int error = -1;
    vexa::TSession* session = bridge->OpenSession(records[0].serial, &error);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(error, 20);  // the first attempt's code is handed on
    EXPECT_STREQ(session->GetTempApkPath(), L"/mnt/sdcard/tmp/vexaasst_temp.apk");
    // One install for two pushes: the failed push did not lead to an install attempt.
    ASSERT_EQ(device.Installs().size(), 1u);
    EXPECT_EQ(device.Installs()[0].phonePath, "/mnt/sdcard/tmp/vexaasst_temp.apk");
}

// Two failures that are told through korGetLastError and leave the error argument at -1. The first
// happens before anything is installed; the second comes when the companion is already running and
// has to be undone.
TEST_F(UsbSessionTest, OpeningFailsWithoutTheCompanionApkOrTheHandOffPort) {
    AddDevice("1.0.0");
    std::filesystem::remove(folders_.programFolder() + "/" + vexa::apsis::kCompanionSdkApkFile);
    // Clears a code left by earlier calls, so that the one read below comes from this open.
    korSetLastError(0);
    int error = -1;
    EXPECT_FALSE(OpenSession(&error));
    EXPECT_EQ(korGetLastError(), err_file_not_found);
    EXPECT_EQ(error, -1);
    EXPECT_TRUE(device_->Installs().empty());

    vexa::apsis::WriteCompanionApks(folders_.programFolder());
    // Binding is enough to occupy the port, even without listening. The holder lives to the end of
    // the test, so the port stays taken during the whole second open.
    UniqueFd holder(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(handOffPort_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_FALSE(OpenSession(&error));
    EXPECT_EQ(korGetLastError(), err_socket_create_failed);
    EXPECT_EQ(error, -1);
    // The companion's server was started before the hand-off port was tried, so the failed open
    // has to stop it again; otherwise it would be left running without a session.
    EXPECT_EQ(device_->Broadcasts().back(), kStop);
    EXPECT_FALSE(device_->CompanionServerRunning());
}

// The session is not opened: the property is read from the attached phone directly. One session
// sees all three values in turn, so the result must not be remembered. The comparison minds case,
// so "qcom" gives 0 but "QCOM" gives 3, like any other chip here.
TEST_F(UsbSessionTest, PlatformTypeFollowsTheHardwareProperty) {
    SimulatedDevice& device = AddDevice("1.0.0");
    auto session = TSessionImpl::ForUsb(Serial());
    for (const auto& [hardware, type] :
         std::vector<std::pair<std::string, int>>{{"qcom", 0}, {"QCOM", 3}, {"mt6589", 3}}) {
        device.Phone().SetProperty("ro.hardware", hardware);
        EXPECT_EQ(session->GetPlatformType(), type) << hardware;
    }
}

TEST_F(UsbSessionTest, RemoveDeviceFileRemovesThatFileAndNothingElse) {
    AddDevice("1.0.0");
    // The extra names are what a badly quoted remove command would hit, so their survival matters
    // as much as the removal of the named files.
    const std::vector<std::string> names = {"a b.apk", "a", "b.apk", "keep", "it's.apk"};
    for (const std::string& name : names) {
        folders_.WriteFile("phone/sdcard/" + name, "x");
    }
    auto session = TSessionImpl::ForUsb(Serial());
    // Split at the blank, this path would remove "a" and leave "a b.apk" in place.
    session->RemoveDeviceFile(Serial().c_str(), L"/sdcard/a b.apk");
    // If the shell saw the semicolon, a second command would remove "keep". Taken as one name, the
    // path matches no file.
    session->RemoveDeviceFile(Serial().c_str(), L"/sdcard/x; rm /sdcard/keep");
    // Double quotes would not be enough here: the shell still expands $( ) inside them, and
    // "b.apk" would be gone.
    session->RemoveDeviceFile(Serial().c_str(), L"/sdcard/$(rm /sdcard/b.apk)");
    // The apostrophe would end a single-quoted argument early, so it needs escaping of its own for
    // this file to be removed.
    session->RemoveDeviceFile(Serial().c_str(), L"/sdcard/it's.apk");
    for (const auto& [name, kept] :
         std::vector<std::pair<std::string, bool>>{{"a b.apk", false},
                                                   {"a", true},
                                                   {"b.apk", true},
                                                   {"keep", true},
                                                   {"it's.apk", false}}) {
        EXPECT_EQ(std::filesystem::exists(PhoneFile("/sdcard/" + name)), kept) << name;
    }
}

}  // namespace
}  // namespace korlib_test
