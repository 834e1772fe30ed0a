// The device check against Debian's adb server with simulated phones attached, through the
// device library's connection manager.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/shell/device_check_thread.h"
#include "app/shell/tests/listed_serials.h"
#include "common/korlib.h"
#include "korlib/connect/tests/bridge_test_support.h"

namespace {

using namespace std::chrono_literals;

class DeviceCheckWithAdbTest : public korlib_test::BridgeTest {
  protected:
    void TearDown() override { korCleanup(); }
};

TEST_F(DeviceCheckWithAdbTest, KeepsTheMakersPhoneAndLeavesAnotherBrandAlone) {
    vexa::IConnectionManager* bridge = korInitialize();
    ASSERT_NE(bridge, nullptr);
    CDeviceCheckThread check(*bridge, 20ms, [] { return true; });
    // No phone on a PC that never saw one: the server is restarted once, and the phones
    // attach to the new one.
    EXPECT_FALSE(check.CheckOnce());

    korlib_test::BridgePhone& maker = AddPhone();
    korlib_test::BridgePhone& other = AddPhone(korlib_test::DeviceMode::Online, false);
    other.phone().SetProperty("ro.product.brand", "other");
    ASSERT_TRUE(other.Attach(server_.Endpoint()));

    EXPECT_TRUE(check.CheckOnce());
    EXPECT_EQ(ListedSerials(check), std::vector<std::wstring>{maker.wserial()});
    EXPECT_FALSE(check.CheckOnce()) << "nothing changed: nothing to tell, no brand read again";
    EXPECT_EQ(ListedSerials(check), std::vector<std::wstring>{maker.wserial()});
}

}  // namespace
