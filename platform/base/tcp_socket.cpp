/*
 * Opens IPv4 stream sockets and moves whole buffers through them with blocking calls. Both openers
 * build the address first, hold the socket in a UniqueFd from the moment it exists, and return an
 * empty one at the first step that fails. The transfer loops take a plain descriptor, which stays
 * the caller's, and carry on after short transfers and interrupted calls.
 */
#include "platform/base/tcp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

namespace vexa::platform {

namespace {

// inet_pton takes only numeric dotted text, so a host name makes this return false before any
// socket is opened.
bool MakeAddress(const std::string& address, std::uint16_t port, sockaddr_in* out) {
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    return inet_pton(AF_INET, address.c_str(), &out->sin_addr) == 1;
}

void DisableNagle(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

}  // namespace

UniqueFd ListenTcp(const std::string& address, std::uint16_t port, std::uint16_t* boundPort) {
    sockaddr_in addr;
    if (!MakeAddress(address, port, &addr)) {
        return {};
    }
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return {};
    }
    int on = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(fd.get(), SOMAXCONN) != 0) {
        return {};
    }
    socklen_t length = sizeof(addr);
    // With port 0 the kernel picks the port, so addr is read back to learn it.
    if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        return {};
    }
    *boundPort = ntohs(addr.sin_port);
    return fd;
}

UniqueFd ConnectTcp(const std::string& address, std::uint16_t port) {
    sockaddr_in addr;
    if (!MakeAddress(address, port, &addr)) {
        return {};
    }
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return {};
    }
    int rc;
    do {
        rc = connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        return {};
    }
    DisableNagle(fd.get());
    return fd;
}

bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process.
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool ReceiveExact(int fd, char* out, std::size_t size) {
    while (size > 0) {
        const ssize_t got = recv(fd, out, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the peer closed its side; bytes already stored in the buffer stay there
        // although the result is false.
        if (got <= 0) {
            return false;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace vexa::platform
