// Pushing and pulling a 64 MiB file through Debian's adb server to the simulated phone,
// beside the same bytes sent over a plain loopback TCP connection. Bytes per second are in
// the "bytes_per_second" column. Run: build/bench/korlib_adb_transfer_bench
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "korlib/connect/bridge_socket.h"
#include "phonesim/adb/adb_device.h"
#include "phonesim/adb/simulated_phone.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "testsupport/adb_server.h"

namespace {

namespace fs = std::filesystem;
using vexa::platform::UniqueFd;

// Times file transfers through BridgeSocket and an adb server, and a bare TCP transfer of the same
// size. The first push or pull benchmark to run constructs the shared Bench, which prepares a
// temporary folder, the local file, the server and the simulated phone; the other one reuses it. A
// push leaves its file in the phone's folder on this machine, where the pull finds it. The TCP
// benchmark does not touch Bench, so it runs even when the adb setup fails.
constexpr std::size_t kFileSize = 64u << 20;
constexpr const char* kPhonePath = "/sdcard/bench.bin";

// One private adb server with one simulated phone attached, for the whole run.
class Bench {
  public:
    static Bench& Get() {
        static Bench bench;
        return bench;
    }

    bool ready() const { return ready_; }
    const std::wstring& serial() const { return serial_; }
    const std::string& localFile() const { return localFile_; }
    // Joined as strings because kPhonePath is absolute: the / operator of fs::path would drop
    // phoneRoot_ and yield /sdcard/bench.bin on this machine.
    std::string PhoneHostPath() const { return phoneRoot_ + kPhonePath; }
    std::string Folder() const { return folder_; }

  private:
    // A step that fails returns early and leaves ready_ false, which the benchmarks check before
    // they use anything else.
    Bench() {
        char pattern[] = "/tmp/vexa-adb-bench-XXXXXX";
        if (!mkdtemp(pattern)) {
            return;
        }
        folder_ = pattern;
        phoneRoot_ = folder_ + "/phone";
        fs::create_directories(phoneRoot_);
        // Set before the server starts, because a new process inherits the environment as it is at
        // that moment.
        setenv("HOME", folder_.c_str(), 1);  // the server's key files
        setenv("VEXA_PROGRAM_DIR", folder_.c_str(), 1);

        localFile_ = folder_ + "/local.bin";
        std::string bytes(kFileSize, '\0');
        // The fixed seed gives the same bytes on every run.
        std::mt19937 random(7);
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a transfer reads it.
        std::ofstream(localFile_, std::ios::binary) << bytes;

        if (!server_.Start()) {
            std::fprintf(stderr, "adb server: %s\n", server_.Error().c_str());
            return;
        }
        // The port can be written only now, after Start() has succeeded.
        std::ofstream(folder_ + "/Korlib.ini") << "[bridge]\nPort=" << server_.Port() << "\n";
        phone_ = std::make_unique<vexa::phonesim::adb::SimulatedPhone>(phoneRoot_);
        device_ = std::make_unique<vexa::phonesim::adb::AdbDevice>(*phone_);
        if (!device_->Start() || !server_.Query("host:connect:" + device_->serial())) {
            return;
        }
        serial_ = vexa::text::Utf8ToWide(device_->serial());
        // Polls up to 250 times with 20 ms between, so about 5 s plus the queries. The serial must
        // be followed by a tab and "device"; a phone listed as offline does not count.
        for (int i = 0; i < 250 && !ready_; ++i) {
            const auto list = server_.Query("host:devices");
            ready_ = list && list->find(device_->serial() + "\tdevice") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~Bench() {
        // The device goes first, while the server and the phone it was built on still exist; the
        // folder goes last, and the error_code overload keeps a failed removal from throwing out
        // of the destructor.
        device_.reset();
        server_.Stop();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string folder_;
    std::string phoneRoot_;
    std::string localFile_;
    vexa::test::AdbServer server_;
    std::unique_ptr<vexa::phonesim::adb::SimulatedPhone> phone_;
    std::unique_ptr<vexa::phonesim::adb::AdbDevice> device_;
    std::wstring serial_;
    bool ready_ = false;
};

void BM_PushThroughAdb(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.ready()) {
        state.SkipWithError("no adb server with the simulated phone");
        return;
    }
    for (auto _ : state) {
        // Removes the previous iteration's file off the clock, so that each push creates it anew;
        // a missing file is no error here. Connecting the bridge is part of the timed work.
        state.PauseTiming();
        fs::remove(bench.PhoneHostPath());
        state.ResumeTiming();
        BridgeSocket bridge;
        if (!bridge.Connect() || !bridge.PushFile(nullptr, nullptr, bench.serial(),
                                                  vexa::text::Utf8ToWide(bench.localFile()),
                                                  vexa::text::Utf8ToWide(kPhonePath))) {
            state.SkipWithError("push failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_PullThroughAdb(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.ready()) {
        state.SkipWithError("no adb server with the simulated phone");
        return;
    }
    // With a filter that leaves out the push benchmark there is nothing to pull yet, so the file
    // is put into the phone's folder directly, before timing starts.
    if (!fs::exists(bench.PhoneHostPath())) {
        fs::copy_file(bench.localFile(), bench.PhoneHostPath());
    }
    const std::wstring target = vexa::text::Utf8ToWide(bench.Folder() + "/pulled.bin");
    for (auto _ : state) {
        BridgeSocket bridge;
        if (!bridge.Connect() || !bridge.PullFile(nullptr, bench.serial(), target,
                                                  vexa::text::Utf8ToWide(kPhonePath), nullptr)) {
            state.SkipWithError("pull failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// The same number of bytes from one loopback socket to another, in 64 KiB writes.
void BM_RawLoopbackTcp(benchmark::State& state) {
    UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    // The port stays 0, so the system picks a free one at bind; getsockname then writes it into
    // address, which connect uses below.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener.get(), 1) != 0 ||
        getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    const std::string chunk(64 * 1024, 'x');
    for (auto _ : state) {
        std::thread sink([&] {
            UniqueFd peer(accept(listener.get(), nullptr, nullptr));
            char buffer[64 * 1024];
            while (recv(peer.get(), buffer, sizeof(buffer), 0) > 0) {
            }
        });
        UniqueFd client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        // send may take less than it is offered, so the loop advances by what it returned. With
        // full writes, 64 MiB takes 1024 rounds.
        for (std::size_t sent = 0; sent < kFileSize;) {
            const ssize_t n = send(client.get(), chunk.data(),
                                   std::min(chunk.size(), kFileSize - sent), MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        // Closing the client makes recv return 0 and ends the sink's loop; joining first would
        // wait for ever. The join keeps the draining of the last bytes inside the timed iteration.
        client.Reset();
        sink.join();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// Real time is used because much of the work happens outside the benchmark's own thread, whose CPU
// time would leave it out.
BENCHMARK(BM_PushThroughAdb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PullThroughAdb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RawLoopbackTcp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
