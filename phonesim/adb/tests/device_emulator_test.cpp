#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "phonesim/adb/adb_device.h"
#include "phonesim/adb/simulated_phone.h"
#include "phonesim/adb/tests/host_client.h"
#include "platform/base/process.h"
#include "testsupport/adb_server.h"
#include "testsupport/temp_folders.h"

namespace vexa::phonesim::adb::test {
namespace {

// Set in the copy of this test that runs in a network namespace of its own.
constexpr const char* kInsideVariable = "PHONESIM_ADB_TEST_IN_NAMESPACE";

bool BringLoopbackUp() {
    platform::UniqueFd fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(fd.get(), SIOCGIFFLAGS, &request) != 0) {
        return false;
    }
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    return ioctl(fd.get(), SIOCSIFFLAGS, &request) == 0;
}

// The phone listens on the first emulator port; a server that scans at start finds it.
void FindThePhoneOnTheEmulatorPort() {
    ASSERT_TRUE(BringLoopbackUp());
    vexa::test::TempFolders folders;
    std::filesystem::create_directories(folders.root() + "/phone");
    SimulatedPhone phone(folders.root() + "/phone");
    AdbDeviceOptions options;
    options.port = 5555;
    AdbDevice device(phone, options);
    ASSERT_TRUE(device.Start());

    vexa::test::AdbServer server(/*scanEmulatorPorts=*/true);
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_TRUE(vexa::test::WaitForAdbState(server.Endpoint(), "emulator-5554", "device"));
    EXPECT_EQ(ShellOutput(server.Endpoint(), "emulator-5554", "getprop ro.product.brand"),
              "vexa\r\n");
}

TEST(DeviceEmulatorTest, ServerFindsThePhoneOnTheEmulatorPort) {
    if (std::getenv(kInsideVariable) != nullptr) {
        FindThePhoneOnTheEmulatorPort();
        return;
    }
    // Port 5555 and the server's scan stay private to a network namespace, so that no
    // other test's server attaches this phone and this server no other test's phone.
    if (!platform::RunAndCapture({"unshare", "-rn", "true"}, 60000).Succeeded()) {
        GTEST_SKIP() << "network namespaces are not allowed here";
    }
    platform::ProcessOptions options;
    options.environment = {{kInsideVariable, "1"}};
    const platform::RunResult inside = platform::RunAndCapture(
        {"unshare", "-rn", std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=DeviceEmulatorTest.*"},
        30000, options);
    EXPECT_TRUE(inside.Succeeded()) << inside.output << inside.errorOutput;
}

}  // namespace
}  // namespace vexa::phonesim::adb::test
