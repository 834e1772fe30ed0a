// Wi-Fi discovery against the simulated phone's discovery face: unicast on a loopback
// address of its own, and a real broadcast between two network namespaces joined by a
// veth pair.
#include "korlib/connect/wifi_discovery.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "korlib/connect/bridge_impl.h"
#include "phonesim/discovery_face.h"
#include "phonesim/wire_codec.h"
#include "platform/base/process.h"
#include "platform/base/unique_fd.h"
#include "testsupport/open_wifi_session.h"
#include "testsupport/temp_folders.h"
#include "testsupport/wait_until.h"

namespace {

using namespace std::chrono_literals;
using vexa::phonesim::DiscoveryFace;
using vexa::phonesim::DiscoveryFaults;
using vexa::phonesim::DiscoveryIdentity;

constexpr const char* kPhoneAddress = "127.0.0.71";

class WifiDiscoveryTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(face_.Start(kPhoneAddress, 0));
        PointSettingsAt(kPhoneAddress, face_.Port());
    }

    // Discovery goes to address:port; the bridge program is missing, so that a manager
    // made here leaves every bridge server alone.
    void PointSettingsAt(const std::string& address, std::uint16_t port) const {
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nProgram=no-such-folder/adb\n[discovery]\nAddress=" + address +
                               "\nPort=" + std::to_string(port) + "\n");
    }

    DiscoveryFace face_;
};

// The phones that answered a broadcast for `code`, asked again while none did: a search
// waits 100 ms for answers, which a loaded machine can overrun.
int BroadcastUntilAnswered(WifiAnswer* answer, const wchar_t* code) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    int found = 0;
    while ((found = SendWifiBroadcast(answer, code)) == 0 &&
           std::chrono::steady_clock::now() < end) {
    }
    return found;
}

// The codes the phone has received, once it has received any: on a loaded machine its
// receiving thread can come to a request after the search has given up waiting.
std::vector<std::string> ReceivedCodesOnceAny(const DiscoveryFace& face) {
    vexa::test::WaitUntil([&face] { return !face.ReceivedCodes().empty(); });
    return face.ReceivedCodes();
}

TEST_F(WifiDiscoveryTest, FindsThePhoneThatShowsTheCode) {
    DiscoveryIdentity identity;
    identity.model = "\u5C0F\u7C73 Z3";
    identity.code = "2468";
    face_.SetIdentity(identity);

    WifiAnswer answer{};
    ASSERT_EQ(BroadcastUntilAnswered(&answer, L"2468"), 1);
    EXPECT_STREQ(answer.model, L"\u5C0F\u7C73 Z3");
    EXPECT_STREQ(answer.secondText, L"vexa");
    EXPECT_STREQ(answer.code, L"2468");
    EXPECT_STREQ(answer.phoneAddress, kPhoneAddress);
    const std::vector<std::string> codes = face_.ReceivedCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes, std::vector<std::string>(codes.size(), "2468"));

    identity.model = std::string(70, 'M');
    face_.SetIdentity(identity);
    ASSERT_EQ(BroadcastUntilAnswered(&answer, L"2468"), 1);
    EXPECT_EQ(std::wstring(answer.model), std::wstring(63, L'M'));
}

TEST_F(WifiDiscoveryTest, RequestIsAHeaderOfFifteenAndTheCode) {
    // A plain socket in the phone's place records the request.
    vexa::platform::UniqueFd phone(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.72", &address.sin_addr);
    socklen_t size = sizeof(address);
    ASSERT_EQ(bind(phone.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(getsockname(phone.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    PointSettingsAt("127.0.0.72", ntohs(address.sin_port));

    WifiAnswer answer{};
    EXPECT_EQ(SendWifiBroadcast(&answer, L"1234"), 0);  // nobody answers
    std::string request(64, '\0');
    const ssize_t received = recv(phone.get(), request.data(), request.size(), MSG_DONTWAIT);
    ASSERT_EQ(received, 23);
    request.resize(23);
    const vexa::phonesim::FrameHeader header = vexa::phonesim::DecodeFrameHeader(request);
    EXPECT_EQ(header.module, 52);
    EXPECT_EQ(header.operation, 33);
    EXPECT_EQ(header.length, 15u);
    EXPECT_EQ(header.status, 1);
    EXPECT_EQ(header.count, 0u);
    vexa::phonesim::WireReader body(std::string_view(request).substr(15));
    std::string code;
    EXPECT_TRUE(body.Text(code) && body.AtEnd());
    EXPECT_EQ(code, "1234");
}

TEST_F(WifiDiscoveryTest, AnswersThatDoNotFitAreNotTaken) {
    const struct {
        const char* what;
        DiscoveryFaults faults;
        const wchar_t* code;
    } cases[] = {
        {"silent phone", {true, false, 0}, L"1234"},
        {"another code", {}, L"9999"},
        {"length one more than the datagram", {false, false, 1}, L"1234"},
        {"length one less than the datagram", {false, false, -1}, L"1234"},
    };
    for (const auto& c : cases) {
        face_.SetFaults(c.faults);
        WifiAnswer answer{};
        EXPECT_EQ(SendWifiBroadcast(&answer, c.code), 0) << c.what;
        EXPECT_STREQ(answer.phoneAddress, "") << c.what;
    }
}

TEST_F(WifiDiscoveryTest, ManagerRefusesAnotherCodeAndUnservedModels) {
    TBridgeImpl bridge;
    DiscoveryFaults faults;
    faults.answerEveryCode = true;
    face_.SetFaults(faults);

    int error = -1;
    EXPECT_EQ(bridge.OpenWifiSession(L"1235", &error), nullptr);  // the phone shows 1234
    EXPECT_EQ(error, -1);
    EXPECT_EQ(ReceivedCodesOnceAny(face_), std::vector<std::string>{"1235"});

    for (const char* model : {"K512", "R286"}) {
        DiscoveryIdentity identity;
        identity.model = model;
        face_.SetIdentity(identity);
        EXPECT_EQ(vexa::test::OpenWifiSessionWithin(&bridge, L"1234", &error), nullptr) << model;
        EXPECT_EQ(error, kWifiModelRefused) << model;
    }
    EXPECT_EQ(bridge.GetSession(), nullptr);
}

// --- a real broadcast, between network namespaces ---

// Set in the copy of this test that runs inside a user and network namespace of its own.
constexpr const char* kInsideVariable = "KORLIB_TEST_IN_NAMESPACE";

bool Run(const std::vector<std::string>& arguments) {
    const vexa::platform::RunResult result = vexa::platform::RunAndCapture(arguments, 60000);
    if (!result.Succeeded()) {
        ADD_FAILURE() << arguments[0] << " " << arguments[1] << ": " << result.errorOutput
                      << result.startError;
    }
    return result.Succeeded();
}

// Inside: the phone runs as the phonesim program in a network namespace of its own,
// reached from here through the veth pair v0 - v1. Before v0 comes w0, whose far end is
// down: the request sent there finds no phone.
void BroadcastFindsThePhoneBehindTheSecondAdapter() {
    const char* binFolder = std::getenv("VEXA_BIN_DIR");
    ASSERT_NE(binFolder, nullptr);
    vexa::test::TempFolders folders;  // no settings file: the default broadcast and port

    vexa::platform::Process phone;
    vexa::platform::ProcessOptions options;
    options.output = vexa::platform::ProcessOptions::Output::Capture;
    ASSERT_TRUE(
        phone.Start({"unshare", "-n", std::string(binFolder) + "/phonesim", "--address", "0.0.0.0",
                     "--port", "0", "--discovery-port", "12550", "--code", "2468"},
                    options))
        << phone.StartError();
    for (int i = 0; i < 250 && phone.Output().find("discovery on") == std::string::npos; ++i) {
        ASSERT_FALSE(phone.Wait(20)) << phone.ErrorOutput();
    }
    ASSERT_NE(phone.Output().find("discovery on 0.0.0.0:12550"), std::string::npos);
    const std::string pid = std::to_string(phone.Pid());

    ASSERT_TRUE(Run({"ip", "link", "add", "w0", "type", "veth", "peer", "name", "w1"}));
    ASSERT_TRUE(Run({"ip", "addr", "add", "10.202.0.1/24", "dev", "w0"}));
    ASSERT_TRUE(Run({"ip", "link", "set", "w0", "up"}));
    ASSERT_TRUE(
        Run({"ip", "link", "add", "v0", "type", "veth", "peer", "name", "v1", "netns", pid}));
    ASSERT_TRUE(Run({"ip", "addr", "add", "10.201.0.1/24", "dev", "v0"}));
    ASSERT_TRUE(Run({"ip", "link", "set", "v0", "up"}));
    ASSERT_TRUE(
        Run({"nsenter", "-t", pid, "-n", "ip", "addr", "add", "10.201.0.2/24", "dev", "v1"}));
    ASSERT_TRUE(Run({"nsenter", "-t", pid, "-n", "ip", "link", "set", "v1", "up"}));

    WifiAnswer answer{};
    EXPECT_EQ(BroadcastUntilAnswered(&answer, L"2468"), 1);
    EXPECT_STREQ(answer.phoneAddress, "10.201.0.2");
    EXPECT_STREQ(answer.code, L"2468");
    EXPECT_STREQ(answer.model, L"Z1");
    EXPECT_EQ(SendWifiBroadcast(&answer, L"1357"), 0);

    phone.Signal(SIGTERM);
    EXPECT_TRUE(phone.Wait(60000));
}

TEST(WifiBroadcast, FindsThePhoneBehindTheSecondAdapter) {
    if (std::getenv(kInsideVariable) != nullptr) {
        BroadcastFindsThePhoneBehindTheSecondAdapter();
        return;
    }
    // The broadcast never leaves the namespaces made for it.
    if (!vexa::platform::RunAndCapture({"unshare", "-rn", "true"}, 60000).Succeeded()) {
        GTEST_SKIP() << "network namespaces are not allowed here";
    }
    for (const char* tool : {"ip", "nsenter"}) {
        if (!vexa::platform::RunAndCapture({tool, "-V"}, 60000).started) {
            GTEST_SKIP() << tool << " is missing";
        }
    }
    vexa::platform::ProcessOptions options;
    options.environment = {{kInsideVariable, "1"}};
    const vexa::platform::RunResult inside = vexa::platform::RunAndCapture(
        {"unshare", "-rn", std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=WifiBroadcast.*"},
        30000, options);
    EXPECT_TRUE(inside.Succeeded()) << inside.output << inside.errorOutput;
}

}  // namespace
