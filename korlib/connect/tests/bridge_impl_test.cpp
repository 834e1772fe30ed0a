// The connection manager against Debian's adb server: server restarts, the device list
// and its brand filter.
#include "korlib/connect/bridge_impl.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "common/korlib.h"
#include "korlib/connect/bridge_server.h"
#include "korlib/connect/link_settings.h"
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
    // A request to the adb server starts with its length as four hex digits: "host:track-devices"
    // has 18 characters, hence 0012. The chain stops at the first step that fails, and `watching_`
    // is true only after a whole OKAY. MSG_WAITALL waits for all four bytes, and MSG_NOSIGNAL
    // turns a closed connection into an error instead of a signal.
    explicit ServerWatch(const vexa::platform::SocketEndpoint& server)
        : socket_(vexa::platform::ConnectSocket(server)) {
        const std::string request = "0012host:track-devices";
        char okay[4] = {};
        watching_ = socket_.valid() &&
                    send(socket_.get(), request.data(), request.size(), MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(request.size()) &&
                    recv(socket_.get(), okay, sizeof(okay), MSG_WAITALL) == 4 &&
                    std::string(okay, 4) == "OKAY";
    }

    bool watching() const { return watching_; }

    // True when the server has closed the connection by now: it ended.
    bool ServerEnded() {
        char buffer[4096];
        // Device lists that came in since the last call lie in front of the end of the connection,
        // so they are read away until either nothing is pending or the end shows.
        for (;;) {
            pollfd watched{socket_.get(), POLLIN, 0};
            // The timeout of 0 makes this a look at the present moment without waiting. poll skips
            // a negative descriptor, so a watch that never connected gives false here as well;
            // watching() tells the two apart.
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
        // The manager is destroyed while the server and the settings of the fixture are still in
        // place, since its destructor may have a server to stop. The error is cleared afterwards,
        // so one set during that step does not reach the next test.
        bridge_.reset();
        korSetLastError(0);
    }

    TBridgeImpl& MakeBridge() {
        // Cleared first, so that an error a test reads after this call comes from making the
        // manager.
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
        // The serials stand one behind the other, each with its own terminator, and only the count
        // says where they end. For "A", "BC" and a count of 2 the pointer goes from position 0 to
        // 2. With a count of 0 the list is not read at all.
        for (int i = 0; i < *count; ++i) {
            serials.insert(next);
            next += std::wcslen(next) + 1;
        }
        // The list belongs to the caller and was made as an array. Deleting a null pointer would
        // do nothing.
        delete[] list;
        return serials;
    }

    std::unique_ptr<TBridgeImpl> bridge_;
};

TEST_F(BridgeImplTest, MakingKeepsAnAnsweringServerAndDestroyingLeavesIt) {
    // Opened before the manager is made. A quick restart would leave a server that answers, so
    // only the end of this older connection can show that it was replaced.
    ServerWatch watch(server_.Endpoint());
    ASSERT_TRUE(watch.watching());
    MakeBridge();
    EXPECT_FALSE(watch.ServerEnded());
    EXPECT_EQ(korGetLastError(), 0);

    bridge_.reset();
    EXPECT_FALSE(watch.ServerEnded());
    EXPECT_TRUE(ServerAnswers(server_.Endpoint()));
}

TEST_F(BridgeImplTest, MakingStartsAServerWhenNoneAnswersAndDestroyingStopsIt) {
    // With the fixture's server gone, the server that answers below can only be one the manager
    // started, and that makes it the manager's to stop.
    server_.Stop();
    ASSERT_FALSE(ServerAnswers(server_.Endpoint()));
    MakeBridge();
    EXPECT_TRUE(ServerAnswers(server_.Endpoint()));
    EXPECT_EQ(korGetLastError(), 0);

    bridge_.reset();
    EXPECT_FALSE(ServerAnswers(server_.Endpoint()));
}

TEST_F(BridgeImplTest, AMissingProgramStartsAndStopsNothing) {
    // Only the program is missing; the other lines still lead to the running server. So the
    // manager can reach that server but could not start another.
    folders_.WriteFile("program/Korlib.ini",
                       "[bridge]\nProgram=no-such-folder/adb\n" + server_.LinkSettingsLines());
    ServerWatch watch(server_.Endpoint());
    MakeBridge();
    // The missing program is reported although a server answers and none had to be started.
    EXPECT_EQ(korGetLastError(), err_file_not_found);
    EXPECT_FALSE(watch.ServerEnded());

    // Without a server the list is empty and nothing can restart one.
    server_.Stop();
    int count = -1;
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_EQ(count, 0);
    // The listing itself still succeeds with a count of 0; that no server could be reached is told
    // through the last error alone.
    EXPECT_EQ(korGetLastError(), err_socket_connect_failed);

    server_.Start();
    folders_.WriteFile("program/Korlib.ini",
                       "[bridge]\nProgram=no-such-folder/adb\n" + server_.LinkSettingsLines());
    ServerWatch second(server_.Endpoint());
    // This manager never started a server, so destroying it must leave alone one that came up
    // during its life.
    bridge_.reset();
    EXPECT_FALSE(second.ServerEnded());
    EXPECT_TRUE(ServerAnswers(server_.Endpoint()));
}

TEST_F(BridgeImplTest, AnEmptyListRestartsTheServerOncePerRunUntilAPhoneWasEverConnected) {
    MakeBridge();
    ServerWatch first(server_.Endpoint());
    int count = -1;
    EXPECT_TRUE(ListedSerials(&count).empty());
    // The server was answering, and it is replaced all the same because its list was empty.
    EXPECT_TRUE(first.ServerEnded());
    EXPECT_TRUE(ServerAnswers(server_.Endpoint()));

    // The device check lists every few seconds: later empty lists leave the server alone.
    ServerWatch second(server_.Endpoint());
    ASSERT_TRUE(second.watching());
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_FALSE(second.ServerEnded());

    // A list with a phone never restarts.
    BridgePhone& phone = AddPhone();
    // Puts the setting back to "never connected", so that it cannot be the reason why the server
    // is kept.
    folders_.WriteFile("program/Mobivane.ini", "[config]\nEverConnectedToPhone=0\n");
    EXPECT_EQ(ListedSerials(&count), std::set<std::wstring>{phone.wserial()});
    EXPECT_FALSE(second.ServerEnded());
}

TEST_F(BridgeImplTest, AnEmptyListKeepsTheServerOnAPcThatSawAPhone) {
    // Set before the manager exists and before the first listing, which would otherwise restart
    // the server as in the test above.
    ASSERT_EQ(QLM_SetConnectedToPhone(), 1);
    MakeBridge();
    ServerWatch watch(server_.Endpoint());
    int count = -1;
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_FALSE(watch.ServerEnded());
}

TEST_F(BridgeImplTest, ListingBringsBackAServerThatEnded) {
    MakeBridge();
    ASSERT_TRUE(vexa::test::AdbHostQuery(server_.Endpoint(), "host:kill"));
    // The server may still answer for a moment after it took the request to end. Without this wait
    // the listing could reach the old one and show nothing about a restart.
    ASSERT_TRUE(vexa::test::WaitUntil([this] { return !ServerAnswers(server_.Endpoint()); }));

    int count = -1;
    EXPECT_TRUE(ListedSerials(&count).empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(ServerAnswers(server_.Endpoint()));
}

TEST_F(BridgeImplTest, DeviceListHoldsTheMakersReadyPhones) {
    MakeBridge();
    BridgePhone& vexa = AddPhone();
    BridgePhone& other = AddPhone();
    other.phone().SetProperty("ro.product.brand", "other");
    BridgePhone& upper = AddPhone();
    upper.phone().SetProperty("ro.product.brand", "VEXA");
    // Longer than the model field of a record: of the 70 letters, 63 are expected back.
    upper.phone().SetProperty("ro.product.model", std::string(70, 'M'));
    AddPhone(DeviceMode::Offline);

    int count = -1;
    // The plain list of serials takes ready phones of every brand, so "other" is in it and only
    // the offline phone is left out.
    EXPECT_EQ(ListedSerials(&count),
              (std::set<std::wstring>{vexa.wserial(), other.wserial(), upper.wserial()}));

    vexa::DeviceRecord records[vexa::kMaxDeviceRecords];
    ASSERT_TRUE(bridge_->GetDeviceList(records, &count));
    // The brand filter ignores case: "vexa" and "VEXA" pass and "other" does not. The records keep
    // the brand as the phone spells it.
    ASSERT_EQ(count, 2);
    // A set, because the order in which the server names its phones is not part of what is tested.
    std::set<std::tuple<std::wstring, std::wstring, std::wstring>> listed;
    for (int i = 0; i < count; ++i) {
        listed.emplace(records[i].brand, records[i].model, records[i].serial);
    }
    EXPECT_EQ(listed, (std::set<std::tuple<std::wstring, std::wstring, std::wstring>>{
                          {L"vexa", L"Z1", vexa.wserial()},
                          {L"VEXA", std::wstring(63, L'M'), upper.wserial()}}));

    // Only the serial is filled in; it is the input that chooses the phone. Reading a single phone
    // applies no brand filter, so "other" is answered here.
    vexa::DeviceRecord record{};
    std::wcscpy(record.serial, other.wserial().c_str());
    ASSERT_TRUE(bridge_->ReadDeviceBrandAndModel(&record));
    EXPECT_STREQ(record.brand, L"other");
    EXPECT_STREQ(record.model, L"Z1");
    std::wcscpy(record.serial, L"127.0.0.1:1");
    EXPECT_FALSE(bridge_->ReadDeviceBrandAndModel(&record));
}

// An adb program that writes its process id into `pids` on every run and then does what
// `body` says ("$@" are its arguments).
std::string WriteFakeAdb(const vexa::test::TempFolders& folders, const std::string& pids,
                         const std::string& body) {
    // `$$` is the process id of the shell, and the bodies used here run their program with `exec`,
    // which keeps that id. So the number in the file belongs to the program that took the shell's
    // place. Appending gives one line for each run.
    const std::string path = folders.WriteFile(
        "program/fake-adb", "#!/bin/sh\necho $$ >> '" + pids + "'\n" + body + "\n");
    // Without the right to execute, the file could not be started as a program.
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    return path;
}

// Whether each process id of the file has ended.
std::vector<pid_t> StillRunning(const std::string& pids) {
    // Returns the ids that still exist, so an empty result means that all of them have ended; a
    // file without ids gives the same.
    std::istringstream runs(vexa::test::TempFolders::ReadFile(pids));
    std::vector<pid_t> running;
    for (pid_t pid; runs >> pid;) {
        // Signal 0 is not delivered; the call only checks that the process exists. A child that
        // ended but was not yet waited for still counts as existing.
        if (kill(pid, 0) == 0) {
            running.push_back(pid);
        }
    }
    return running;
}

TEST_F(BridgeImplTest, AnAdbProgramThatNeverEndsIsEndedByItsPidAndReported) {
    server_.Stop();
    const std::string pids = folders_.root() + "/adb.pids";
    const std::string adb = WriteFakeAdb(folders_, pids, "exec sleep 600");
    folders_.WriteFile("program/Korlib.ini", "[bridge]\nProgram=" + adb + "\nSocket=bridge.sock\n");

    BridgeServerControl control(BridgeServerLimits{500, 500, 1000});
    korSetLastError(0);
    // Restart reports true even though no server came up. The failure shows in the last error and
    // in StartedServer.
    EXPECT_TRUE(control.Restart());
    EXPECT_EQ(korGetLastError(), err_helper_process_failed);
    EXPECT_FALSE(control.StartedServer());
    // "kill-server" and the server that never answered, both ended.
    const std::string runs = vexa::test::TempFolders::ReadFile(pids);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 2);
    EXPECT_TRUE(StillRunning(pids).empty());
}

TEST_F(BridgeImplTest, AServerThatDoesNotStopWhenAskedIsEndedByItsPid) {
    server_.Stop();
    const std::string pids = folders_.root() + "/adb.pids";
    // An unset or empty variable falls back to "adb", which the shell then looks up in its PATH.
    const char* configured = std::getenv("VEXA_ADB");
    const std::string realAdb = configured && *configured ? configured : "adb";
    // The real server, but a "kill-server" that hangs before it asks the server anything.
    const std::string adb = WriteFakeAdb(
        folders_, pids,
        "case \"$*\" in *kill-server*) exec sleep 600 ;; *) exec " + realAdb + " \"$@\" ;; esac");
    folders_.WriteFile("program/Korlib.ini", "[bridge]\nProgram=" + adb + "\nSocket=bridge.sock\n");

    BridgeServerControl control(BridgeServerLimits{500, 500, 15000});
    ASSERT_TRUE(control.Restart());
    ASSERT_TRUE(control.StartedServer());
    // The fixture's own server is stopped, so the endpoint is asked for again after the new
    // settings have been written.
    const std::optional<vexa::platform::SocketEndpoint> server = BridgeServerEndpoint();
    ASSERT_TRUE(server);
    ASSERT_TRUE(ServerAnswers(*server));
    // Cleared after the start, so that the error below can only come from StopIfStarted.
    korSetLastError(0);
    control.StopIfStarted();
    // The request to stop failed and is reported, although the server is gone in the end.
    EXPECT_EQ(korGetLastError(), err_helper_process_failed);
    EXPECT_FALSE(control.StartedServer());
    EXPECT_FALSE(ServerAnswers(*server));
    EXPECT_TRUE(StillRunning(pids).empty());
}

TEST_F(BridgeImplTest, NoSessionOpensWithoutAPhone) {
    MakeBridge();
    int error = -1;
    EXPECT_EQ(bridge_->OpenSession(L"127.0.0.1:1", &error), nullptr);
    // The caller's variable keeps its value on this failure, so a caller must judge by the null
    // result.
    EXPECT_EQ(error, -1);
    EXPECT_EQ(bridge_->GetSession(), nullptr);
    // Starts at 1, so the 0 below has to come from the call. A session that did not open must not
    // mark this PC as one that has seen a phone.
    int connected = 1;
    ASSERT_EQ(QLM_IsEverConnectedToPhone(&connected), 1);
    EXPECT_EQ(connected, 0);
    // Closing without an open session has to be harmless, as does a null serial in the next call.
    bridge_->CloseSession();
    EXPECT_EQ(bridge_->OpenSession(nullptr, &error), nullptr);
}

}  // namespace
}  // namespace korlib_test
