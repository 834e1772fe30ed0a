#include "testsupport/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexa::test {

int FreeTcpPort(const std::string& address) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1) {
        return 0;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    socklen_t length = sizeof(socketAddress);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof(socketAddress)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length) == 0) {
        port = ntohs(socketAddress.sin_port);
    }
    close(fd);
    return port;
}

}  // namespace vexa::test
