/*
 * Opens endpoints under a class name, finds them again by that name as a peer would, and checks
 * both the answer the peer gets and what the handler was given. The cases run from an ordinary
 * exchange through refused names and misbehaving peers to an owner process that is killed. The
 * handlers write to locals of the test, which are compared once the sending call has returned with
 * its reply.
 */
#include "platform/base/window_endpoint.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/base/runtime_folder.h"
#include "testsupport/temp_folders.h"

namespace vexa::platform {
namespace {

constexpr char kClass[] = "VexaMobileZunariaWnd";
constexpr std::uint32_t kTimeoutMs = 300;

class WindowEndpointTest : public test::TempFoldersTest {};

TEST_F(WindowEndpointTest, PeersReadPropertiesAndHandOverCopyData) {
    WindowRequest seen;
    // Atomic because the test thread is blocked inside the sending call while the handler has to
    // run.
    std::atomic<int> calls = 0;
    WindowEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(kClass, [&](const WindowRequest& request) {
        seen = request;
        ++calls;
        // A negative answer shows that the sign survives the way back to the peer.
        return std::int64_t{-7};
    }));
    endpoint.SetProperty("VexaPhoneZunaria", 0x9D4E);

    const auto window = RemoteWindow::FindByClass(kClass);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetProperty("VexaPhoneZunaria"), 0x9D4Eu);
    EXPECT_FALSE(window->GetProperty("Other"));
    EXPECT_EQ(calls, 0) << "properties are answered without the window";

    // The explicit length keeps the embedded null in the string: 27 characters of path, the null
    // and the 4 of "tail" make 32. Without it the payload would end at the null and the comparison
    // below would prove less.
    const std::string path("/home/u/TempFirmareInfo.xml\0tail", 32);
    EXPECT_EQ(window->SendCopyData(3, path, kTimeoutMs), -7);
    EXPECT_EQ(seen.kind, WindowRequest::Kind::CopyData);
    EXPECT_EQ(seen.data, 3u);
    EXPECT_EQ(seen.payload, path);

    // The handler answers -7 here as well, so Activate's true does not depend on the value
    // returned.
    EXPECT_TRUE(window->Activate(kTimeoutMs));
    EXPECT_EQ(seen.kind, WindowRequest::Kind::Activate);

    endpoint.RemoveProperty("VexaPhoneZunaria");
    EXPECT_FALSE(window->GetProperty("VexaPhoneZunaria"));
    endpoint.Close();
    EXPECT_FALSE(RemoteWindow::FindByClass(kClass));
    // `window` was looked up before Close, so this covers a peer that still holds an old handle.
    EXPECT_FALSE(window->Activate(kTimeoutMs)) << "a closed window does not answer";
}

TEST_F(WindowEndpointTest, OneEndpointPerClassAndOnlyUsableNames) {
    const auto answer = [](const WindowRequest&) { return std::int64_t{0}; };
    WindowEndpoint first, second;
    ASSERT_TRUE(first.Open(kClass, answer));
    EXPECT_FALSE(second.Open(kClass, answer));
    // The refused Open above leaves `second` usable for another class.
    EXPECT_TRUE(second.Open("OtherClass", answer));
    EXPECT_FALSE(RemoteWindow::FindByClass("NoSuchClass"));

    // The class name becomes part of a socket file name, so separators and ".." must be refused;
    // the 65 letters fail on length alone. Lookup has to reject the same names.
    for (const std::string& name : std::initializer_list<std::string>{
             "", "../x", "a/b", "a..b", "sp ace", std::string(65, 'a')}) {
        WindowEndpoint endpoint;
        EXPECT_FALSE(endpoint.Open(name, answer)) << name;
        EXPECT_FALSE(RemoteWindow::FindByClass(name)) << name;
    }
}

// Connects straight to the class's socket, as a misbehaving peer would.
int ConnectRaw() {
    // Has to match the path the endpoint listens on; a change of folder or suffix there must be
    // repeated here.
    const std::string path = RuntimeFolder() + "/" + kClass + ".wnd";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this function
    // returns the descriptor.
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

TEST_F(WindowEndpointTest, OversizedOrSilentPeersAreDroppedAndServiceGoesOn) {
    std::atomic<int> calls = 0;
    WindowEndpoint endpoint;
    ASSERT_TRUE(endpoint.Open(kClass, [&](const WindowRequest&) {
        ++calls;
        return std::int64_t{1};
    }));
    const auto window = RemoteWindow::FindByClass(kClass);
    ASSERT_TRUE(window);

    const std::string tooLarge(WindowEndpoint::kMaxPayload + 1, 'x');
    EXPECT_FALSE(window->SendCopyData(3, tooLarge, kTimeoutMs));
    const std::string largest(WindowEndpoint::kMaxPayload, 'x');
    EXPECT_EQ(window->SendCopyData(3, largest, 1000), 1);

    // A header that announces more than the limit is answered with a closed connection.
    const int oversized = ConnectRaw();
    // The second word announces the payload size. No payload follows, so the endpoint has to
    // decide on these 16 bytes alone.
    const std::uint32_t header[4] = {2, WindowEndpoint::kMaxPayload + 1, 0, 0};
    ASSERT_EQ(write(oversized, header, sizeof(header)), static_cast<ssize_t>(sizeof(header)));
    char reply[16];
    // Zero from read means end of stream: the connection was closed without a reply.
    EXPECT_EQ(read(oversized, reply, sizeof(reply)), 0);
    close(oversized);

    // A peer that connects and says nothing holds the endpoint only for a short while.
    const int silent = ConnectRaw();
    // The silent connection is still open during this call, so the 2000 ms must also cover the
    // time the endpoint spends on it.
    EXPECT_EQ(window->SendCopyData(1, "after", 2000), 1);
    close(silent);
    // The largest payload and "after" make two; the other attempts must not reach the handler.
    EXPECT_EQ(calls, 2);
}

TEST_F(WindowEndpointTest, HolderKilledLeavesNothingThatStopsTheNext) {
    // The child writes one byte after trying Open, so the parent does not look for the class too
    // early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        WindowEndpoint endpoint;
        const char ok = endpoint.Open(kClass, [](const WindowRequest&) { return 0; }) ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        // Holds the endpoint open until the kill, and keeps the child from running on into the
        // parent's part of the test.
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    const auto window = RemoteWindow::FindByClass(kClass);
    ASSERT_TRUE(window) << "found in another process";
    EXPECT_TRUE(window->Activate(kTimeoutMs));

    // SIGKILL lets no destructor run, so the endpoint gets no chance to tidy up. Waiting for the
    // child makes sure it is gone before the lookup.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_FALSE(RemoteWindow::FindByClass(kClass));
    WindowEndpoint next;
    ASSERT_TRUE(next.Open(kClass, [](const WindowRequest&) { return std::int64_t{5}; }));
    EXPECT_EQ(RemoteWindow::FindByClass(kClass)->SendCopyData(0, "", kTimeoutMs), 5);
}

}  // namespace
}  // namespace vexa::platform
