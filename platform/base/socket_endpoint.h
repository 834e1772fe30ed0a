// Where a stream server listens: a TCP port at an IPv4 address, or a Unix-domain socket
// file. A socket file in a folder that only its user may enter is reached by that user
// alone; a client also refuses a socket file whose server runs as another user, so that
// nobody can stand in for it by placing a socket there first.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace vexa::platform {

struct SocketEndpoint {
    std::string address = "127.0.0.1";  // dotted IPv4, for TCP
    std::uint16_t port = 0;             // for TCP
    std::string path;                   // a Unix-domain socket file; address and port unused

    static SocketEndpoint Tcp(std::string address, std::uint16_t port);
    static SocketEndpoint Loopback(std::uint16_t port) { return Tcp("127.0.0.1", port); }
    static SocketEndpoint UnixFile(std::string path);
    // "localfilesystem:PATH" (an absolute path), "tcp:PORT" or a bare port number, the
    // latter two on 127.0.0.1; nothing for anything else.
    static std::optional<SocketEndpoint> Parse(std::string_view form);

    bool IsUnixFile() const { return !path.empty(); }
    // As adb names a local socket: "localfilesystem:PATH" or "tcp:PORT".
    std::string Spec() const;
    // For log lines: the path, or address:port.
    std::string Describe() const;

    bool operator==(const SocketEndpoint& other) const = default;
};

// The socket file a setting names: an absolute path as it is, a bare file name in the
// suite's private runtime folder (see RuntimeFolder). Nothing for other forms, without a
// usable runtime folder, or for a path too long for a socket address.
std::optional<SocketEndpoint> SocketFileNamed(std::string_view setting);

// The longest path a Unix-domain socket address holds.
std::size_t MaxSocketPathLength();

// A blocking stream socket connected to the endpoint, or an invalid one with errno set. A
// socket file whose server is not run by this user is refused with EACCES before a byte
// goes either way.
UniqueFd ConnectSocket(const SocketEndpoint& endpoint);

// The process at the other end of a connected Unix-domain socket: for a client's
// connection, the server that listens.
struct SocketPeer {
    pid_t pid = 0;
    uid_t uid = 0;
};
std::optional<SocketPeer> UnixSocketPeer(int connectedSocket);
// True when the other end of the connected Unix-domain socket runs as this user.
bool UnixPeerIsThisUser(int connectedSocket);

}  // namespace vexa::platform
