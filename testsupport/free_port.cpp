/*
 * Binds a socket without naming a port and reads back the one the kernel chose. One form closes
 * the socket and hands out the number; the other keeps the socket bound until its destructor runs.
 */
#include "testsupport/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vexa::test {

namespace {

// A socket bound to a port the system picks on the address; -1 when none.
int BindAnyPort(const std::string& address, int& port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1) {
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    socklen_t length = sizeof(socketAddress);
    // sin_port is still 0, which asks the kernel to choose; getsockname then overwrites the
    // address with the chosen port.
    if (bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof(socketAddress)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(socketAddress.sin_port);
    return fd;
}

}  // namespace

int FreeTcpPort(const std::string& address) {
    int port = 0;
    const int fd = BindAnyPort(address, port);
    if (fd < 0) {
        return 0;
    }
    close(fd);
    return port;
}

// When binding fails, port_ keeps its 0 and fd_ becomes -1, which the destructor skips.
RefusingTcpPort::RefusingTcpPort(const std::string& address) : fd_(BindAnyPort(address, port_)) {}

RefusingTcpPort::~RefusingTcpPort() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

}  // namespace vexa::test
