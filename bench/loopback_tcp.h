// The reference the transfer benchmarks measure beside their own figures: the same number of
// bytes from one loopback socket to another in 256 KiB writes.
#pragma once

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/unique_fd.h"

namespace vexa::bench {

// Sends the given number of bytes per iteration from the calling thread to a sink thread, over a
// new connection to one listener that serves the whole run. Connection setup, thread start and the
// sink's draining all fall inside the timed loop. The caller passes its own transfer size, so that
// both rates rest on the same byte count.
inline void RunRawLoopbackTcp(benchmark::State& state, std::size_t bytes) {
    using platform::UniqueFd;
    UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener.get(), 1) != 0 ||
        getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    const std::string chunk(256 * 1024, 'x');
    for (auto _ : state) {
        std::thread sink([&] {
            UniqueFd peer(accept(listener.get(), nullptr, nullptr));
            std::vector<char> buffer(256 * 1024);
            while (recv(peer.get(), buffer.data(), buffer.size(), 0) > 0) {
            }
        });
        UniqueFd client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        // The last write is cut to what is left: for 600 KiB the offers are 256, 256 and 88 KiB if
        // each is taken whole.
        for (std::size_t sent = 0; sent < bytes;) {
            const ssize_t n = send(client.get(), chunk.data(), std::min(chunk.size(), bytes - sent),
                                   MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        // Has to come before the join, since the sink reads until the connection closes.
        client.Reset();
        sink.join();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace vexa::bench
