/*
 * Sends bytes from a host socket through "adb forward" to port 8961 of the simulated phone and on
 * to a small server on this machine, and checks what comes back. SetTcpTarget ties the phone's
 * port to that server, AttachPhone brings the phone online, and the forward then gives the local
 * port to connect to. The servers run on their own threads and are declared before the sockets
 * that reach them, so they are destroyed after those sockets.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <list>
#include <random>
#include <thread>

#include "phonesim/adb/tests/attached_phone.h"
#include "platform/base/tcp_socket.h"
#include "testsupport/free_port.h"

namespace vexa::phonesim::adb::test {
namespace {

// A TCP server on 127.0.0.1 that runs a handler for each connection it accepts.
class LoopbackServer {
  public:
    explicit LoopbackServer(std::function<void(int)> handler) : handler_(std::move(handler)) {
        // Port 0 lets the system choose a free port. It is stored in port_ before the acceptor
        // thread starts, so port() is valid once the constructor returns.
        listener_ = platform::ListenTcp("127.0.0.1", 0, &port_);
        acceptor_ = std::thread([this] {
            for (int fd; (fd = accept(listener_.get(), nullptr, nullptr)) >= 0;) {
                // Only the acceptor touches the list until the destructor has joined it, so no
                // lock is needed. A list also keeps its elements in place while others are added.
                Connection& connection = connections_.emplace_back();
                connection.socket.Reset(fd);
                // The handler gets the bare descriptor and must not close it; the Connection owns
                // it.
                connection.thread = std::thread(handler_, fd);
            }
        });
    }
    ~LoopbackServer() {
        // Shutting the listener down makes the blocked accept fail, which ends the loop. The join
        // then guarantees that no connection is added while the list is walked below.
        shutdown(listener_.get(), SHUT_RDWR);
        acceptor_.join();
        for (Connection& connection : connections_) {
            // Wakes a handler that is blocked in recv. The descriptor stays open until the thread
            // has ended, so its number cannot be reused under the handler.
            shutdown(connection.socket.get(), SHUT_RDWR);
            connection.thread.join();
        }
    }
    std::uint16_t port() const { return port_; }

  private:
    struct Connection {
        platform::UniqueFd socket;  // closed only after its handler ended
        std::thread thread;
    };
    std::function<void(int)> handler_;
    platform::UniqueFd listener_;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::list<Connection> connections_;
};

void Echo(int fd) {
    char buffer[16384];
    for (ssize_t got; (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;) {
        if (!platform::SendAll(fd, std::string_view(buffer, static_cast<std::size_t>(got)))) {
            return;
        }
    }
}

// A connection with a receive time-out, so that a missing answer fails the test instead of
// hanging it (generous: a loaded machine answers late).
platform::UniqueFd ConnectWithTimeout(std::uint16_t port) {
    platform::UniqueFd fd = platform::ConnectTcp("127.0.0.1", port);
    const timeval timeout{30, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    return fd;
}

// Returns what has arrived when the stream ends, fails or times out. The result does not tell
// these apart; errno does, if the caller cleared it before.
std::string ReadToEnd(int fd) {
    std::string all;
    char buffer[4096];
    for (ssize_t got; (got = recv(fd, buffer, sizeof(buffer), 0)) > 0;) {
        all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
}

class DeviceRelayTest : public AttachedPhoneTest {
  protected:
    void TearDown() override {
        // Removed while the phone is still attached, before the base class detaches it; 0 means
        // that the test made no forward.
        if (localPort_ != 0) {
            server_->RunClient({"forward", "--remove", "tcp:" + std::to_string(localPort_)});
        }
        AttachedPhoneTest::TearDown();
    }

    // "adb forward tcp:LOCAL tcp:8961"; returns the local port.
    std::uint16_t Forward() {
        localPort_ = static_cast<std::uint16_t>(vexa::test::FreeTcpPort());
        const platform::RunResult forward =
            AdbOnPhone({"forward", "tcp:" + std::to_string(localPort_), "tcp:8961"});
        EXPECT_EQ(forward.exitCode, 0) << forward.errorOutput;
        return localPort_;
    }

    std::uint16_t localPort_ = 0;
};

TEST_F(DeviceRelayTest, ForwardedBytesReachThePhonePortAndComeBack) {
    LoopbackServer echo(Echo);
    phone_->SetTcpTarget(8961, {"127.0.0.1", echo.port()});
    ASSERT_TRUE(AttachPhone());
    const std::uint16_t port = Forward();

    platform::UniqueFd a = ConnectWithTimeout(port);
    platform::UniqueFd b = ConnectWithTimeout(port);
    ASSERT_TRUE(platform::SendAll(a.get(), "from a"));
    ASSERT_TRUE(platform::SendAll(b.get(), "from b"));
    std::string answer(6, '\0');
    // Read in the opposite order to the sends: b's answer must arrive although a's is still
    // unread, and neither may get the other's bytes.
    ASSERT_TRUE(platform::ReceiveExact(b.get(), answer.data(), answer.size()));
    EXPECT_EQ(answer, "from b");
    ASSERT_TRUE(platform::ReceiveExact(a.get(), answer.data(), answer.size()));
    EXPECT_EQ(answer, "from a");

    // Megabytes both ways at once: the relay keeps one write in flight each way.
    std::string bulk(3 * 1024 * 1024, '\0');
    // The fixed seed gives the same bytes on every run.
    std::mt19937 random(5);
    for (char& byte : bulk) {
        byte = static_cast<char>(random() & 0xff);
    }
    // A thread of its own, because the echo must be read while sending. With 3 MiB in one thread,
    // the buffers could fill in both directions and SendAll would block with nobody reading.
    std::thread sender([&] { platform::SendAll(a.get(), bulk); });
    std::string echoed(bulk.size(), '\0');
    EXPECT_TRUE(platform::ReceiveExact(a.get(), echoed.data(), echoed.size()));
    sender.join();
    // Compared as a bool, so that a failure does not print two strings of 3 MiB.
    EXPECT_TRUE(echoed == bulk);
}

TEST_F(DeviceRelayTest, TheBridgeClientsForwardRequestIsAnsweredTwice) {
    LoopbackServer echo(Echo);
    phone_->SetTcpTarget(8961, {"127.0.0.1", echo.port()});
    ASSERT_TRUE(AttachPhone());
    // Stored in the member although Forward is not used, so that TearDown removes this forward
    // too.
    localPort_ = static_cast<std::uint16_t>(vexa::test::FreeTcpPort());
    const std::string local = "tcp:" + std::to_string(localPort_);

    HostClient client(server_->Endpoint());
    ASSERT_TRUE(client.Request("host-serial:" + serial() + ":forward:" + local + ";tcp:8961"))
        << client.failure();
    std::string second;
    // Request has already taken the first status, so the second is read as four raw bytes.
    ASSERT_TRUE(client.ReadExact(4, &second));
    EXPECT_EQ(second, "OKAY");

    platform::UniqueFd fd = ConnectWithTimeout(localPort_);
    ASSERT_TRUE(platform::SendAll(fd.get(), "ping"));
    std::string answer(4, '\0');
    ASSERT_TRUE(platform::ReceiveExact(fd.get(), answer.data(), answer.size()));
    EXPECT_EQ(answer, "ping");
}

TEST_F(DeviceRelayTest, TheConnectionEndsWithThePhoneSide) {
    LoopbackServer greeter([](int fd) {
        platform::SendAll(fd, "bye");
        // Ends the stream with shutdown, not close, since the descriptor belongs to the server's
        // Connection.
        shutdown(fd, SHUT_RDWR);
    });
    phone_->SetTcpTarget(8961, {"127.0.0.1", greeter.port()});
    ASSERT_TRUE(AttachPhone());
    platform::UniqueFd fd = ConnectWithTimeout(Forward());
    EXPECT_EQ(ReadToEnd(fd.get()), "bye");
}

TEST_F(DeviceRelayTest, APortWithNothingBehindItClosesTheConnection) {
    std::uint16_t closedPort = 0;
    {
        // Lives only long enough to yield a port number; at the end of the block its listener
        // closes and nothing listens there.
        LoopbackServer gone(Echo);
        closedPort = gone.port();
    }
    ASSERT_TRUE(AttachPhone());
    const std::uint16_t port = Forward();
    // No target for the port, then a target where nothing listens.
    for (const bool withTarget : {false, true}) {
        if (withTarget) {
            phone_->SetTcpTarget(8961, {"127.0.0.1", closedPort});
        }
        platform::UniqueFd fd = ConnectWithTimeout(port);
        platform::SendAll(fd.get(), "hello");
        // A recv that returns 0 leaves errno alone, so an old value has to be cleared. Only the 30
        // second time-out gives EAGAIN; a reset counts as closed.
        errno = 0;
        EXPECT_EQ(ReadToEnd(fd.get()), "");
        EXPECT_NE(errno, EAGAIN) << "closed, not timed out";
    }
}

}  // namespace
}  // namespace vexa::phonesim::adb::test
