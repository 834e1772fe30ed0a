// The Renovix program as the main program starts it: through a proxy whose credentials come on
// standard input, updating a temporary install folder and starting the main program again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/base/process.h"
#include "servicesim/signing_key.h"
#include "testsupport/service_simulator_fixture.h"
#include "testsupport/wait_until.h"

namespace vexa::renovix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RenovixProgramTest : public test::ServiceSimulatorTest {};

TEST_F(RenovixProgramTest, UpdatesThroughTheProxyWithCredentialsFromStandardInput) {
    ASSERT_TRUE(services_.Key());
    WriteSettings("UpdatePublicKey=" + servicesim::ToHex(services_.Key()->publicKey.data(), 32) +
                  "\n");
    const std::string install = folders_.root() + "/install folder";
    folders_.WriteFile("install folder/VexaPhoneZunari",
                       "#!/bin/sh\necho restarted > \"$(dirname \"$0\")/restarted.txt\"\n");
    fs::permissions(install + "/VexaPhoneZunari", fs::perms::owner_all);
    folders_.WriteFile("install folder/readme.txt", "old readme");

    const std::string program = std::string(std::getenv("VEXA_BIN_DIR")) + "/Renovix";
    const std::string proxy = "127.0.0.1:" + std::to_string(services_.Port());
    const platform::RunResult run = platform::RunAndCapture(
        {"/bin/sh", "-c", "printf 'user:secret\\n' | \"$0\" \"$@\"", program, "-lang",
         "RenovixCn.dll", "-app", "VexaPhoneZunari", "-ver", "1.0.1.0", "-url",
         services_.BaseAddress() + servicesim::kUpdateManifestPath, "-d", install, "-x", proxy,
         "-U", "-"},
        60000);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_EQ(test::TempFolders::ReadFile(install + "/readme.txt"), "VexaPhoneZunari 1.0.2.0\n");
    EXPECT_EQ(test::TempFolders::ReadFile(install + "/update_backup/v1.0.1.0/readme.txt"),
              "old readme");
    EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(install + "/restarted.txt"); }));

    const auto requests = services_.Log().All();
    ASSERT_GE(requests.size(), 3u);  // manifest, package, signature
    for (const servicesim::ServiceRequest& request : requests) {
        EXPECT_TRUE(request.viaProxy) << request.path;
        EXPECT_EQ(request.Header("proxy-authorization"), "Basic dXNlcjpzZWNyZXQ=") << request.path;
    }
    const std::string log =
        test::TempFolders::ReadFile(folders_.programFolder() + "/log/Renovix.log");
    EXPECT_NE(log.find("update to version 1.0.2.0 complete."), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos);
}

}  // namespace
}  // namespace vexa::renovix
