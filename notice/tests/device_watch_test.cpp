// The device watch against Debian's adb server with simulated phones, its USB side driven
// through a pipe in place of udev.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <thread>

#include "korlib/connect/tests/bridge_test_support.h"
#include "notice/service/device_watch.h"
#include "outside/jotter/jotter.h"
#include "testsupport/wait_until.h"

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
        LOG_Free();
        ::close(usbPipe_[1]);
        ::close(stopPipe_[0]);
        ::close(stopPipe_[1]);
    }

    // Starts the watch; with a server that answers, waits until it has counted the phones
    // of its first list, which tells only what is there.
    void StartWatch(bool serverAnswers = true) {
        LOG_Free();  // a log that an earlier test left open
        ASSERT_EQ(LOG_Init(), 1);
        vexa::notice::BridgeEndpoint bridge = vexa::notice::ReadBridgeEndpoint();
        ASSERT_EQ(bridge.server, server_.Endpoint());
        watch_ = std::make_unique<vexa::notice::DeviceWatch>(
            bridge, vexa::notice::MakeLineEventSource(usbPipe_[0]), [this] { ++launches_; });
        thread_ = std::thread([this] { watch_->Run(stopPipe_[0]); });
        if (serverAnswers) {
            ASSERT_TRUE(WaitForCounts(1));
        }
    }
    // Waits until the watch has counted the maker's phones `counts` times since it started.
    bool WaitForCounts(std::size_t counts) const {
        return vexa::test::WaitUntil([&] { return Counts() >= counts; });
    }
    std::size_t Counts() const {
        const std::string log = folders_.programFolder() + "/log/" +
                                std::filesystem::read_symlink("/proc/self/exe").filename().string() +
                                ".log";
        return Occurrences(vexa::test::TempFolders::ReadFile(log), kCountLine);
    }
    // Hands the watch a USB event and waits until it has counted the phones after it.
    void SendUsbAndWait(const char* line) {
        const std::size_t before = Counts();
        SendUsb(line);
        ASSERT_TRUE(WaitForCounts(before + 1));
    }
    static std::size_t Occurrences(const std::string& text, const std::string& part) {
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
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
        vexa::test::WaitUntil([&] { return launches_ >= expected; });
        std::this_thread::sleep_for(500ms);
        return launches_;
    }

    static constexpr const char* kCountLine = "phone(s) of the maker attached.";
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
    SendUsbAndWait("add\n");
    EXPECT_EQ(LaunchesAfterSettling(0), 0) << "no phone attached";

    AddPhone();
    EXPECT_EQ(LaunchesAfterSettling(1), 1) << "the adb server's list brought the phone";
    SendUsbAndWait("remove\n");
    EXPECT_EQ(LaunchesAfterSettling(1), 1) << "a removal starts nothing";
    SendUsbAndWait("add\n");
    EXPECT_EQ(LaunchesAfterSettling(2), 2) << "any arrival while one phone is attached";

    AddPhone();
    SendUsbAndWait("add\n");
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
    StartWatch(/*serverAnswers=*/false);
    // The arrival's count follows the server's start; a phone attached after it arrives.
    SendUsbAndWait("add\n");
    ASSERT_TRUE(korlib_test::ServerAnswers(server));
    auto& phone = AddPhone(DeviceMode::Online, false);
    EXPECT_TRUE(phone.Attach(server));
    EXPECT_EQ(LaunchesAfterSettling(1), 1) << "a phone on the server the watch started";
    Stop();
    // The server that the watch started is a daemon of its own; end it by its socket's name.
    vexa::test::AdbHostQuery(server, "host:kill");
}

}  // namespace
