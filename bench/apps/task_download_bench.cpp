// 256 MiB from the simulated download server: through the program's HTTP request with the
// body dropped, and as a task download into a file, beside the same bytes over a plain
// loopback TCP connection in the same run. Compare the bytes_per_second columns.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/apps/task/task_factory.h"
#include "bench/loopback_tcp.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "platform/net/curl_request.h"
#include "servicesim/service_simulator.h"

namespace {

using vexa::platform::UniqueFd;

constexpr std::size_t kFileSize = std::size_t{256} << 20;
constexpr char kPath[] = "/bench/large.bin";

// The simulator with its large file and a private program folder (no settings: no proxy).
class Bench {
  public:
    static Bench& Get() {
        static Bench bench;
        return bench;
    }
    const std::string& Folder() const { return folder_; }
    std::string Address() const { return services_.BaseAddress() + kPath; }
    bool Ready() const { return ready_; }

  private:
    Bench() {
        char folder[] = "/tmp/task-download-bench-XXXXXX";
        folder_ = ::mkdtemp(folder) ? folder : "/tmp";
        ::setenv("VEXA_PROGRAM_DIR", folder_.c_str(), 1);
        curl_global_init(CURL_GLOBAL_DEFAULT);
        services_.Downloads().AddPatternFile(kPath, kFileSize);
        ready_ = services_.Start();
    }
    ~Bench() {
        services_.Stop();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }

    std::string folder_;
    vexa::servicesim::ServiceSimulator services_;
    bool ready_ = false;
};

class DroppedBody : public vexa::net::ResponseBody {
  public:
    bool Begin(long) override { return true; }
    bool Write(const char*, std::size_t size) override {
        received += size;
        return true;
    }
    std::size_t received = 0;
};

void BM_CurlRequestDownload(benchmark::State& state) {
    Bench& bench = Bench::Get();
    for (auto _ : state) {
        vexa::net::CurlRequest request;
        DroppedBody body;
        if (!request.Open(bench.Address())) {
            state.SkipWithError("no handle");
            return;
        }
        request.SetBody(&body);
        if (!request.Perform(nullptr) || body.received != kFileSize) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_TaskDownloadToFile(benchmark::State& state) {
    Bench& bench = Bench::Get();
    const std::wstring local = vexa::text::Utf8ToWide(bench.Folder() + "/large.bin.temp");
    for (auto _ : state) {
        ::unlink(vexa::text::WideToUtf8(local).c_str());
        auto factory = vexa::task::CreateTaskFactory(L"package");
        factory->SetInternetUri(vexa::text::Utf8ToWide(bench.Address()).c_str());
        factory->SetLocalFile(local.c_str());
        std::unique_ptr<vexa::task::TaskBase> task = factory->CreateTask();
        if (!task->Download() || task->localFileSize != kFileSize) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// The same number of bytes from one loopback socket to another, in 256 KiB writes.
void BM_RawLoopbackTcp(benchmark::State& state) {
    vexa::bench::RunRawLoopbackTcp(state, kFileSize);
}

// Writing the same number of bytes into a new file of the bench's folder in the pieces
// libcurl hands over (16 KiB): what the task's file costs on top of the link.
void BM_LocalFileWrite(benchmark::State& state) {
    Bench& bench = Bench::Get();
    const std::string piece(16 * 1024, 'x');
    const std::string path = bench.Folder() + "/written.bin";
    for (auto _ : state) {
        ::unlink(path.c_str());
        UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        for (std::size_t written = 0; written < kFileSize; written += piece.size()) {
            if (::write(file.get(), piece.data(), piece.size()) !=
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
BENCHMARK(BM_CurlRequestDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TaskDownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
