// Who made the other end of a loopback TCP connection: the kernel lists every TCP socket
// of this network namespace with its owner's user id in /proc/net/tcp and /proc/net/tcp6.
// (Peer credentials of the socket layer exist only for local-domain sockets.)
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <optional>
#include <string_view>

// The user id of the socket whose own end is `self` and whose other end is `peer`, looked
// up in a table in the form of /proc/net/tcp (IPv4) or /proc/net/tcp6 (IPv6, where an IPv4
// address appears mapped as ::ffff:a.b.c.d). Nothing when no line matches.
std::optional<uid_t> FindTcpSocketOwner(std::string_view table, const sockaddr_in& self,
                                        const sockaddr_in& peer);

// The user id of the process that made the other end of an accepted loopback connection;
// nothing when it cannot be told (the peer is gone or not on this host).
std::optional<uid_t> LoopbackPeerOwner(int acceptedSocket);
