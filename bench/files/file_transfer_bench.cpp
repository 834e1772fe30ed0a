// A 256 MiB file downloaded from and uploaded to the simulated phone, on the bulk channels
// (a Wi-Fi session's transfers) and through Debian's adb server (a USB session's), beside
// the same bytes sent over a plain loopback TCP connection in the same run. Bytes per
// second are in the "bytes_per_second" column; the bulk channels aim at 80% or more of
// raw loopback. An upload's time leaves out the simulated phone's fixed quiet time after
// the last byte (kUploadIdleGapMs), by which it knows that the file is complete.
// The adb sync push and pull of the project's client stand beside Debian's "adb push" and
// "adb pull" command line on the same server, phone and file: cpu_ms_per_MiB is the CPU
// time of the client (the benchmark thread, or the adb process with its children) per MiB
// moved. Goal: the client moves at least as fast as the command line at no more CPU.
// Run: build/bench/file_transfer_bench
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/loopback_tcp.h"
#include "common/package_stream.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/file_channels.h"
#include "phonesim/adb/adb_device.h"
#include "phonesim/adb/simulated_phone.h"
#include "phonesim/modules/file_module.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "testsupport/adb_server.h"

namespace {

namespace fs = std::filesystem;
using vexa::phonesim::kUploadIdleGapMs;
using vexa::platform::UniqueFd;

constexpr std::size_t kFileSize = 256u << 20;
constexpr const char* kPhonePath = "/mnt/sdcard/bench.bin";
constexpr const char* kPhoneAddress = "127.0.0.173";

// The simulated phone on both faces over one file tree, and a private adb server, for the
// whole run.
class Bench {
  public:
    static Bench& Get() {
        static Bench bench;
        return bench;
    }

    bool phoneReady() const { return phone_ != nullptr; }
    bool adbReady() const { return adbReady_; }
    const std::wstring& serial() const { return serial_; }
    const std::string& localFile() const { return localFile_; }
    std::string PhoneHostPath() const { return phoneRoot_ + kPhonePath; }
    std::string Folder() const { return folder_; }
    std::uint16_t ChannelPort() const { return phone_->ProtocolPort(); }
    // "-L localfilesystem:PATH", where an adb client finds the server.
    std::string AdbServerSpec() const { return server_.Endpoint().Spec(); }

  private:
    Bench() {
        // In memory where it can be, so that the disk does not set the pace of the link.
        std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/vexa-file-bench-XXXXXX"
                                                           : "/tmp/vexa-file-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            return;
        }
        folder_ = pattern;
        phoneRoot_ = folder_ + "/phone";
        fs::create_directories(phoneRoot_);
        setenv("HOME", folder_.c_str(), 1);  // the server's key files
        setenv("VEXA_PROGRAM_DIR", folder_.c_str(), 1);

        localFile_ = folder_ + "/local.bin";
        std::vector<std::uint64_t> words(kFileSize / 8);
        std::uint64_t state = 7;
        for (std::uint64_t& word : words) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            word = state ^ (state >> 29);
        }
        std::ofstream(localFile_, std::ios::binary)
            .write(reinterpret_cast<const char*>(words.data()), kFileSize);

        auto phone = std::make_unique<vexa::phonesim::PhoneSimulator>(
            vexa::phonesim::SimulatorOptions{kPhoneAddress, 0, phoneRoot_});
        if (phone->Start()) {
            phone_ = std::move(phone);
        }
        if (!server_.Start()) {
            std::fprintf(stderr, "adb server: %s\n", server_.Error().c_str());
            return;
        }
        // The Wi-Fi channels unpaced: the figure is what the link could carry.
        std::ofstream(folder_ + "/Korlib.ini")
            << "[bridge]\n"
            << server_.LinkSettingsLines() << "[bulk]\nPauseMs=0\n";
        adbPhone_ = std::make_unique<vexa::phonesim::adb::SimulatedPhone>(phoneRoot_);
        device_ = std::make_unique<vexa::phonesim::adb::AdbDevice>(*adbPhone_);
        if (!device_->Start() || !server_.Query("host:connect:" + device_->serial())) {
            return;
        }
        serial_ = vexa::text::Utf8ToWide(device_->serial());
        for (int i = 0; i < 250 && !adbReady_; ++i) {
            const auto list = server_.Query("host:devices");
            adbReady_ = list && list->find(device_->serial() + "\tdevice") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~Bench() {
        device_.reset();
        server_.Stop();
        phone_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string folder_;
    std::string phoneRoot_;
    std::string localFile_;
    std::unique_ptr<vexa::phonesim::PhoneSimulator> phone_;
    vexa::test::AdbServer server_;
    std::unique_ptr<vexa::phonesim::adb::SimulatedPhone> adbPhone_;
    std::unique_ptr<vexa::phonesim::adb::AdbDevice> device_;
    std::wstring serial_;
    bool adbReady_ = false;
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void ReportCpuPerMiB(benchmark::State& state, double cpuSeconds) {
    const double mib = static_cast<double>(state.iterations()) * kFileSize / (1 << 20);
    state.counters["cpu_ms_per_MiB"] = cpuSeconds * 1000.0 / mib;
}

// Runs "adb -L SERVER -s SERIAL args..." with its output dropped; the CPU seconds it took (user
// and system, its children included), or a negative value when it failed.
double RunAdbCommand(const Bench& bench, std::vector<std::string> args) {
    args.insert(args.begin(),
                {"adb", "-L", bench.AdbServerSpec(), "-s", vexa::text::WideToUtf8(bench.serial())});
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "adb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void PutFileOnPhone(Bench& bench) {
    if (!fs::exists(bench.PhoneHostPath())) {
        fs::create_directories(fs::path(bench.PhoneHostPath()).parent_path());
        fs::copy_file(bench.localFile(), bench.PhoneHostPath());
    }
}

void BM_DownloadOnBulkChannel(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.phoneReady()) {
        state.SkipWithError("no simulated phone");
        return;
    }
    PutFileOnPhone(bench);
    const fs::path target = bench.Folder() + "/downloaded.bin";
    for (auto _ : state) {
        CDownloadSocket channel(kPhoneAddress, bench.ChannelPort());
        if (!channel.Connect() ||
            !channel.RequestFile(vexa::text::Utf8ToWide(kPhonePath), target) ||
            channel.WaitDone() != kBulkComplete) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_UploadOnBulkChannel(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.phoneReady()) {
        state.SkipWithError("no simulated phone");
        return;
    }
    for (auto _ : state) {
        fs::remove(bench.PhoneHostPath());
        const auto start = std::chrono::steady_clock::now();
        CUploadSocket channel(kPhoneAddress, bench.ChannelPort());
        PackageHeader header;
        CPackageStream reply;
        if (!channel.Connect() ||
            !channel.SendFile(bench.localFile(), vexa::text::Utf8ToWide(kPhonePath)) ||
            channel.GetReply(&header, &reply) != kBulkComplete) {
            state.SkipWithError("upload failed");
            return;
        }
        // The phone's quiet time, which ends every upload whatever its size, is left out.
        const std::chrono::duration<double> elapsed =
            std::chrono::steady_clock::now() - start - std::chrono::milliseconds(kUploadIdleGapMs);
        state.SetIterationTime(elapsed.count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_PullThroughAdb(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.adbReady()) {
        state.SkipWithError("no adb server with the simulated phone");
        return;
    }
    PutFileOnPhone(bench);
    const std::wstring target = vexa::text::Utf8ToWide(bench.Folder() + "/pulled.bin");
    double cpu = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        BridgeSocket bridge;
        if (!bridge.Connect() || !bridge.PullFile(nullptr, bench.serial(), target,
                                                  vexa::text::Utf8ToWide(kPhonePath), nullptr)) {
            state.SkipWithError("pull failed");
            return;
        }
        cpu += ThreadCpuSeconds() - start;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
    ReportCpuPerMiB(state, cpu);
}

// The reference of the pull: Debian's command line on the same server, phone and file.
void BM_PullWithAdbCommandLine(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.adbReady()) {
        state.SkipWithError("no adb server with the simulated phone");
        return;
    }
    PutFileOnPhone(bench);
    const std::string target = bench.Folder() + "/pulled-by-adb.bin";
    double cpu = 0;
    for (auto _ : state) {
        const double used = RunAdbCommand(bench, {"pull", kPhonePath, target});
        if (used < 0) {
            state.SkipWithError("adb pull failed");
            return;
        }
        cpu += used;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
    ReportCpuPerMiB(state, cpu);
}

void BM_PushThroughAdb(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.adbReady()) {
        state.SkipWithError("no adb server with the simulated phone");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(bench.PhoneHostPath());
        state.ResumeTiming();
        const double start = ThreadCpuSeconds();
        BridgeSocket bridge;
        if (!bridge.Connect() || !bridge.PushFile(nullptr, nullptr, bench.serial(),
                                                  vexa::text::Utf8ToWide(bench.localFile()),
                                                  vexa::text::Utf8ToWide(kPhonePath))) {
            state.SkipWithError("push failed");
            return;
        }
        cpu += ThreadCpuSeconds() - start;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
    ReportCpuPerMiB(state, cpu);
}

// The reference of the push: Debian's command line on the same server, phone and file.
void BM_PushWithAdbCommandLine(benchmark::State& state) {
    Bench& bench = Bench::Get();
    if (!bench.adbReady()) {
        state.SkipWithError("no adb server with the simulated phone");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(bench.PhoneHostPath());
        state.ResumeTiming();
        const double used = RunAdbCommand(bench, {"push", bench.localFile(), kPhonePath});
        if (used < 0) {
            state.SkipWithError("adb push failed");
            return;
        }
        cpu += used;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
    ReportCpuPerMiB(state, cpu);
}

// The same number of bytes from one loopback socket to another, in 256 KiB writes.
void BM_RawLoopbackTcp(benchmark::State& state) {
    vexa::bench::RunRawLoopbackTcp(state, kFileSize);
}

// Writing the same number of bytes into a new file of the bench's folder, 1 MiB a call:
// what the receiving end of a transfer pays on top of the link.
void BM_LocalFileWrite(benchmark::State& state) {
    Bench& bench = Bench::Get();
    const std::string piece(1 << 20, 'x');
    const std::string path = bench.Folder() + "/written.bin";
    for (auto _ : state) {
        UniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        for (std::size_t written = 0; written < kFileSize; written += piece.size()) {
            if (write(file.get(), piece.data(), piece.size()) !=
                static_cast<ssize_t>(piece.size())) {
                state.SkipWithError("write failed");
                return;
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_RawLoopbackTcp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LocalFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DownloadOnBulkChannel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_UploadOnBulkChannel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PullWithAdbCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PullThroughAdb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PushWithAdbCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PushThroughAdb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
