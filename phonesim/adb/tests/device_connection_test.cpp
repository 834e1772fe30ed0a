/*
 * Runs a DeviceConnection on a thread of its own over one end of a socket pair, while the test
 * plays the adb host on the other end. Start creates the pair and the thread, Connect sends the
 * host's opening message, and Send and Receive then exchange single messages, header first and
 * data after it. Where a handshake is answered, tests read that reply first, since it precedes all
 * later messages in the stream. What the device must not do shows as silence (Quiet) or as the end
 * of the stream (HungUp).
 */
#include "phonesim/adb/device_connection.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <filesystem>
#include <thread>

#include "phonesim/adb/byte_order.h"
#include "phonesim/adb/shell_commands.h"
#include "phonesim/adb/simulated_phone.h"
#include "platform/base/tcp_socket.h"
#include "testsupport/temp_folders.h"

namespace vexa::phonesim::adb {
namespace {

// Serves twice: as the limit the host announces by default and as the limit Receive passes to
// DecodeHeader.
constexpr std::uint32_t kHostPayload = 1024 * 1024;

// Keeps the header's data check beside the message, so that a test can compare it with the sum of
// the data, or with 0 when checksums are skipped.
struct Received {
    Message message;
    std::uint32_t dataCheck = 0;
};

// The host's end of one device connection, written by hand so that a test controls
// every message, including those the real server never sends.
class DeviceConnectionTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folders_.root() + "/phone");
        phone_ = std::make_unique<SimulatedPhone>(folders_.root() + "/phone");
    }

    void TearDown() override {
        // Closing the host's end comes first: it gives the device's thread the end of the stream.
        // A join before that could wait forever on a connection that is still open.
        host_.Reset();
        if (device_.joinable()) {
            device_.join();
        }
    }

    void Start(ConnectionSettings settings = {}) {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        host_.Reset(ends[0]);
        connection_ =
            std::make_unique<DeviceConnection>(platform::UniqueFd(ends[1]), *phone_, settings);
        // The thread works on connection_ and, through it, on the phone, so neither may be
        // replaced before TearDown has joined it.
        device_ = std::thread([this] { connection_->Run(); });
    }

    void Send(Command command, std::uint32_t arg0, std::uint32_t arg1, std::string_view data = {},
              bool withChecksum = false, std::uint32_t checksumDelta = 0) {
        auto header = EncodeHeader(command, arg0, arg1, data, withChecksum);
        // Bytes 16 to 19 of the header hold the data check. A delta of 1 makes it one too high for
        // the data, while 0 leaves the encoded value as it was.
        StoreLittleEndian32(&header[16], LoadLittleEndian32(&header[16]) + checksumDelta);
        ASSERT_TRUE(platform::SendAll(host_.get(), std::string_view(header.data(), header.size())));
        ASSERT_TRUE(platform::SendAll(host_.get(), data));
    }

    void Connect(std::uint32_t version = kVersionSkipChecksum,
                 std::uint32_t payload = kHostPayload) {
        // The checksum follows the announced version: Connect() sends none, Connect(kVersionMin)
        // sends one.
        Send(Command::Connect, version, payload, "host::features=shell_v2,cmd",
             version < kVersionSkipChecksum);
    }

    // The next message, or nothing when none comes within the wait or the device hung up.
    std::optional<Received> Receive(int waitMs = 2000) {
        pollfd fd{host_.get(), POLLIN, 0};
        // poll returns 1 for a hang-up too; ReceiveExact then fails, so both a time-out and a
        // hang-up give an empty result. HungUp tells them apart.
        if (poll(&fd, 1, waitMs) != 1) {
            return std::nullopt;
        }
        char header[kHeaderSize];
        if (!platform::ReceiveExact(host_.get(), header, sizeof(header))) {
            return std::nullopt;
        }
        const auto decoded = DecodeHeader(header, kHostPayload);
        EXPECT_TRUE(decoded.has_value());
        if (!decoded) {
            return std::nullopt;
        }
        Received received;
        received.message.command = static_cast<Command>(decoded->command);
        received.message.arg0 = decoded->arg0;
        received.message.arg1 = decoded->arg1;
        received.dataCheck = decoded->dataCheck;
        received.message.data.resize(decoded->dataLength);
        EXPECT_TRUE(
            platform::ReceiveExact(host_.get(), received.message.data.data(), decoded->dataLength));
        return received;
    }

    // True when the device sends nothing for a short while.
    bool Quiet() { return !Receive(150).has_value(); }

    // True when the device ended the connection.
    bool HungUp() {
        pollfd fd{host_.get(), POLLIN, 0};
        char byte;
        // A result of 0 from recv means an orderly end. A message still unread gives 1 instead and
        // makes this false, so replies have to be received before the call; MSG_PEEK leaves such a
        // byte in the stream.
        return poll(&fd, 1, 2000) == 1 && recv(host_.get(), &byte, 1, MSG_PEEK) == 0;
    }

    std::unique_ptr<SimulatedPhone> phone_;
    platform::UniqueFd host_;
    std::unique_ptr<DeviceConnection> connection_;
    std::thread device_;
};

TEST_F(DeviceConnectionTest, HandshakeTellsTheVersionThePayloadLimitAndTheBanner) {
    ConnectionSettings settings;
    settings.maxPayload = 64 * 1024;
    Start(settings);
    Connect();
    const auto reply = Receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->message.command, Command::Connect);
    EXPECT_EQ(reply->message.arg0, kVersionSkipChecksum);
    // The device answers with its own limit of 65536, not with the 1048576 the host announced.
    EXPECT_EQ(reply->message.arg1, 64u * 1024u);
    EXPECT_EQ(reply->message.data,
              "device::ro.product.name=z1;ro.product.model=Z1;ro.product.device=z1;features=");
    EXPECT_EQ(reply->dataCheck, 0u);
}

TEST_F(DeviceConnectionTest, AHostOfTheFirstVersionGetsChecksumsAndHasItsOwnChecked) {
    Start();
    Connect(kVersionMin);
    const auto reply = Receive();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->message.arg0, kVersionMin);
    EXPECT_EQ(reply->dataCheck, DataChecksum(reply->message.data));

    // The explicit length keeps the zero byte that ends a service name: 25 characters and the
    // terminator make 26. Without it the string would stop before the zero.
    Send(Command::Open, 1, 0, std::string("shell:getprop ro.hardware\0", 26), true);
    const auto okay = Receive();
    ASSERT_TRUE(okay.has_value());
    EXPECT_EQ(okay->message.command, Command::Okay);

    // A message whose data does not add up ends the connection.
    Send(Command::Open, 2, 0, std::string("shell:getprop\0", 14), true, 1);
    // Messages of the first open, stream 1, may still arrive before the connection ends. The loop
    // takes them off the stream, so that HungUp finds nothing but its end.
    while (auto message = Receive()) {
        EXPECT_NE(message->message.arg1, 2u) << "the broken open is not served";
    }
    EXPECT_TRUE(HungUp());
}

TEST_F(DeviceConnectionTest, WritesKeepToTheHostsLimitWithOneInFlight) {
    // The values alone come to 200 * 40 = 8000 bytes, and names and punctuation add more. The
    // assertion below makes sure that the output exceeds three smallest payloads and so needs at
    // least four writes.
    for (int i = 0; i < 200; ++i) {
        phone_->SetProperty("test.property." + std::to_string(i), std::string(40, 'v'));
    }
    // Computed before Start, while no device thread is using the phone yet.
    const std::string expected = RunShellCommand("getprop", *phone_);
    ASSERT_GT(expected.size(), 3 * kMinPayload);
    Start();
    Connect(kVersionSkipChecksum, kMinPayload);
    ASSERT_TRUE(Receive().has_value());

    Send(Command::Open, 7, 0, std::string("shell:getprop\0", 14));
    const auto okay = Receive();
    ASSERT_TRUE(okay.has_value());
    ASSERT_EQ(okay->message.command, Command::Okay);
    EXPECT_EQ(okay->message.arg1, 7u);
    // A message names the sender's stream id first and the receiver's second. The device's Okay
    // therefore carries its own id in arg0 and the host's 7 in arg1, and the host's answers below
    // send 7 first.
    const std::uint32_t deviceId = okay->message.arg0;

    std::string output;
    for (;;) {
        const auto message = Receive();
        ASSERT_TRUE(message.has_value());
        if (message->message.command == Command::Close) {
            EXPECT_EQ(message->message.arg0, deviceId);
            EXPECT_EQ(message->message.arg1, 7u);
            break;
        }
        ASSERT_EQ(message->message.command, Command::Write);
        EXPECT_LE(message->message.data.size(), kMinPayload);
        // Output is empty only before the first write is stored, so the 150 ms of silence are
        // spent once and not for every write.
        if (output.empty()) {
            EXPECT_TRUE(Quiet()) << "a second write before the first was acknowledged";
        }
        output += message->message.data;
        // Sent only after the data is stored; this acknowledgement is what lets the device send
        // its next write.
        Send(Command::Okay, 7, deviceId);
    }
    EXPECT_EQ(output, expected);
}

TEST_F(DeviceConnectionTest, OpensBeforeTheHandshakeAndUnknownServicesAreNotServed) {
    Start();
    Send(Command::Open, 1, 0, std::string("shell:getprop\0", 14));
    EXPECT_TRUE(Quiet());
    // The early open must be dropped without ending the connection: the handshake that follows
    // still gets its reply.
    Connect();
    ASSERT_TRUE(Receive().has_value());

    Send(Command::Open, 3, 0, std::string("jdwp:1234\0", 10));
    const auto refused = Receive();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message.command, Command::Close);
    // No stream was opened, so the device has no id of its own to name and sends 0; arg1 tells the
    // host which open was refused.
    EXPECT_EQ(refused->message.arg0, 0u);
    EXPECT_EQ(refused->message.arg1, 3u);
}

TEST_F(DeviceConnectionTest, AMessageLongerThanTheLimitEndsTheConnection) {
    ConnectionSettings settings;
    // Lowers the device's limit, so that kMinPayload + 1 bytes are one too many although the host
    // announced far more.
    settings.maxPayload = kMinPayload;
    Start(settings);
    Connect();
    ASSERT_TRUE(Receive().has_value());
    // The header alone tells the length; the device does not wait for the data.
    const auto header =
        EncodeHeader(Command::Write, 1, 1, std::string(kMinPayload + 1, 'x'), false);
    ASSERT_TRUE(platform::SendAll(host_.get(), std::string_view(header.data(), header.size())));
    EXPECT_TRUE(HungUp());
}

TEST_F(DeviceConnectionTest, UnauthorizedDeviceKeepsAskingAndNeverConnects) {
    ConnectionSettings settings;
    settings.mode = DeviceMode::Unauthorized;
    Start(settings);
    Connect();
    const auto first = Receive();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->message.command, Command::Auth);
    EXPECT_EQ(first->message.arg0, kAuthToken);
    EXPECT_EQ(first->message.data.size(), 20u);

    // Filler bytes in place of a signature; the device answers with another token instead of a
    // Connect.
    Send(Command::Auth, kAuthSignature, 0, std::string(256, 's'));
    const auto second = Receive();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->message.command, Command::Auth);
    EXPECT_EQ(second->message.arg0, kAuthToken);
    EXPECT_NE(second->message.data, first->message.data) << "a fresh token each time";

    Send(Command::Auth, kAuthPublicKey, 0, "QAAAAKEY= user@host");
    EXPECT_TRUE(Quiet()) << "the key waits for a user who never answers";
    // Offering the key must not open the way to services either, so an open after it stays
    // unanswered.
    Send(Command::Open, 1, 0, std::string("shell:getprop\0", 14));
    EXPECT_TRUE(Quiet());
}

TEST_F(DeviceConnectionTest, OfflineDeviceNeverAnswers) {
    ConnectionSettings settings;
    settings.mode = DeviceMode::Offline;
    Start(settings);
    Connect();
    EXPECT_TRUE(Quiet());
    Send(Command::Open, 1, 0, std::string("shell:getprop\0", 14));
    EXPECT_TRUE(Quiet());
}

}  // namespace
}  // namespace vexa::phonesim::adb
