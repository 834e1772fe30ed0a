/*
 * Talks to the simulator's protocol port over real loopback sockets. The fixture starts a fresh
 * simulator for each test; a RawClient connects to it, frames requests with the simulator's codec
 * and reads each answer by the length in its header. Tests then compare the answer with the
 * request log, the number of open connections or the pushes the simulator sends unasked. Handlers
 * are registered before the request that needs them is sent.
 */
#include "phonesim/protocol_face.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/phone_modules.h"
#include "phonesim/simulator.h"
#include "testsupport/wait_until.h"

namespace vexa::phonesim {
namespace {

using namespace std::chrono_literals;

// A loopback address of these tests' own.
constexpr const char* kAddress = "127.0.0.61";

// A bare PC side: one TCP connection, packages framed with the simulator's codec.
class RawClient {
  public:
    // A constructor cannot hold a fatal assertion, so the outcome of connect is kept for the test
    // to check through connected().
    explicit RawClient(std::uint16_t port) {
        socket_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        inet_pton(AF_INET, kAddress, &peer.sin_addr);
        connected_ = connect(socket_, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0;
        // After 30 seconds without data recv fails and Receive returns short, so a missing answer
        // fails the test and does not hang it.
        const timeval limit{30, 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    }
    ~RawClient() { Close(); }

    bool connected() const { return connected_; }
    // Resetting the descriptor lets a test close early and the destructor call this again without
    // closing a number that has since been reused.
    void Close() {
        if (socket_ >= 0) {
            close(socket_);
            socket_ = -1;
        }
    }

    void Send(const std::string& bytes) {
        // If the simulator has already closed, MSG_NOSIGNAL turns the SIGPIPE that would end the
        // test process into a failed send.
        ASSERT_EQ(send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Overwrites the caller's length, so tests pass 0 there: the body "abc" gives 15 + 3 = 18. A
    // test that needs a false length calls Send directly.
    void SendPackage(FrameHeader header, const std::string& body = {}) {
        header.length = kFrameHeaderSize + body.size();
        Send(EncodeFrameHeader(header) + body);
    }
    // Reads exactly n bytes; fewer when the connection ends first.
    std::string Receive(std::size_t n) {
        std::string bytes(n, '\0');
        std::size_t done = 0;
        // TCP keeps no package borders, so one recv may bring only part of what was asked for.
        while (done < n) {
            const ssize_t got = recv(socket_, bytes.data() + done, n - done, 0);
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
        return bytes;
    }
    // The header is read first because only its length tells how many body bytes follow. On false
    // the header may already be overwritten.
    bool ReceivePackage(FrameHeader& header, std::string& body) {
        const std::string head = Receive(kFrameHeaderSize);
        if (head.size() != kFrameHeaderSize) {
            return false;
        }
        header = DecodeFrameHeader(head);
        body = Receive(header.length - kFrameHeaderSize);
        return body.size() == header.length - kFrameHeaderSize;
    }

  private:
    int socket_ = -1;
    bool connected_ = false;
};

class ProtocolFaceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(simulator_.Start()); }

    PhoneSimulator simulator_{SimulatorOptions{kAddress, 0}};
};

TEST_F(ProtocolFaceTest, AnswersThePingAndRecordsTheRequest) {
    RawClient pc(simulator_.ProtocolPort());
    ASSERT_TRUE(pc.connected());
    pc.SendPackage({module_ping, kPingOperation, 0, 1, 0});

    FrameHeader header;
    std::string body;
    ASSERT_TRUE(pc.ReceivePackage(header, body));
    EXPECT_EQ(header.module, module_ping);
    EXPECT_EQ(header.operation, kPingOperation);
    EXPECT_EQ(header.count, 1u);
    // The body is one counted text; AtEnd shows that nothing trails it.
    WireReader reader(body);
    std::string ok;
    EXPECT_TRUE(reader.Text(ok));
    EXPECT_EQ(ok, "OK");
    EXPECT_TRUE(reader.AtEnd());

    const auto requests = simulator_.Requests().All();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].connection, 1u);
    EXPECT_EQ(requests[0].header.length, 15u);
    EXPECT_EQ(requests[0].header.status, 1);
    EXPECT_TRUE(requests[0].body.empty());
}

TEST_F(ProtocolFaceTest, AnOperationWithoutHandlerIsNotOffered) {
    RawClient pc(simulator_.ProtocolPort());
    pc.SendPackage({200, 7, 0, 1, 2}, "abc");

    FrameHeader header;
    std::string body;
    ASSERT_TRUE(pc.ReceivePackage(header, body));
    EXPECT_EQ(header.module, 200);
    EXPECT_EQ(header.operation, 7);
    // The refusal repeats the module and operation of the request, carries status 0xF0 and has no
    // body, hence the length of 15.
    EXPECT_EQ(header.status, 0xF0);
    EXPECT_EQ(header.length, 15u);
    // The request is recorded with its body and count even though no handler took it.
    ASSERT_EQ(simulator_.Requests().Count(), 1u);
    EXPECT_EQ(simulator_.Requests().All()[0].body, "abc");
    EXPECT_EQ(simulator_.Requests().All()[0].header.count, 2u);
}

TEST_F(ProtocolFaceTest, ServesPackagesUntilThePcClosesTheConnection) {
    int calls = 0;
    // Doubling the body ties each answer to its own request: "ab" comes back as "abab".
    simulator_.Handlers().Register(60, 1, [&calls](const Request& request, PhoneStore&) {
        Reply reply;
        reply.count = static_cast<std::uint32_t>(++calls);
        reply.body = request.body + request.body;
        return reply;
    });
    RawClient pc(simulator_.ProtocolPort());
    for (const std::string sent : {"ab", "xyz"}) {
        // Both rounds use the same client, so the second answer shows that the connection stayed
        // open after the first.
        pc.SendPackage({60, 1, 0, 1, 1}, sent);
        FrameHeader header;
        std::string body;
        ASSERT_TRUE(pc.ReceivePackage(header, body));
        EXPECT_EQ(body, sent + sent);
    }
    EXPECT_EQ(simulator_.OpenProtocolConnections(), 1u);

    pc.Close();
    // The simulator notices the close in its own time, so the count is polled.
    EXPECT_TRUE(test::WaitUntil([&] { return simulator_.OpenProtocolConnections() == 0; }));
}

TEST_F(ProtocolFaceTest, AStreamHandlerTakesTheConnectionAfterTheHeader) {
    // Bytes beyond the announced length reach the handler; the connection ends with it.
    simulator_.Handlers().RegisterStream(
        60, 2, [](const Request& request, StreamLink& link, PhoneStore&) {
            // The announced length is 17, so this asks for 17 - 15 + 3 = 5 bytes: the body "ab"
            // and the "xyz" beyond it.
            std::string bytes(request.header.length - kFrameHeaderSize + 3, '\0');
            ASSERT_TRUE(link.ReadExact(bytes.data(), bytes.size()));
            char more[8];
            EXPECT_EQ(link.ReadSome(more, sizeof(more), 50), 0u);  // nothing else came
            EXPECT_TRUE(link.Write("got:" + bytes));
        });
    RawClient pc(simulator_.ProtocolPort());
    FrameHeader header{60, 2, 0, 1, 1};
    header.length = kFrameHeaderSize + 2;
    // Send is used because SendPackage would count all five bytes in the length.
    pc.Send(EncodeFrameHeader(header) + "ab" + "xyz");
    // Asking for far more than the 9 expected bytes keeps Receive reading until the connection
    // ends.
    EXPECT_EQ(pc.Receive(100), "got:abxyz");  // then the end of the connection
    ASSERT_EQ(simulator_.Requests().Count(), 1u);
    // The body is left for the handler to read from the link, so the record holds none.
    EXPECT_TRUE(simulator_.Requests().All()[0].body.empty());
}

TEST_F(ProtocolFaceTest, ALengthShorterThanTheHeaderDropsTheConnection) {
    RawClient pc(simulator_.ProtocolPort());
    FrameHeader header{module_ping, kPingOperation, 3, 1, 0};
    pc.Send(EncodeFrameHeader(header));
    EXPECT_EQ(pc.Receive(1), "");  // closed without an answer
    EXPECT_EQ(simulator_.Requests().Count(), 0u);
}

TEST_F(ProtocolFaceTest, PushesGoOutOnThePingedConnectionOnly) {
    EXPECT_FALSE(simulator_.PushCallEvent(true));  // nobody to push to
    // This connection never pings. A push sent here by mistake would be missing on the other one,
    // and the reads below would fail.
    RawClient requests(simulator_.ProtocolPort());
    RawClient push(simulator_.ProtocolPort());
    push.SendPackage({module_ping, kPingOperation, 0, 1, 0});
    FrameHeader header;
    std::string body;
    ASSERT_TRUE(push.ReceivePackage(header, body));
    // The answer to the ping alone does not show that the simulator already counts this connection
    // as the one for pushes.
    ASSERT_TRUE(simulator_.WaitForPushConnection(2s));

    ShortMessagePush message;
    // Eight different bytes make a wrong byte order visible.
    message.id = 0x0102030405060708;
    message.date = 1000;
    message.readFlag = 1;
    message.status = 2;
    message.number = "10086";
    message.text = "hi";
    ASSERT_TRUE(simulator_.PushShortMessage(message));
    ASSERT_TRUE(push.ReceivePackage(header, body));
    EXPECT_EQ(header.operation, 25);
    EXPECT_EQ(header.count, 1u);
    // The bytes are written by hand, so the codec is not checked against itself: id, date (1000 is
    // 03 E8), the two flags, two zero bytes, then both counted texts, 8 + 8 + 4 + 4 + 5 + 4 + 2 =
    // 35. The size is given because the first zero byte would otherwise end the string, and the
    // literals are split so that "\x05" does not swallow the digits after it.
    EXPECT_EQ(body, std::string("\x01\x02\x03\x04\x05\x06\x07\x08"
                                "\0\0\0\0\0\0\x03\xE8"
                                "\x01\x02\0\0"
                                "\0\0\0\x05"
                                "10086"
                                "\0\0\0\x02"
                                "hi",
                                35));
    ASSERT_TRUE(simulator_.PushOrientation('2'));
    ASSERT_TRUE(push.ReceivePackage(header, body));
    EXPECT_EQ(header.operation, 38);
    // The single character travels as a counted text: four bytes for the count 1, then the
    // character.
    EXPECT_EQ(body, std::string("\0\0\0\x01"
                                "2",
                                5));
    ASSERT_TRUE(simulator_.PushCallEvent(false));
    ASSERT_TRUE(push.ReceivePackage(header, body));
    EXPECT_EQ(header.operation, 24);
    EXPECT_EQ(header.length, 15u);

    requests.Close();
    push.Close();
    // The last push must wait for this, since until then the simulator may still hold the closed
    // connection.
    EXPECT_TRUE(test::WaitUntil([&] { return simulator_.OpenProtocolConnections() == 0; }));
    EXPECT_FALSE(simulator_.PushCallEvent(true));  // the push connection is gone
}

}  // namespace
}  // namespace vexa::phonesim
