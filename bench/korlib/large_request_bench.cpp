// One request of 3.4 MB to the phone simulator over loopback TCP, until its reply is in: the
// request channel as the device library sends it (32 KiB socket buffers, Nagle's algorithm
// off, pieces of half a buffer per send call), beside the same bytes sent in one call on a
// socket with 32 KiB buffers, with Nagle's algorithm on (as the channel sent before) and off,
// and on a socket with the kernel's default buffers (the reference). The request is a ping
// with a body, which the phone reads whole and answers.
// Run: build/bench/korlib_large_request_bench
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "common/package_header.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "phonesim/simulator.h"
#include "platform/base/socket_endpoint.h"
#include "platform/base/tcp_socket.h"

namespace {

constexpr const char* kAddress = "127.0.0.1";
constexpr std::size_t kBodySize = 3400 * 1000;
constexpr int kBufferSize = 0x8000;
constexpr int kReplyWaitMs = 20000;

vexa::phonesim::PhoneSimulator& Phone() {
    static auto* phone = [] {
        auto* started = new vexa::phonesim::PhoneSimulator({kAddress, 0});
        started->Start();
        return started;
    }();
    return *phone;
}

const std::vector<std::uint8_t>& Body() {
    static const std::vector<std::uint8_t> body(kBodySize, 0x5A);
    return body;
}

// The request channel as the device library uses it.
void BM_RequestChannel(benchmark::State& state) {
    const auto channel = vexa::platform::SocketEndpoint::Tcp(kAddress, Phone().ProtocolPort());
    for (auto _ : state) {
        CCommandSocket socket(channel);
        CPackageStream body;
        body.Write(Body().data(), Body().size());
        PackageHeader header;
        CPackageStream reply;
        if (!socket.Connect() || !socket.SendPackage(&body, kPingOperation, module_ping, 0) ||
            socket.WaitReply(&header, &reply, kReplyWaitMs) != kReplyComplete) {
            state.SkipWithError("the request failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}

// The same package in one send call on a plain blocking socket with the given options, then
// its reply.
void SendOnSocket(benchmark::State& state, bool smallBuffers, bool noDelay) {
    std::vector<std::uint8_t> package;
    {
        CPackageStream head;
        WritePackageHeader(
            head, PackageHeader{module_ping, kPingOperation, kBodySize + kPackageHeaderSize, 1, 0});
        package.assign(head.GetBuffer(), head.GetBuffer() + head.GetLength());
        package.insert(package.end(), Body().begin(), Body().end());
    }
    for (auto _ : state) {
        vexa::platform::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (smallBuffers) {
            setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &kBufferSize, sizeof(kBufferSize));
            setsockopt(fd.get(), SOL_SOCKET, SO_SNDBUF, &kBufferSize, sizeof(kBufferSize));
        }
        const int on = noDelay ? 1 : 0;
        setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        sockaddr_in phone{};
        phone.sin_family = AF_INET;
        phone.sin_port = htons(Phone().ProtocolPort());
        inet_pton(AF_INET, kAddress, &phone.sin_addr);
        char head[kPackageHeaderSize];
        if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&phone), sizeof(phone)) != 0 ||
            !vexa::platform::SendAll(
                fd.get(), {reinterpret_cast<const char*>(package.data()), package.size()}) ||
            !vexa::platform::ReceiveExact(fd.get(), head, sizeof(head))) {
            state.SkipWithError("the request failed");
            return;
        }
        CPackageStream headStream;
        headStream.Write(head, sizeof(head));
        headStream.SeekToBegin();
        std::vector<char> rest(ReadPackageHeader(headStream).length - kPackageHeaderSize);
        vexa::platform::ReceiveExact(fd.get(), rest.data(), rest.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}

void BM_SmallBuffersWithNagle(benchmark::State& state) {
    SendOnSocket(state, true, false);
}

void BM_SmallBuffersNoDelay(benchmark::State& state) {
    SendOnSocket(state, true, true);
}

void BM_DefaultBuffersReference(benchmark::State& state) {
    SendOnSocket(state, false, false);
}

}  // namespace

BENCHMARK(BM_RequestChannel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallBuffersWithNagle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallBuffersNoDelay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DefaultBuffersReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
