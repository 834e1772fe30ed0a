#include "phonesim/adb/tcp_relay.h"

#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/base/tcp_socket.h"

namespace vexa::phonesim::adb {

namespace {

constexpr std::size_t kRelayChunk = 64 * 1024;

// Host to target, until the host ends the stream or the target stops taking bytes.
void PumpToTarget(Stream& stream, int target) {
    std::string piece;
    while (stream.Read(&piece) && platform::SendAll(target, piece)) {
    }
    // Wakes the other direction, which is waiting for the target.
    shutdown(target, SHUT_RDWR);
}

}  // namespace

void RunTcpRelay(Stream& stream, platform::UniqueFd target) {
    std::thread toTarget(PumpToTarget, std::ref(stream), target.get());
    std::string buffer(kRelayChunk, '\0');
    for (;;) {
        const ssize_t got = recv(target.get(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 ||
            !stream.Write(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            break;
        }
    }
    // Ends the stream, which wakes the other direction's read.
    stream.Close();
    shutdown(target.get(), SHUT_RDWR);
    toTarget.join();
}

}  // namespace vexa::phonesim::adb
