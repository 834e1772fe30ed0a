/*
 * Wraps the socket calls of the simulator's faces. ReadExact waits through WaitReadable before
 * each recv, so a stop request ends a read that is still short of bytes; the other functions bind,
 * query or close a socket without waiting for data.
 */
#include "phonesim/socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vexa::phonesim {

int BindUdp(const std::string& address, std::uint16_t port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::uint16_t LocalPort(int socket) {
    sockaddr_in local{};
    socklen_t size = sizeof(local);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
        return 0;
    }
    return ntohs(local.sin_port);
}

bool WaitReadable(int socket, int stopFd, int timeoutMs) {
    pollfd watched[2] = {{stopFd, POLLIN, 0}, {socket, POLLIN, 0}};
    for (;;) {
        const int ready = poll(watched, 2, timeoutMs);
        if (ready < 0) {
            // A signal starts the wait again with the full time-out.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (ready == 0) {
            return false;
        }
        // Checked before the socket, so a stop wins even when data is waiting too.
        if (watched[0].revents != 0) {
            return false;
        }
        // Errors and hang-ups count as readable as well; the recv that follows reports them.
        if (watched[1].revents != 0) {
            return true;
        }
    }
}

ReadOutcome ReadExact(int socket, int stopFd, char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        if (!WaitReadable(socket, stopFd)) {
            return ReadOutcome::kStopped;
        }
        // Must not block: poll can report data that is then not there, and a blocking recv would
        // not notice the stop descriptor.
        const ssize_t n = recv(socket, data + done, size - done, MSG_DONTWAIT);
        if (n == 0) {
            return ReadOutcome::kClosed;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                continue;
            }
            return ReadOutcome::kClosed;
        }
        done += static_cast<std::size_t>(n);
    }
    return ReadOutcome::kDone;
}

void CloseWithReset(int socket) {
    // Lingering switched on with a time of 0 makes close drop unsent data and send a reset.
    const linger reset{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    close(socket);
}

}  // namespace vexa::phonesim
