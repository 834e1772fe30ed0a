// Finding the owner of a loopback connection's other end in the kernel's socket tables.
#include "korlib/connect/socket_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"

namespace {

sockaddr_in Endpoint(const char* address, std::uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(port);
    inet_pton(AF_INET, address, &endpoint.sin_addr);
    return endpoint;
}

// Lines in the form the kernel writes them on a little-endian machine; the lookup reads
// the addresses as the words in memory they print, so the test builds them the same way.
std::string Address4(const char* address) {
    const sockaddr_in endpoint = Endpoint(address, 0);
    char text[9];
    std::snprintf(text, sizeof(text), "%08X", endpoint.sin_addr.s_addr);
    return text;
}

std::string Line(const std::string& local, const std::string& remote, int uid) {
    return "   3: " + local + " " + remote + " 01 00000000:00000000 00:00000000 00000000  " +
           std::to_string(uid) + "        0 4242 1 0000000000000000 20 4 30 10 -1\n";
}

TEST(SocketOwner, FindsTheLineOfTheSocketByBothEnds) {
    const std::string heading =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n";
    const std::string loopback = Address4("127.0.0.1");
    const std::string table =
        heading + Line(loopback + ":3E82", "00000000:0000", 0) +  // the listener
        Line(loopback + ":3E82", loopback + ":9C40", 1000) +      // the accepted end
        Line(loopback + ":9C41", loopback + ":3E82", 1002) +      // another client
        Line(loopback + ":9C40", loopback + ":3E82", 1001);       // the client
    const sockaddr_in client = Endpoint("127.0.0.1", 0x9C40);
    const sockaddr_in server = Endpoint("127.0.0.1", 0x3E82);
    EXPECT_EQ(FindTcpSocketOwner(table, client, server), uid_t{1001});
    EXPECT_EQ(FindTcpSocketOwner(table, server, client), uid_t{1000});
    EXPECT_EQ(FindTcpSocketOwner(table, Endpoint("127.0.0.2", 0x9C40), server), std::nullopt);
    EXPECT_EQ(FindTcpSocketOwner(heading, client, server), std::nullopt);

    // An IPv6 socket reaching 127.0.0.1 shows the IPv4-mapped address.
    const std::string mapped = "0000000000000000FFFF0000" + loopback;
    const std::string table6 = Line(mapped + ":9C40", mapped + ":3E82", 1003);
    EXPECT_EQ(FindTcpSocketOwner(table6, client, server), uid_t{1003});
}

TEST(SocketOwner, TheOtherEndOfALoopbackConnectionIsOurs) {
    vexa::platform::UniqueFd listener(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = Endpoint("127.0.0.1", 0);
    socklen_t size = sizeof(address);
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener.get(), 1), 0);
    ASSERT_EQ(getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
    vexa::platform::UniqueFd client(socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_EQ(connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    vexa::platform::UniqueFd accepted(accept(listener.get(), nullptr, nullptr));
    EXPECT_EQ(LoopbackPeerOwner(accepted.get()), geteuid());
    EXPECT_EQ(LoopbackPeerOwner(listener.get()), std::nullopt);  // no other end
}

}  // namespace
