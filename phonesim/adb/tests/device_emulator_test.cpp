#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "phonesim/adb/adb_device.h"
#include "phonesim/adb/simulated_phone.h"
#include "phonesim/adb/tests/adb_tool.h"
#include "phonesim/adb/tests/host_client.h"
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

    PrivateAdbServer server(/*scanEmulatorPorts=*/true);
    ASSERT_TRUE(server.started()) << server.Log();
    EXPECT_TRUE(server.WaitForState("emulator-5554", "device")) << server.Log();
    EXPECT_EQ(ShellOutput(server.port(), "emulator-5554", "getprop ro.product.brand"), "vexa\r\n");
}

TEST(DeviceEmulatorTest, ServerFindsThePhoneOnTheEmulatorPort) {
    if (std::getenv(kInsideVariable) != nullptr) {
        FindThePhoneOnTheEmulatorPort();
        return;
    }
    // Port 5555 and the server's scan stay private to a network namespace, so that no
    // other test's server attaches this phone and this server no other test's phone.
    if (RunProgram({"unshare", "-rn", "true"}, {}, std::chrono::seconds(5)).exitCode != 0) {
        GTEST_SKIP() << "network namespaces are not allowed here";
    }
    const ProgramResult inside =
        RunProgram({"unshare", "-rn", std::filesystem::read_symlink("/proc/self/exe").string(),
                    "--gtest_filter=DeviceEmulatorTest.*"},
                   {std::string(kInsideVariable) + "=1"}, std::chrono::seconds(30));
    EXPECT_EQ(inside.exitCode, 0) << inside.out << inside.err;
}

}  // namespace
}  // namespace vexa::phonesim::adb::test
