// The device watch against Debian's adb server with simulated phones, its USB side driven
// through a pipe in place of udev.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "korlib/connect/tests/bridge_test_support.h"
#include "notice/service/device_watch.h"

namespace {

using namespace std::chrono_literals;
using korlib_test::DeviceMode;

class DeviceWatchTest : public korlib_test::BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        ASSERT_EQ(::pipe2(usbPipe_, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(stopPipe_, O_CLOEXEC), 0);
    }
    void TearDown() override {
        Stop();
        ::close(usbPipe_[1]);
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
    }

    void StartWatch() {
        vexa::notice::BridgeEndpoint bridge = vexa::notice::ReadBridgeEndpoint();
        ASSERT_EQ(bridge.server, server_.Endpoint());
        watch_ = std::make_unique<vexa::notice::DeviceWatch>(
            bridge, vexa::notice::MakeLineEventSource(usbPipe_[0]), [this] { ++launches_; });
        thread_ = std::thread([this] { watch_->Run(stopPipe_[0]); });
        std::this_thread::sleep_for(300ms);  // the first list is only what is there
    }
    void Stop() {
        if (thread_.joinable()) {
            ASSERT_EQ(::write(stopPipe_[1], "x", 1), 1);
            thread_.join();
        }
    }
    void SendUsb(const char* line) { ASSERT_GT(::write(usbPipe_[1], line, strlen(line)), 0); }
    // Waits until the count reaches `expected`, then a while longer for any surplus.
    int LaunchesAfterSettling(int expected) {
        for (int i = 0; i < 100 && launches_ < expected; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(500ms);
        return launches_;
    }

    int usbPipe_[2] = {-1, -1};
    int stopPipe_[2] = {-1, -1};
    std::atomic<int> launches_{0};
    std::unique_ptr<vexa::notice::DeviceWatch> watch_;
    std::thread thread_;
};

TEST_F(DeviceWatchTest, CountsOnlyReadyPhonesOfTheMaker) {
    EXPECT_EQ(vexa::notice::CountMakerPhones(server_.Endpoint()), 0);
    AddPhone();
    AddPhone(DeviceMode::Offline);
    auto& other = AddPhone(DeviceMode::Online, false);
    other.phone().SetProperty("ro.product.brand", "OtherBrand");
    ASSERT_TRUE(other.Attach(server_.Endpoint()));
    auto& upper = AddPhone(DeviceMode::Online, false);
    upper.phone().SetProperty("ro.product.brand", "VEXA");
    ASSERT_TRUE(upper.Attach(server_.Endpoint()));
    EXPECT_EQ(vexa::notice::CountMakerPhones(server_.Endpoint()), 2);
}

TEST_F(DeviceWatchTest, OnePhoneArrivingStartsTheNoticeAndEveryUsbArrivalAgain) {
    StartWatch();
    EXPECT_EQ(launches_, 0);
    SendUsb("add\n");
    EXPECT_EQ(LaunchesAfterSettling(0), 0) << "no phone attached";

    AddPhone();
    EXPECT_EQ(LaunchesAfterSettling(1), 1) << "the adb server's list brought the phone";
    SendUsb("remove\n");
    EXPECT_EQ(LaunchesAfterSettling(1), 1) << "a removal starts nothing";
    SendUsb("add\n");
    EXPECT_EQ(LaunchesAfterSettling(2), 2) << "any arrival while one phone is attached";

    AddPhone();
    SendUsb("add\n");
    EXPECT_EQ(LaunchesAfterSettling(2), 2) << "two phones: nothing";
}

TEST_F(DeviceWatchTest, PhoneAttachedBeforeTheWatchIsNoArrival) {
    AddPhone();
    StartWatch();
    EXPECT_EQ(LaunchesAfterSettling(0), 0);
}

TEST_F(DeviceWatchTest, UsbArrivalStartsAServerWhenNoneAnswers) {
    const vexa::platform::SocketEndpoint server = server_.Endpoint();
    server_.Stop();
    // The link settings name the adb server's program as the tests find it.
    const char* adb = std::getenv("VEXA_ADB");
    if (adb && *adb) {
        WriteLinkSettings(std::string("Program=") + adb + "\n");
    }
    StartWatch();
    SendUsb("add\n");
    bool answered = false;
    for (int i = 0; i < 100 && !answered; ++i) {
        std::this_thread::sleep_for(100ms);
        answered = korlib_test::ServerAnswers(server);
    }
    ASSERT_TRUE(answered);
    std::this_thread::sleep_for(300ms);
    auto& phone = AddPhone(DeviceMode::Online, false);
    EXPECT_TRUE(phone.Attach(server));
    EXPECT_EQ(LaunchesAfterSettling(1), 1) << "a phone on the server the watch started";
    Stop();
    // The server that the watch started is a daemon of its own; end it by its socket's name.
    vexa::test::AdbHostQuery(server, "host:kill");
}

}  // namespace
