// Sending a file's bytes on a socket straight from the file, without copying them through
// the program, and without the SIGPIPE that a peer which closed the connection would
// otherwise raise: the send just fails.
#pragma once

#include <cstdint>
#include <functional>

namespace vexa::platform {

// Told after each call that moved bytes how many it moved; false ends the send.
using SentBytesObserver = std::function<bool(std::uint64_t sent)>;

// Sends the next `size` bytes of the open file `fd` (from its current position) on the
// connected socket. False when the connection broke, the file ended early, the socket's
// send time-out (SO_SNDTIMEO) passed without a byte taken (errno EAGAIN), or the observer
// said no. On a socket with a send time-out the observer hears of the transfer at least
// once per time-out for as long as it moves.
bool SendFileToSocket(int socket, int fd, std::uint64_t size,
                      const SentBytesObserver& observer = {});

}  // namespace vexa::platform
