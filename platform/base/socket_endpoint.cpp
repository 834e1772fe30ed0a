/*
 * Parses, prints and connects stream endpoints that are either IPv4 TCP or a Unix socket file; a
 * non-empty path decides which. Parse reads the textual forms, SocketFileNamed places a bare name
 * in the runtime folder, and ConnectSocket passes the endpoint to the matching connect function.
 * For a socket file, the server's user is checked before the descriptor is handed out.
 */
#include "platform/base/socket_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/base/runtime_folder.h"

namespace vexa::platform {

namespace {

constexpr std::string_view kUnixFilePrefix = "localfilesystem:";
constexpr std::string_view kTcpPrefix = "tcp:";

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    // Parsing into a wider type lets 70000 be read and then refused instead of wrapping to a valid
    // port.
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `end` must reach the end of the text, so "80x" is refused although from_chars reads 80 from
    // it.
    if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

int Connected(int fd, const sockaddr* address, socklen_t size) {
    int rc;
    do {
        rc = connect(fd, address, size);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

UniqueFd ConnectTcpEndpoint(const SocketEndpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    // inet_pton takes numeric addresses only, not host names, and sets no errno for a malformed
    // one, so that is done here.
    if (inet_pton(AF_INET, endpoint.address.c_str(), &address.sin_addr) != 1) {
        errno = EINVAL;
        return {};
    }
    UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid() ||
        Connected(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return {};
    }
    return fd;
}

UniqueFd ConnectUnixEndpoint(const SocketEndpoint& endpoint) {
    // This test must precede the memcpy below, which copies the path and its NUL into the fixed
    // sun_path array without a bound of its own.
    if (endpoint.path.size() > MaxSocketPathLength()) {
        errno = ENAMETOOLONG;
        return {};
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, endpoint.path.c_str(), endpoint.path.size() + 1);
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid() ||
        Connected(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return {};
    }
    // The peer's credentials exist only once the socket is connected, so the check cannot come
    // earlier. On refusal the UniqueFd closes the connection.
    if (!UnixPeerIsThisUser(fd.get())) {
        errno = EACCES;
        return {};
    }
    return fd;
}

}  // namespace

SocketEndpoint SocketEndpoint::Tcp(std::string address, std::uint16_t port) {
    SocketEndpoint endpoint;
    endpoint.address = std::move(address);
    endpoint.port = port;
    return endpoint;
}

SocketEndpoint SocketEndpoint::UnixFile(std::string path) {
    SocketEndpoint endpoint;
    endpoint.address.clear();
    // An empty path would turn this into a TCP endpoint for IsUnixFile; Parse and SocketFileNamed
    // both refuse one before calling.
    endpoint.path = std::move(path);
    return endpoint;
}

std::optional<SocketEndpoint> SocketEndpoint::Parse(std::string_view form) {
    if (form.starts_with(kUnixFilePrefix)) {
        form.remove_prefix(kUnixFilePrefix.size());
        // The system reads the path as a C string, so an embedded NUL would silently shorten it to
        // a different file.
        if (form.empty() || form.front() != '/' || form.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        return UnixFile(std::string(form));
    }
    if (form.starts_with(kTcpPrefix)) {
        form.remove_prefix(kTcpPrefix.size());
    }
    if (const auto port = ParsePort(form)) {
        return Loopback(*port);
    }
    return std::nullopt;
}

std::string SocketEndpoint::Spec() const {
    return IsUnixFile() ? std::string(kUnixFilePrefix) + path
                        : std::string(kTcpPrefix) + std::to_string(port);
}

std::string SocketEndpoint::Describe() const {
    return IsUnixFile() ? path : address + ":" + std::to_string(port);
}

// `path` stays empty for each form that is not accepted, such as "a/b" or "..", and the check at
// the end turns that into nothing. A bare name calls RuntimeFolder, which may create the folder.
// The length limit applies to the joined path, not to the setting alone.
std::optional<SocketEndpoint> SocketFileNamed(std::string_view setting) {
    std::string path;
    if (!setting.empty() && setting.front() == '/') {
        path = setting;
    } else if (!setting.empty() && setting.find('/') == std::string_view::npos && setting != "." &&
               setting != "..") {
        const std::string folder = RuntimeFolder();
        if (!folder.empty()) {
            path = folder + "/" + std::string(setting);
        }
    }
    if (path.empty() || path.size() > MaxSocketPathLength() ||
        path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return SocketEndpoint::UnixFile(std::move(path));
}

std::size_t MaxSocketPathLength() {
    // One byte is kept for the terminating NUL: on Linux sun_path has 108 bytes, which leaves 107.
    return sizeof(sockaddr_un::sun_path) - 1;
}

UniqueFd ConnectSocket(const SocketEndpoint& endpoint) {
    return endpoint.IsUnixFile() ? ConnectUnixEndpoint(endpoint) : ConnectTcpEndpoint(endpoint);
}

std::optional<SocketPeer> UnixSocketPeer(int connectedSocket) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    // Linux reports pid 0 when it has no peer process to name, so a successful call alone does not
    // prove there is a peer.
    if (getsockopt(connectedSocket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof(peer) || peer.pid <= 0) {
        return std::nullopt;
    }
    return SocketPeer{peer.pid, peer.uid};
}

bool UnixPeerIsThisUser(int connectedSocket) {
    const auto peer = UnixSocketPeer(connectedSocket);
    // SO_PEERCRED carries the peer's effective user id, so it is compared with geteuid and not
    // getuid.
    return peer && peer->uid == geteuid();
}

}  // namespace vexa::platform
