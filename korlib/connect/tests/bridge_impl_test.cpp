// The connection manager against Debian's adb server: server restarts, the device list
// and its brand filter.
#include "korlib/connect/bridge_impl.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cwchar>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "common/korlib.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "platform/base/unique_fd.h"
#include "settings/QLM.h"
#include "testsupport/wait_until.h"

namespace korlib_test {
namespace {

using namespace std::chrono_literals;

// A connection that follows the device list of the server on a port ("host:track-devices"),
// so that a test can tell whether that server has ended since.
class ServerWatch {
  public:
    explicit ServerWatch(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<std::uint16_t>(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::string request = "0012host:track-devices";
        char okay[4] = {};
        watching_ = connect(socket_.get(), reinterpret_cast<const sockaddr*>(&server),
                            sizeof(server)) == 0 &&
                    send(socket_.get(), request.data(), request.size(), MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(request.size()) &&
                    recv(socket_.get(), okay, sizeof(okay), MSG_WAITALL) == 4 &&
                    std::string(okay, 4) == "OKAY";
    }

    bool watching() const { return watching_; }

    // True when the server has closed the connection by now: it ended.
    bool ServerEnded() {
        char buffer[4096];
        for (;;) {
            pollfd watched{socket_.get(), POLLIN, 0};
            if (poll(&watched, 1, 0) <= 0) {
                return false;
            }
            if (recv(socket_.get(), buffer, sizeof(buffer), 0) <= 0) {
                return true;
            }
        }
    }

  private:
    vexa::platform::UniqueFd socket_;
    bool watching_ = false;
};

// Each test runs a manager of its own and destroys it at the end.
class BridgeImplTest : public BridgeTest {
  protected:
    void TearDown() override {
        bridge_.reset();
        korSetLastError(0);
    }

    TBridgeImpl& MakeBridge() {
        korSetLastError(0);
        bridge_ = std::make_unique<TBridgeImpl>();
        return *bridge_;
    }

    // The serials of GetAllDeviceSerialNo.
    std::set<std::wstring> ListedSerials(int* count) {
        wchar_t* list = nullptr;
        EXPECT_TRUE(bridge_->GetAllDeviceSerialNo(&list, count));
        std::set<std::wstring> serials;
        const wchar_t* next = list;
        for (int i = 0; i < *count; ++i) {
            serials.insert(next);
            next += std::wcslen(next) + 1;
        }
        delete[] list;
        return serials;
    }

    std::unique_ptr<TBridgeImpl> bridge_;
};

TEST_F(BridgeImplTest, MakingKeepsAnAnsweringServerAndDestroyingLeavesIt) {
    ServerWatch watch(server_.Port());
    ASSERT_TRUE(watch.watching());
    MakeBridge();
    EXPECT_FALSE(watch.ServerEnded());
    EXPECT_EQ(korGetLastError(), 0);

    bridge_.reset();
    EXPECT_FALSE(watch.ServerEnded());
    EXPECT_TRUE(ServerAnswers(server_.Port()));
}

TEST_F(BridgeImplTest, MakingStartsAServerWhenNoneAnswersAndDestroyingStopsIt) {
    server_.Stop();
    ASSERT_FALSE(ServerAnswers(server_.Port()));
    MakeBridge();
    EXPECT_TRUE(ServerAnswers(server_.Port()));
    EXPECT_EQ(korGetLastError(), 0);

    bridge_.reset();
    EXPECT_FALSE(ServerAnswers(server_.Port()));
}

TEST_F(BridgeImplTest, AMissingProgramStartsAndStopsNothing) {
    folders_.WriteFile("program/Korlib.ini", "[bridge]\nProgram=no-such-folder/adb\nPort=" +
                                                 std::to_string(server_.Port()) + "\n");
    ServerWatch watch(server_.Port());
    MakeBridge();
    EXPECT_EQ(korGetLastError(), err_file_not_found);
    EXPECT_FALSE(watch.ServerEnded());

    // Without a server the list is empty and nothing can restart one.
    server_.Stop();
    int count = -1;
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(korGetLastError(), err_socket_connect_failed);

    server_.Start();
    folders_.WriteFile("program/Korlib.ini", "[bridge]\nProgram=no-such-folder/adb\nPort=" +
                                                 std::to_string(server_.Port()) + "\n");
    ServerWatch second(server_.Port());
    bridge_.reset();
    EXPECT_FALSE(second.ServerEnded());
    EXPECT_TRUE(ServerAnswers(server_.Port()));
}

TEST_F(BridgeImplTest, AnEmptyListRestartsTheServerOncePerRunUntilAPhoneWasEverConnected) {
    MakeBridge();
    ServerWatch first(server_.Port());
    int count = -1;
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_TRUE(first.ServerEnded());
    EXPECT_TRUE(ServerAnswers(server_.Port()));

    // The device check lists every few seconds: later empty lists leave the server alone.
    ServerWatch second(server_.Port());
    ASSERT_TRUE(second.watching());
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_FALSE(second.ServerEnded());

    // A list with a phone never restarts.
    BridgePhone& phone = AddPhone();
    folders_.WriteFile("program/Mobivane.ini", "[config]\nEverConnectedToPhone=0\n");
    EXPECT_EQ(ListedSerials(&count), std::set<std::wstring>{phone.wserial()});
    EXPECT_FALSE(second.ServerEnded());
}

TEST_F(BridgeImplTest, AnEmptyListKeepsTheServerOnAPcThatSawAPhone) {
    ASSERT_EQ(QLM_SetConnectedToPhone(), 1);
    MakeBridge();
    ServerWatch watch(server_.Port());
    int count = -1;
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_FALSE(watch.ServerEnded());
}

TEST_F(BridgeImplTest, ListingBringsBackAServerThatEnded) {
    MakeBridge();
    ASSERT_TRUE(vexa::test::AdbHostQuery(server_.Port(), "host:kill"));
    ASSERT_TRUE(vexa::test::WaitUntil([this] { return !ServerAnswers(server_.Port()); }));

    int count = -1;
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(ServerAnswers(server_.Port()));
}

TEST_F(BridgeImplTest, DeviceListHoldsTheMakersReadyPhones) {
    MakeBridge();
    BridgePhone& vexa = AddPhone();
    BridgePhone& other = AddPhone();
    other.phone().SetProperty("ro.product.brand", "other");
    BridgePhone& upper = AddPhone();
    upper.phone().SetProperty("ro.product.brand", "VEXA");
    upper.phone().SetProperty("ro.product.model", std::string(70, 'M'));
    AddPhone(DeviceMode::Offline);

    int count = -1;
    EXPECT_EQ(ListedSerials(&count),
              (std::set<std::wstring>{vexa.wserial(), other.wserial(), upper.wserial()}));

    vexa::DeviceRecord records[vexa::kMaxDeviceRecords];
    ASSERT_TRUE(bridge_->GetDeviceList(records, &count));
    ASSERT_EQ(count, 2);
    std::set<std::tuple<std::wstring, std::wstring, std::wstring>> listed;
    for (int i = 0; i < count; ++i) {
        listed.emplace(records[i].brand, records[i].model, records[i].serial);
    }
    EXPECT_EQ(listed, (std::set<std::tuple<std::wstring, std::wstring, std::wstring>>{
                          {L"vexa", L"Z1", vexa.wserial()},
                          {L"VEXA", std::wstring(63, L'M'), upper.wserial()}}));

    vexa::DeviceRecord record{};
    std::wcscpy(record.serial, other.wserial().c_str());
    ASSERT_TRUE(bridge_->ReadDeviceBrandAndModel(&record));
    EXPECT_STREQ(record.brand, L"other");
    EXPECT_STREQ(record.model, L"Z1");
    std::wcscpy(record.serial, L"127.0.0.1:1");
    EXPECT_FALSE(bridge_->ReadDeviceBrandAndModel(&record));
}

TEST_F(BridgeImplTest, NoSessionOpensWithoutAPhone) {
    MakeBridge();
    int error = -1;
    EXPECT_EQ(bridge_->OpenSession(L"127.0.0.1:1", &error), nullptr);
    EXPECT_EQ(error, -1);
    EXPECT_EQ(bridge_->GetSession(), nullptr);
    int connected = 1;
    ASSERT_EQ(QLM_IsEverConnectedToPhone(&connected), 1);
    EXPECT_EQ(connected, 0);
    bridge_->CloseSession();
    EXPECT_EQ(bridge_->OpenSession(nullptr, &error), nullptr);
}

}  // namespace
}  // namespace korlib_test
