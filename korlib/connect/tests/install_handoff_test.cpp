// The install hand-off listener with real clients on loopback: what a request must name to
// reach a handler, the answer digit, and who may connect.
#include "korlib/connect/install_handoff.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "testsupport/temp_folders.h"
#include "testsupport/wait_until.h"

namespace {

using vexa::platform::UniqueFd;

// What the handlers were called with.
std::mutex handledMutex;
// The handlers get nothing but a path, so their records live at file scope; tests read them under
// handledMutex once clients are involved.
std::vector<std::wstring> apkPaths;
std::vector<std::wstring> pkgPaths;
int apkResult = 0;

// Records the path and returns apkResult, whose first decimal digit is what the client gets back.
int OnApk(const wchar_t* path) {
    std::lock_guard lock(handledMutex);
    apkPaths.emplace_back(path);
    return apkResult;
}

// The 0 returned here reaches no client, since a .pkg request gets no answer.
int OnPkg(const wchar_t* path) {
    std::lock_guard lock(handledMutex);
    pkgPaths.emplace_back(path);
    return 0;
}

// Returns an empty descriptor when the connection fails, so callers check valid(). The kernel
// completes a loopback connect as soon as it is queued, before the listener accepts it, which lets
// a test hold several clients while one is served.
UniqueFd ConnectTo(std::uint16_t port) {
    UniqueFd client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return {};
    }
    return client;
}

void SetReceiveLimit(int client, std::chrono::milliseconds limit) {
    // The microsecond part must stay below one million, so whole seconds are split off: 300 ms
    // becomes 0 s and 300000 us, 30000 ms becomes 30 s and 0 us.
    const timeval value{static_cast<time_t>(limit.count() / 1000),
                        static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof(value));
}

// What came back: the answer, "closed" when the listener closed (or, with the request
// unread, reset) the connection, or "" when nothing came within `limit` (generous, so that
// a loaded machine still answers in time).
std::string Answer(int client, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    SetReceiveLimit(client, limit);
    char byte = 0;
    const ssize_t n = recv(client, &byte, 1, 0);
    if (n == 1) {
        return std::string(1, byte);
    }
    // The end of the stream is tested first because errno means something only after recv returned
    // -1. A timeout fails with another error than ECONNRESET and gives the empty text.
    return n == 0 || errno == ECONNRESET ? "closed" : "";
}

// True when the listener left the connection silent and open for a while.
bool StaysSilent(int client) {
    // Both a digit and "closed" are non-empty, so either makes this false. A true result costs the
    // full 300 ms.
    return Answer(client, std::chrono::milliseconds(300)).empty();
}

// Sends one request on a connection of its own, which closes on return and so frees the listener
// for the next client. The length comes from size(), so a NUL inside the request is sent like any
// other byte.
std::string Exchange(std::uint16_t port, const std::string& request) {
    UniqueFd client = ConnectTo(port);
    if (!client.valid() || send(client.get(), request.data(), request.size(), 0) < 0) {
        return "no connection";
    }
    return Answer(client.get());
}

class InstallHandOffTest : public vexa::test::TempFoldersTest {
  protected:
    // Port 0 lets the system pick a free port, which Port() reports after Open. The records
    // outlive a single test, so they are emptied before the listener can call a handler.
    void SetUp() override {
        apkPaths.clear();
        pkgPaths.clear();
        apkResult = 0;
        ASSERT_TRUE(listener_.Open(0));
        ASSERT_TRUE(listener_.Start());
        port_ = listener_.Port();
    }

    // Returns the path of the new file. Two bytes of content are enough for a request that names
    // it to be accepted.
    std::string File(const std::string& name) const {
        return folders_.WriteFile("handed/" + name, "PK");
    }

    // Tests set handlers after Start and expect them to take effect, so the listener works on this
    // very object. It is declared before listener_ so that it is built first and destroyed last.
    HandOffHandlers handlers_;
    InstallHandOffListener listener_{handlers_};
    std::uint16_t port_ = 0;
};

TEST_F(InstallHandOffTest, AnApkPathGetsTheFirstDigitOfTheHandlersResult) {
    const std::string apk = File("app.apk");
    // Without a handler the digit is the same as for a handler that returns 0; only the recorded
    // paths tell the two apart.
    EXPECT_EQ(Exchange(port_, apk), "0");  // no handler yet
    handlers_.apk = OnApk;
    // The 0 comes last, so apkResult is still 0 for the two requests after the loop.
    for (const auto& [result, digit] :
         std::vector<std::pair<int, std::string>>{{5, "5"}, {12, "1"}, {0, "0"}}) {
        apkResult = result;
        EXPECT_EQ(Exchange(port_, apk), digit);
    }
    EXPECT_EQ(Exchange(port_, apk + std::string(1, '\0')), "0");  // with its terminator
    EXPECT_EQ(Exchange(port_, apk + "\n"), "0");                  // or a line end
    std::lock_guard lock(handledMutex);
    // Five calls: three from the loop and two with a trailing character, which is removed before
    // the handler sees the path. The first request had no handler and left no record.
    EXPECT_EQ(apkPaths, std::vector<std::wstring>(5, vexa::text::Utf8ToWide(apk)));
}

TEST_F(InstallHandOffTest, APkgPathGoesToItsHandlerWithoutAnswer) {
    handlers_.apk = OnApk;
    handlers_.pkg = OnPkg;
    const std::string pkg = File("backup.pkg");
    UniqueFd client = ConnectTo(port_);
    ASSERT_EQ(send(client.get(), pkg.data(), pkg.size(), 0), static_cast<ssize_t>(pkg.size()));
    // There is no answer to wait for, so the record is polled. The lock is taken anew in each
    // poll, because OnPkg needs it to add the path.
    ASSERT_TRUE(vexa::test::WaitUntil([] {
        std::lock_guard lock(handledMutex);
        return !pkgPaths.empty();
    }));
    EXPECT_TRUE(StaysSilent(client.get()));  // no answer, and the connection stays

    // The same client goes on with an APK once the first request was taken.
    const std::string apk = File("second.apk");
    // Requests carry no length or separator, so two paths sent back to back could be read as one.
    // The wait above keeps them apart.
    ASSERT_EQ(send(client.get(), apk.data(), apk.size(), 0), static_cast<ssize_t>(apk.size()));
    EXPECT_EQ(Answer(client.get()), "0");
    std::lock_guard lock(handledMutex);
    EXPECT_EQ(pkgPaths, std::vector<std::wstring>{vexa::text::Utf8ToWide(pkg)});
    EXPECT_EQ(apkPaths.size(), 1u);
}

TEST_F(InstallHandOffTest, ARequestThatNamesNoPackageFileIsRefusedAndClosed) {
    handlers_.apk = OnApk;
    handlers_.pkg = OnPkg;
    // A folder with the right ending, which shows that an existing path ending in .apk is not
    // enough.
    const std::string folder = folders_.root() + "/folder.apk";
    std::filesystem::create_directories(folder);
    const std::string apk = File("real.apk");
    // real.apk exists, so the variants built from it are refused for their form. One trailing line
    // end is accepted, but "\r\n" is one character too many. With the NUL after three characters,
    // code that treats the request as a C string would see only those three.
    const struct {
        const char* name;
        std::string request;
    } refused[] = {
        {"missing file", folders_.root() + "/missing.apk"},
        {"a folder", folder},
        {"relative path", "handed/real.apk"},
        {"upper-case ending", File("shout.APK")},
        {"other ending", File("notes.txt")},
        {"two characters after the ending", apk + "\r\n"},
        {"a NUL inside", apk.substr(0, 3) + std::string(1, '\0') + apk.substr(3)},
        {"too short", ".apk"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Exchange(port_, c.request), "closed");
    }
    // Refusal happens before any handler is called.
    std::lock_guard lock(handledMutex);
    EXPECT_TRUE(apkPaths.empty());
    EXPECT_TRUE(pkgPaths.empty());
}

// The file is created under its UTF-8 name while the request spells the path in the ANSI code
// page, so the listener has to convert it before looking for the file.
TEST_F(InstallHandOffTest, APathInTheAnsiCodePageReachesTheHandlerAsWideText) {
    handlers_.apk = OnApk;
    const std::wstring name = L"\u5E94\u7528.apk";  // 应用.apk
    const std::string apk = File(vexa::text::WideToUtf8(name));
    EXPECT_EQ(Exchange(port_, vexa::text::WideToAnsi(vexa::text::Utf8ToWide(apk))), "0");
    std::lock_guard lock(handledMutex);
    EXPECT_EQ(apkPaths, std::vector<std::wstring>{vexa::text::Utf8ToWide(apk)});
}

TEST_F(InstallHandOffTest, ClientsAreServedOneAfterAnother) {
    handlers_.apk = OnApk;
    apkResult = 4;
    const std::string apk = File("app.apk");
    // The order of the two connects decides who is served first. The second client's request waits
    // in its socket until then.
    UniqueFd first = ConnectTo(port_);
    UniqueFd second = ConnectTo(port_);
    ASSERT_TRUE(first.valid() && second.valid());
    ASSERT_GT(send(second.get(), apk.data(), apk.size(), 0), 0);
    EXPECT_TRUE(StaysSilent(second.get()));  // waits while the first one is served
    ASSERT_GT(send(first.get(), apk.data(), apk.size(), 0), 0);
    EXPECT_EQ(Answer(first.get()), "4");
    // A connection stays open after its answer, so the first client hangs up to hand its turn over
    // at once.
    first.Reset();
    EXPECT_EQ(Answer(second.get()), "4");
}

TEST_F(InstallHandOffTest, AClientThatSendsNothingIsDroppedWithinSeconds) {
    handlers_.apk = OnApk;
    apkResult = 7;
    const std::string apk = File("app.apk");
    // The silent client connects first and so holds the listener; the next one can get its digit
    // only after the drop.
    UniqueFd idle = ConnectTo(port_);
    ASSERT_TRUE(idle.valid());
    UniqueFd next = ConnectTo(port_);
    ASSERT_TRUE(next.valid());
    ASSERT_GT(send(next.get(), apk.data(), apk.size(), 0), 0);
    EXPECT_EQ(Answer(next.get()), "7");  // served once the silent one was dropped
    EXPECT_EQ(Answer(idle.get()), "closed");
}

TEST_F(InstallHandOffTest, StopEndsTheListenerWithAClientConnected) {
    UniqueFd client = ConnectTo(port_);
    ASSERT_TRUE(client.valid());
    listener_.Stop();
    EXPECT_FALSE(listener_.IsRunning());
    // The client never sent anything, so Stop has to end a connection that is still waiting for a
    // request.
    EXPECT_EQ(Answer(client.get()), "closed");
    EXPECT_FALSE(ConnectTo(port_).valid());
}

// The side that closes a TCP connection first keeps its port in TIME_WAIT, which can block a new
// bind unless address reuse is set. The refusal puts the listener in that position.
TEST_F(InstallHandOffTest, ThePortCanBeTakenAgainRightAfterTheListenerClosedAClient) {
    EXPECT_EQ(Exchange(port_, "refused.txt"), "closed");  // this side closed first
    listener_.Stop();
    InstallHandOffListener next(handlers_);
    // Open is enough here, as it is the step that claims the port.
    EXPECT_TRUE(next.Open(port_));
}

TEST_F(InstallHandOffTest, AnotherUsersConnectionIsClosedUnheard) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a client of another user needs the rights to switch users";
    }
    handlers_.apk = OnApk;
    const std::string apk = File("app.apk");
    const pid_t child = fork();
    // The group is switched first, because setgid needs the rights that setuid gives up. The child
    // leaves through _exit so that destructors and the test framework's exit work run only in the
    // parent.
    if (child == 0) {
        // "nobody": connects, hands the path over and reports what it got back.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(2);
        }
        _exit(Exchange(port_, apk) == "closed" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Exchange(port_, apk), "0");  // the user's own program is still served
    std::lock_guard lock(handledMutex);
    // One record, from the request made by this process; the path sent by the child never reached
    // the handler.
    EXPECT_EQ(apkPaths.size(), 1u);
}

}  // namespace
