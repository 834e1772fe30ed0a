// Sending a file's bytes on a socket straight from the file, without copying them through
// the program, and without the SIGPIPE that a peer which closed the connection would
// otherwise raise: the send just fails.
#pragma once

#include <cstdint>

namespace vexa::platform {

// Sends the next `size` bytes of the open file `fd` (from its current position) on the
// connected socket. False when the connection broke or the file ended early.
bool SendFileToSocket(int socket, int fd, std::uint64_t size);

}  // namespace vexa::platform
