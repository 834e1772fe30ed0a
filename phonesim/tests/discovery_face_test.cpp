// The simulated phone's Wi-Fi discovery face, spoken to with plain UDP datagrams.
#include "phonesim/discovery_face.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "phonesim/wire_codec.h"

namespace vexa::phonesim {
namespace {

constexpr const char* kAddress = "127.0.0.65";

// Module, operation and body vary; the other header fields are the same for every request,
// whatever the size of the body.
std::string Request(std::uint8_t module, std::uint8_t operation, std::string body) {
    return EncodeFrameHeader({module, operation, 15, 1, 0}) + body;
}

class DiscoveryFaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 lets the system pick a free one, so tests running side by side do not collide.
        // Exchange asks for the chosen port through Port().
        ASSERT_TRUE(face_.Start(kAddress, 0));
        pc_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
        // The port was left at zero, so the system picks this one too. The socket stays bound for
        // the whole test and receives every answer.
        ASSERT_EQ(bind(pc_, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0);
    }
    void TearDown() override { close(pc_); }

    // Sends the datagram and returns the answer, "" when none came within 200 ms.
    std::string Exchange(const std::string& datagram) {
        sockaddr_in phone{};
        phone.sin_family = AF_INET;
        phone.sin_port = htons(face_.Port());
        inet_pton(AF_INET, kAddress, &phone.sin_addr);
        sendto(pc_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&phone),
               sizeof(phone));
        pollfd watched{pc_, POLLIN, 0};
        // Both a timeout (0) and a failed poll (-1) count as no answer.
        if (poll(&watched, 1, 200) != 1) {
            return {};
        }
        // 65536 bytes are more than a UDP datagram can carry, so an answer is never cut short and
        // its size can be checked against its header.
        std::string answer(0x10000, '\0');
        const ssize_t n = recv(pc_, answer.data(), answer.size(), 0);
        answer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return answer;
    }

    DiscoveryFace face_;
    int pc_ = -1;
};

TEST_F(DiscoveryFaceTest, AnswersOnlyAWellFormedRequestWithItsCode) {
    const std::string answer = Exchange(Request(52, 33, WireWriter().Text("1234").Take()));
    ASSERT_GE(answer.size(), kFrameHeaderSize);
    const FrameHeader header = DecodeFrameHeader(answer);
    EXPECT_EQ(header.module, 52);
    // The length in the header counts the header as well as the body.
    EXPECT_EQ(header.length, answer.size());
    WireReader texts(std::string_view(answer).substr(kFrameHeaderSize));
    std::string model, second, code;
    EXPECT_TRUE(texts.Text(model) && texts.Text(second) && texts.Text(code) && texts.AtEnd());
    EXPECT_EQ(model, "Z1");
    EXPECT_EQ(code, "1234");

    const std::string unanswered[] = {
        Request(52, 33, WireWriter().Text("4321").Take()),  // another code
        Request(53, 33, WireWriter().Text("1234").Take()),  // another module
        Request(52, 34, WireWriter().Text("1234").Take()),  // another operation
        Request(52, 33,
                "\x00\x00\x00\x09"
                "1234"),                 // the text runs short
        std::string("\x34\x21\x00", 3),  // not even a header
    };
    // Each silent datagram waits out the full 200 ms, so the five take about a second.
    for (const std::string& datagram : unanswered) {
        EXPECT_EQ(Exchange(datagram), "");
    }
    // The code 4321 is recorded although it got no answer, while 1234 sent under another module or
    // operation adds no further entry.
    EXPECT_EQ(face_.ReceivedCodes(), (std::vector<std::string>{"1234", "4321"}));
}

}  // namespace
}  // namespace vexa::phonesim
