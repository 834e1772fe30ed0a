/*
 * Checks how the address of an adb server is read from text and then connected to. Text goes
 * through Parse or SocketFileNamed to become a SocketEndpoint, Spec and Describe turn an endpoint
 * back into text, and ConnectSocket opens it. The fixture tests work inside temporary folders and
 * listen on sockets of their own, so they need no running adb server.
 */
#include "platform/base/socket_endpoint.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "platform/base/tcp_socket.h"
#include "testsupport/temp_folders.h"

namespace vexa::platform {
namespace {

TEST(SocketEndpoint, ParsesAndNamesTheFormsAdbUses) {
    struct Case {
        std::string form;
        // nullopt marks a form that Parse must refuse; named is then empty and is not compared.
        std::optional<SocketEndpoint> parsed;
        std::string named;  // Spec() of the parsed endpoint
    };
    const Case cases[] = {
        {"localfilesystem:/run/user/1000/adb.sock",
         SocketEndpoint::UnixFile("/run/user/1000/adb.sock"),
         "localfilesystem:/run/user/1000/adb.sock"},
        {"tcp:5037", SocketEndpoint::Loopback(5037), "tcp:5037"},
        {"15037", SocketEndpoint::Loopback(15037), "tcp:15037"},
        {"localfilesystem:adb.sock", std::nullopt, ""},  // a relative path
        {"localfilesystem:", std::nullopt, ""},
        {"localabstract:adb", std::nullopt, ""},
        {"tcp:0", std::nullopt, ""},
        {"tcp:65536", std::nullopt, ""},
        {"tcp:12x", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<SocketEndpoint> parsed = SocketEndpoint::Parse(c.form);
        EXPECT_EQ(parsed, c.parsed) << c.form;
        // A refused form has no endpoint to ask. A bare "15037" comes back as "tcp:15037", so Spec
        // need not repeat the text that was parsed.
        if (parsed) {
            EXPECT_EQ(parsed->Spec(), c.named);
        }
    }
    EXPECT_EQ(SocketEndpoint::Tcp("10.0.0.7", 8961).Describe(), "10.0.0.7:8961");
    EXPECT_EQ(SocketEndpoint::UnixFile("/x/y.sock").Describe(), "/x/y.sock");
}

using SocketEndpointTest = test::TempFoldersTest;

TEST_F(SocketEndpointTest, ASettingNamesAFileOfTheRuntimeFolderOrAnAbsolutePath) {
    const std::string runtime = folders_.runtimeFolder() + "/VexaPhoneZunari";
    EXPECT_EQ(SocketFileNamed("adb.sock"), SocketEndpoint::UnixFile(runtime + "/adb.sock"));
    EXPECT_EQ(SocketFileNamed("/srv/adb.sock"), SocketEndpoint::UnixFile("/srv/adb.sock"));
    for (const char* refused : {"", ".", "..", "a/b.sock", "../adb.sock"}) {
        EXPECT_EQ(SocketFileNamed(refused), std::nullopt) << refused;
    }
    // The slash makes this path one byte longer than MaxSocketPathLength(), so an otherwise
    // acceptable absolute path is refused for its length.
    EXPECT_EQ(SocketFileNamed("/" + std::string(MaxSocketPathLength(), 'x')), std::nullopt);
}

TEST_F(SocketEndpointTest, ConnectsToAServerOfThisUserOnAFileOrAPort) {
    const std::string path = folders_.root() + "/server.sock";
    const UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
              0);
    // Nothing here calls accept: a place in the backlog is enough for connect to complete.
    ASSERT_EQ(listen(listener.get(), 1), 0);

    const UniqueFd client = ConnectSocket(SocketEndpoint::UnixFile(path));
    ASSERT_TRUE(client.valid()) << std::strerror(errno);
    const std::optional<SocketPeer> peer = UnixSocketPeer(client.get());
    ASSERT_TRUE(peer);
    // Both ends of the connection belong to this process, so the peer's credentials must be its
    // own.
    EXPECT_EQ(peer->pid, getpid());
    EXPECT_EQ(peer->uid, geteuid());

    std::uint16_t port = 0;
    // Port 0 lets the system pick a free port, which comes back through port, so the test cannot
    // collide with a port in use.
    const UniqueFd tcpListener = ListenTcp("127.0.0.1", 0, &port);
    ASSERT_TRUE(tcpListener.valid());
    EXPECT_TRUE(ConnectSocket(SocketEndpoint::Loopback(port)).valid());

    errno = 0;
    EXPECT_FALSE(ConnectSocket(SocketEndpoint::UnixFile(folders_.root() + "/none.sock")).valid());
    EXPECT_EQ(errno, ENOENT);
    // The path has 201 characters, more than sun_path holds on Linux, and must be reported as too
    // long rather than cut to fit.
    EXPECT_FALSE(ConnectSocket(SocketEndpoint::UnixFile("/" + std::string(200, 'x'))).valid());
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_FALSE(ConnectSocket(SocketEndpoint::Tcp("not an address", 1)).valid());
}

}  // namespace
}  // namespace vexa::platform
