// The phonesim program: it announces where it listens, serves there and ends on SIGTERM.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/phone_modules.h"
#include "phonesim/wire_codec.h"

extern char** environ;

namespace vexa::phonesim {
namespace {

constexpr const char* kAddress = "127.0.0.63";

TEST(PhonesimProgram, ServesTheAnnouncedPortUntilTerminated) {
    // The test runs the built program, so this variable must name the directory that holds it.
    const char* binDir = std::getenv("VEXA_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::string program = std::string(binDir) + "/phonesim";

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, which lets the test read the
    // announcement.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Port 0 lets the system choose a free port, so the announced line is the only way to learn
    // it.
    const char* argv[] = {program.c_str(), "--address", kAddress, "--port", "0", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv), environ),
        0);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, fgets would never see the end of the pipe if the child
    // died without a word.
    close(out[1]);

    FILE* announced = fdopen(out[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), announced), nullptr);
    unsigned port = 0;
    char address[64] = {};
    // The address pattern stops at the colon and takes at most 63 characters, leaving room for the
    // terminator.
    ASSERT_EQ(std::sscanf(line, "phonesim: phone channel on %63[^:]:%u", address, &port), 2)
        << line;
    EXPECT_STREQ(address, kAddress);

    const int pc = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, kAddress, &peer.sin_addr);
    ASSERT_EQ(connect(pc, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)), 0);
    // The length 15 is the header alone, since a ping has no body.
    const std::string ping = EncodeFrameHeader({module_ping, kPingOperation, 15, 1, 0});
    ASSERT_EQ(send(pc, ping.data(), ping.size(), 0), static_cast<ssize_t>(ping.size()));
    char reply[kFrameHeaderSize];
    // MSG_WAITALL waits for the full header, which could otherwise arrive in pieces; the answer's
    // body stays unread.
    ASSERT_EQ(recv(pc, reply, sizeof(reply), MSG_WAITALL), static_cast<ssize_t>(sizeof(reply)));
    EXPECT_EQ(DecodeFrameHeader(std::string_view(reply, sizeof(reply))).count, 1u);
    close(pc);

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Death by the signal itself would fail here: the program has to catch SIGTERM and exit with
    // 0.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(announced);
}

}  // namespace
}  // namespace vexa::phonesim
