// The simulator's faces' socket helpers whose blocking waits also watch a stop descriptor,
// so that the simulator can end all its threads at once (plain ones: platform/base/tcp_socket.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexa::phonesim {

std::uint16_t LocalPort(int socket);

// A UDP socket bound to address (dotted IPv4, "0.0.0.0" for every address, which also
// receives broadcasts) and port, 0 for any free port; -1 on failure.
int BindUdp(const std::string& address, std::uint16_t port);

// Waits until `socket` is readable; false when stopFd became readable first or, with a
// time-out (ms, -1 for none), when the time ran out.
bool WaitReadable(int socket, int stopFd, int timeoutMs = -1);

enum class ReadOutcome { kDone, kClosed, kStopped };
// Reads exactly `size` bytes. kClosed when the peer closed or reset the connection first.
ReadOutcome ReadExact(int socket, int stopFd, char* data, std::size_t size);

// Closes the socket so that the peer sees a connection reset instead of an orderly end.
void CloseWithReset(int socket);

}  // namespace vexa::phonesim
