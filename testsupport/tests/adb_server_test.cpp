/*
 * Runs real adb servers and scripted fake ones to check how a test's adb server is started,
 * queried, stopped and cleaned up. The fixture cases start servers on a socket file or a TCP port
 * and talk to them by host queries. One case runs this same program again as a child, kills it and
 * watches whether the server it started ends too. The reply-parsing case needs no adb:
 * OneReplyServer plays the server and hands out one prepared reply for each query.
 */
#include "testsupport/adb_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/base/process.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_folders.h"

namespace vexa::test {
namespace {

using AdbServerTest = TempFoldersTest;

// Takes a new snapshot of the process list at each call, so the answers before and after a Stop
// can differ.
bool IsListed(pid_t pid) {
    const auto all = vexa::platform::ListProcesses();
    return std::any_of(all.begin(), all.end(), [&](const auto& e) { return e.pid == pid; });
}

TEST_F(AdbServerTest, PrivateServersAnswerAndStopByTheirOwnPid) {
    // Two servers run side by side so that stopping one can be shown to leave the other alone.
    AdbServer first, second;
    ASSERT_TRUE(first.Start()) << first.Error();
    ASSERT_TRUE(second.Start()) << second.Error();
    EXPECT_NE(first.Endpoint(), second.Endpoint());

    // Each listens on a socket file in a folder that only this user may enter.
    ASSERT_TRUE(first.Endpoint().IsUnixFile());
    EXPECT_EQ(first.Port(), 0);
    struct stat folder {};
    ASSERT_EQ(stat(std::filesystem::path(first.Endpoint().path).parent_path().c_str(), &folder), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: 0700 gives the
    // owner full access and group and others none.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(first.ClientVariable(), std::make_pair(std::string("ADB_SERVER_SOCKET"),
                                                     "localfilesystem:" + first.Endpoint().path));
    EXPECT_EQ(first.LinkSettingsLines(), "Socket=" + first.Endpoint().path + "\n");

    const auto version = first.Query("host:version");
    ASSERT_TRUE(version);
    ASSERT_EQ(version->size(), 4u);
    // The version comes as four hexadecimal digits of text, for example "0029" for 41.
    EXPECT_TRUE(std::all_of(version->begin(), version->end(), ::isxdigit)) << *version;
    // Its adb client reaches it too.
    EXPECT_TRUE(first.RunClient({"devices"}).Succeeded());

    std::string failure;
    // An unknown service must give no answer and a reason, which tells a refusal from an empty
    // answer.
    EXPECT_FALSE(first.Query("host:no-such-service", &failure));
    EXPECT_FALSE(failure.empty());

    // Kept before Stop, so that the process list can be searched for this pid afterwards.
    const pid_t firstPid = first.Pid();
    first.Stop();
    EXPECT_FALSE(first.IsRunning());
    EXPECT_FALSE(IsListed(firstPid));
    EXPECT_FALSE(first.Query("host:version"));
    // Only that server ended: the other one still answers.
    EXPECT_TRUE(second.Query("host:version"));
    EXPECT_TRUE(IsListed(second.Pid()));

    // Started again, it listens where it did.
    ASSERT_TRUE(first.StartAgain()) << first.Error();
    EXPECT_TRUE(first.Query("host:version"));
}

TEST_F(AdbServerTest, AServerOnAPortIsTheUsersForm) {
    AdbServer server(false, AdbServer::Listen::kTcpPort);
    ASSERT_TRUE(server.Start()) << server.Error();
    EXPECT_FALSE(server.Endpoint().IsUnixFile());
    // 5037 is adb's default port, where a developer's own server may already be listening.
    EXPECT_NE(server.Port(), 5037);
    EXPECT_EQ(server.ClientVariable(), std::make_pair(std::string("ANDROID_ADB_SERVER_PORT"),
                                                      std::to_string(server.Port())));
    EXPECT_EQ(server.LinkSettingsLines(), "Port=" + std::to_string(server.Port()) + "\n");
    EXPECT_TRUE(server.Query("host:version"));
}

TEST_F(AdbServerTest, AMissingProgramIsReported) {
    // Set before the server object exists, so the setting is in place whichever of its steps reads
    // it.
    setenv("VEXA_ADB", "/no/such/adb", 1);
    AdbServer server;
    EXPECT_FALSE(server.Start(2000));
    unsetenv("VEXA_ADB");
    EXPECT_NE(server.Error().find("/no/such/adb"), std::string::npos) << server.Error();
}

// Run as a child of the test below: starts a server, names its pid in the file that
// VEXA_ORPHAN_PID_FILE gives and waits to be killed.
TEST_F(AdbServerTest, OrphanHelper) {
    const char* pidFile = std::getenv("VEXA_ORPHAN_PID_FILE");
    // In an ordinary run of the whole program the variable is unset and this case is skipped
    // instead of sleeping for a minute.
    if (!pidFile) {
        GTEST_SKIP() << "runs only as the child of KilledTestProgramLeavesNoServer";
    }
    AdbServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    // The temporary stream is flushed and closed at the end of this statement, so the parent can
    // read the pid while this process sleeps.
    std::ofstream(pidFile) << server.Pid() << "\n";
    // Leaves the parent time to kill this process while the server is still running, yet ends by
    // itself if nobody does.
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

// Whether the process is gone (or only waits to be reaped).
bool HasEnded(pid_t pid) {
    // The line reads "pid (name) state ...", so the state letter follows the closing parenthesis;
    // looking for ") Z" keeps a plain Z inside the name from matching. A file that cannot be read
    // counts as ended, because the entry disappears once the process is reaped.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string state;
    return !std::getline(stat, state) || state.find(") Z") != std::string::npos ||
           state.find(") X") != std::string::npos;
}

TEST_F(AdbServerTest, KilledTestProgramLeavesNoServer) {
    const std::string pidFile = folders_.root() + "/adb.pid";
    vexa::platform::Process child;
    vexa::platform::ProcessOptions options;
    options.environment = {{"VEXA_ORPHAN_PID_FILE", pidFile}};
    options.output = vexa::platform::ProcessOptions::Output::Discard;
    // "/proc/self/exe" names the running program wherever it was built, and the filter limits the
    // child to the helper case.
    ASSERT_TRUE(
        child.Start({"/proc/self/exe", "--gtest_filter=AdbServerTest.OrphanHelper"}, options));
    pid_t server = 0;
    // Waits up to 500 times 20 ms, about 10 seconds. A missing or still empty file leaves `server`
    // at 0, so the loop goes on.
    for (int i = 0; i < 500 && server == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream(pidFile) >> server;
    }
    ASSERT_GT(server, 0) << "the child started no server";
    child.Kill();  // as CTest ends a test program at its time-out
    child.Wait();
    bool ended = false;
    // The assignment inside the condition keeps the last result, so `ended` still tells after the
    // loop whether the server went or the 250 rounds (about 5 seconds) ran out.
    for (int i = 0; i < 250 && !(ended = HasEnded(server)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(ended) << "adb server " << server << " outlived its test program";
    // A failed test must not itself leave the server running.
    if (!ended) {
        kill(server, SIGKILL);
    }
}

// Accepts one connection on a port of its own, records the request, sends a fixed reply
// and closes.
class OneReplyServer {
  public:
    explicit OneReplyServer(std::string reply) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port in `address` is still 0, so the kernel picks a free one and getsockname reads
        // it back. Listening starts before the constructor returns, so a client may connect even
        // if the thread has not reached accept yet.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen";
            return;
        }
        port_ = ntohs(address.sin_port);
        // The reply moves into the lambda because the thread can outlive the constructor's
        // parameter.
        thread_ = std::thread([this, reply = std::move(reply)] {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            char buffer[256];
            const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
            // A failed or empty read leaves an empty request, since recv then returns -1 or 0.
            request_.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
            // MSG_NOSIGNAL turns a client that has already gone into an error return; SIGPIPE
            // would end the test program.
            ssize_t sent = send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            (void)sent;
            close(client);
        });
    }
    ~OneReplyServer() {
        // The thread uses listener_, so it must finish before the socket is closed. After
        // Request() it is already joined and is not joinable any more.
        if (thread_.joinable()) {
            thread_.join();
        }
        close(listener_);
    }
    int port() const { return port_; }
    std::string Request() {
        // Joining first makes request_ complete and visible to this thread. Call it once, after a
        // client has connected: a second join throws, and without a client accept keeps waiting.
        thread_.join();
        return request_;
    }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string request_;
};

TEST(AdbHostQuery, MalformedRepliesFailCleanly) {
    struct Case {
        std::string reply;
        bool answered;
        std::string payload;  // or the failure text when not answered
    };
    // Four hexadecimal digits after the status give the payload length: "000A" announces ten
    // bytes. "0010" announces 16 but only three follow, so that reply is malformed. "-001" is
    // there because strtol-style parsing would accept the sign, and a bare "OKAY" counts as
    // success with an empty payload.
    const Case cases[] = {
        {"OKAY0004abcd", true, "abcd"},
        {"OKAY000Aabcdefghij", true, "abcdefghij"},
        {"OKAY", true, ""},
        {"OKAY00", false, "malformed payload"},
        {"OKAYzzzz", false, "malformed payload"},
        {"OKAY-001", false, "malformed payload"},
        {"OKAY0010abc", false, "malformed payload"},
        {"FAIL0005nope!", false, "nope!"},
        {"FAIL00", false, "malformed failure message"},
        {"FAILffff", false, "malformed failure message"},
        {"OK", false, "no reply"},
        {"", false, "no reply"},
        {"WHAT0000", false, "unexpected reply"},
    };
    for (const auto& c : cases) {
        OneReplyServer server(c.reply);
        std::string failure;
        const auto answer = AdbHostQuery(
            vexa::platform::SocketEndpoint::Loopback(static_cast<std::uint16_t>(server.port())),
            "host:version", &failure);
        // The request carries the same kind of prefix: "host:version" has 12 characters, hence
        // "000c".
        EXPECT_EQ(server.Request(), "000chost:version");
        ASSERT_EQ(answer.has_value(), c.answered) << c.reply;
        EXPECT_EQ(c.answered ? *answer : failure, c.payload) << c.reply;
    }
}

TEST_F(AdbServerTest, BadRequestsAndAbsentServersFail) {
    using vexa::platform::SocketEndpoint;
    std::string failure;
    EXPECT_FALSE(AdbHostQuery(SocketEndpoint::Loopback(0), "host:version", &failure));
    const auto port = SocketEndpoint::Loopback(static_cast<std::uint16_t>(FreeTcpPort()));
    // FreeTcpPort reports failure as 0, which would turn the queries below into repeats of the
    // port 0 case.
    ASSERT_NE(port.port, 0);
    EXPECT_FALSE(AdbHostQuery(port, "", &failure));
    // 0x10000 is 65536 characters, one more than four hexadecimal digits can express (ffff is
    // 65535).
    EXPECT_FALSE(AdbHostQuery(port, std::string(0x10000, 'x'), &failure));
    EXPECT_FALSE(AdbHostQuery(port, "host:version", &failure));  // nobody listens
    EXPECT_NE(failure.find("connect"), std::string::npos) << failure;
    const auto file = SocketEndpoint::UnixFile(folders_.root() + "/none.sock");
    EXPECT_FALSE(AdbHostQuery(file, "host:version", &failure));  // no such socket
    EXPECT_NE(failure.find("connect"), std::string::npos) << failure;
}

TEST(FreeTcpPort, GivesABindablePortAndRefusesABadAddress) {
    const int port = FreeTcpPort("127.0.0.1");
    ASSERT_GT(port, 0);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A plain bind without SO_REUSEADDR succeeds only if the port has really been given up again.
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    EXPECT_EQ(FreeTcpPort("not an address"), 0);
}

}  // namespace
}  // namespace vexa::test
