// The backup package writer and reader against raw zlib on the same data in the same
// 10240-byte pieces: compress2 at level 6 for the writer, inflate of the written blocks for
// the reader, for compressible text (vCard and CSV) and incompressible bytes (APK-like).
// After the benchmarks a summary prints each figure beside its reference (goal: at least 80 %)
// and the peak memory of packing and unpacking a 1 KiB and a large member (goal: the same);
// VEXA_BENCH_LARGE_MEMBER_MB sets the large member's size (default 1024).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/files/backup/backup_package.h"
#include "app/files/backup/package_format.h"
#include "platform/base/text_convert.h"

namespace {

namespace fs = std::filesystem;
using vexa::backup::kMaxBlockSize;
using vexa::backup::kPieceSize;

// Size of the uncompressed input in every throughput figure, 33,554,432 bytes. Both sides of a
// comparison divide by it, so each timed operation must process exactly this much member data.
constexpr std::size_t kDataSize = 32 << 20;

// The fixed seed and plain modulo arithmetic give the same text on every run, so figures from
// different runs compare the same input.
std::string VcardAndCsvText(std::size_t size) {
    static const char* kNames[] = {"张伟", "王芳", "Li Na", "John Smith", "刘洋", "Maria Garcia"};
    std::mt19937 random(7);
    std::string text;
    while (text.size() < size) {
        const char* name = kNames[random() % 6];
        // The offset keeps the number between 100000000 and 999999998, nine digits in each case,
        // so a phone number is 11 characters with its "13" prefix.
        const std::string phone = "13" + std::to_string(100000000 + random() % 899999999);
        if (random() % 2) {
            text += "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + std::string(name) +
                    "\r\nTEL;CELL:" + phone + "\r\nEND:VCARD\r\n";
        } else {
            text += "\"Inbox\",\"" + phone +
                    "\",\"2026-12-17 09:" + std::to_string(10 + random() % 50) + ":00\",\"" + name +
                    " 你好\"\r\n";
        }
    }
    // The loop stops after the record that crosses the size, so the surplus is cut here. The last
    // record may end mid-line or mid-character, which does not matter to a byte compressor.
    text.resize(size);
    return text;
}

// Random 64-bit words leave deflate nothing to shorten. A tail of fewer than eight bytes would
// stay zero; kDataSize is a multiple of eight, so it has none.
std::string ApkLikeBytes(std::size_t size) {
    std::mt19937_64 random(11);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t value = random();
        std::memcpy(bytes.data() + i, &value, 8);
    }
    return bytes;
}

// Both texts are built on first use and then shared, 64 MiB together. Keeping them inside the
// function matters for the peak-memory child runs, which do not call it and so do not carry that
// memory.
const std::string& Data(int kind) {
    static const std::string text = VcardAndCsvText(kDataSize);
    static const std::string apk = ApkLikeBytes(kDataSize);
    return kind == 0 ? text : apk;
}

// A private folder for the bench's files, removed at exit.
const fs::path& BenchFolder() {
    static const fs::path folder = [] {
        // mkdtemp replaces the X characters in this string in place, so the path returned below is
        // already the real folder.
        std::string pattern = (fs::temp_directory_path() / "backup-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::abort();
        }
        std::atexit([] { fs::remove_all(BenchFolder()); });
        return fs::path(pattern);
    }();
    return folder;
}

std::string MemberFile(int kind) {
    const fs::path path = BenchFolder() / (kind == 0 ? "contacts.vcf" : "app.apk");
    if (!fs::exists(path)) {
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before its path is handed out.
        std::ofstream(path, std::ios::binary) << Data(kind);
    }
    return path.string();
}

// Packs one member file into a package. The benchmark, the summary and the --peak-write child run
// all go through here, so they measure the same operation.
bool WritePackage(const std::string& member, const std::string& package) {
    vexa::backup::BackupPackageWriteState state;
    state.packagePath = package;
    state.kindList = "0=1";
    state.versionText = "2";
    state.memberPaths = {member};
    return vexa::backup::WriteBackupPackageFile(state);
}

// Unpacks into `folder`, which exists and is empty, as the restore does into its staging
// folder.
bool ExtractPackage(const std::string& package, const std::string& folder) {
    vexa::backup::BackupPackageReadState state;
    state.packagePath = package;
    state.targetFolder = folder + "/";
    return vexa::backup::ExtractBackupPackageFile(state) == vexa::backup::kPackageOk;
}

// The counter gives out-0, out-1 and so on, so an extraction does not meet files left by an
// earlier one in this process.
std::string FreshFolder() {
    static int next = 0;
    const fs::path folder = BenchFolder() / ("out-" + std::to_string(next++));
    fs::create_directories(folder);
    return folder.string();
}

// The package is written on the first request for a kind and reused after that; callers ask for it
// before their timing starts.
std::string Package(int kind) {
    const std::string package = (BenchFolder() / (kind == 0 ? "text.bkg" : "apk.bkg")).string();
    if (!fs::exists(package) && !WritePackage(MemberFile(kind), package)) {
        std::abort();
    }
    return package;
}

// compress2 at level 6 of every 10240-byte piece into one 20480-byte buffer.
void RawCompress(const std::string& data, std::vector<std::string>* blocks) {
    Bytef out[kMaxBlockSize];
    for (std::size_t at = 0; at < data.size(); at += kPieceSize) {
        // The last piece is shorter: 33,554,432 bytes make 3,276 full pieces of 10,240 and one of
        // 8,192.
        const std::size_t piece = std::min(kPieceSize, data.size() - at);
        // compress2 reads this as the buffer's capacity and overwrites it with the compressed
        // length. Without the reset, the next piece would be offered only the previous result's
        // size and could fail with Z_BUF_ERROR.
        uLongf length = sizeof(out);
        if (compress2(out, &length, reinterpret_cast<const Bytef*>(data.data() + at), piece, 6) !=
            Z_OK) {
            std::abort();
        }
        // Timed runs pass null, so copying the blocks is not charged to the reference; Blocks
        // passes a vector to keep them for RawInflate.
        if (blocks) {
            blocks->emplace_back(reinterpret_cast<const char*>(out), length);
        }
        benchmark::DoNotOptimize(out);
    }
}

// Compresses a kind's data once and keeps the blocks. The kind indexes the array directly, so it
// must be 0 or 1.
const std::vector<std::string>& Blocks(int kind) {
    static std::vector<std::string> blocks[2];
    if (blocks[kind].empty()) {
        RawCompress(Data(kind), &blocks[kind]);
    }
    return blocks[kind];
}

// inflate of every block into one 20480-byte buffer.
void RawInflate(const std::vector<std::string>& blocks) {
    Bytef out[kMaxBlockSize];
    // The zeroed stream selects zlib's default allocators, and inflateInit needs those fields set
    // beforehand.
    z_stream stream{};
    inflateInit(&stream);
    for (const std::string& block : blocks) {
        // Each block is a complete zlib stream of its own. Resetting starts the next one without
        // freeing and allocating the decoder's state again.
        inflateReset(&stream);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
        stream.avail_in = static_cast<uInt>(block.size());
        stream.next_out = out;
        stream.avail_out = sizeof(out);
        // Z_FINISH expects the whole block to come out in one call, which works because a block
        // holds at most 10,240 bytes and the buffer takes 20,480. A block that is cut short or
        // fails its checksum aborts.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) {
            std::abort();
        }
        benchmark::DoNotOptimize(out);
    }
    inflateEnd(&stream);
}

const char* KindName(int kind) {
    return kind == 0 ? "text" : "apk";
}

void BM_WriteBackupPackageFile(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string member = MemberFile(kind);
    const std::string package = (BenchFolder() / "written.bkg").string();
    for (auto _ : state) {
        if (!WritePackage(member, package)) {
            state.SkipWithError("write failed");
        }
    }
    // Counts uncompressed member bytes, not package bytes, so the rate lines up with
    // BM_RawCompress2.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
    state.SetLabel(KindName(kind));
}

void BM_RawCompress2(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RawCompress(Data(kind), nullptr);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
    state.SetLabel(KindName(kind));
}

void BM_ExtractBackupPackageFile(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string package = Package(kind);
    for (auto _ : state) {
        // Creating and deleting the output folder stays outside the timing, so each iteration is
        // charged for the extraction alone.
        state.PauseTiming();
        const std::string folder = FreshFolder();
        state.ResumeTiming();
        if (!ExtractPackage(package, folder)) {
            state.SkipWithError("extract failed");
        }
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
    state.SetLabel(KindName(kind));
}

void BM_RawInflate(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    // Fetched before the loop, so compressing the blocks is not timed as inflating.
    const auto& blocks = Blocks(kind);
    for (auto _ : state) {
        RawInflate(blocks);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDataSize));
    state.SetLabel(KindName(kind));
}

BENCHMARK(BM_WriteBackupPackageFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawCompress2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractBackupPackageFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Best of three runs, in MB/s of member data; `before` and `after` run outside the timing.
double Throughput(const std::function<void()>& run, const std::function<void()>& before = {},
                  const std::function<void()>& after = {}) {
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        if (before) {
            before();
        }
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (after) {
            after();
        }
        // Decimal megabytes: 33.55 MB in 0.5 s gives 67.1 MB/s. Keeping the best run also discards
        // a first one slowed by filling a cache, such as Blocks in the summary.
        best = std::max(best, kDataSize / 1e6 / took.count());
    }
    return best;
}

// A rate of 60 against a reference of 75 prints 80.0 %. The goal is only printed; missing it does
// not change the exit code.
void PrintRatio(const char* what, const char* kind, double ours, double reference) {
    std::printf("%-34s %-5s %8.1f MB/s  reference %8.1f MB/s  %5.1f %% (goal >= 80 %%)\n", what,
                kind, ours, reference, 100.0 * ours / reference);
}

// The peak resident memory of this process in KiB (VmHWM), -1 when unknown.
long OwnPeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of "VmHWM:"; strtol then passes over the blanks and stops
            // at the unit, so "VmHWM:   5120 kB" gives 5120.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Peak resident memory in KiB of this program run afresh with the arguments, so that nothing
// of the benchmarks above is counted; the run prints its own figure.
long ChildPeakKiB(const std::string& arguments) {
    // The link is resolved here because popen starts a shell, in which /proc/self/exe would name
    // the shell instead of this program.
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    FILE* child = ::popen(("'" + program + "' " + arguments).c_str(), "r");
    if (!child) {
        return -1;
    }
    long peak = -1;
    if (std::fscanf(child, "%ld", &peak) != 1) {
        peak = -1;
    }
    // The child prints its peak even when its operation failed and reports the failure by exit
    // code, so a non-zero status turns the figure into -1.
    return ::pclose(child) == 0 ? peak : -1;
}

void PrintPeakMemory() {
    const char* setting = std::getenv("VEXA_BENCH_LARGE_MEMBER_MB");
    const std::size_t largeMb = setting ? std::strtoul(setting, nullptr, 10) : 1024;
    const fs::path small = BenchFolder() / "small.csv";
    const fs::path large = BenchFolder() / "large.csv";
    std::ofstream(small, std::ios::binary) << VcardAndCsvText(1024);
    {
        // The large member is one 1 MiB chunk written repeatedly. The inner scope closes the
        // stream, so the file is complete on disk before a child run reads it.
        const std::string chunk = VcardAndCsvText(1 << 20);
        std::ofstream out(large, std::ios::binary);
        for (std::size_t i = 0; i < largeMb; ++i) {
            out << chunk;
        }
    }
    // The write must come first, since the extraction unpacks the package it produced. Each step
    // has its own child because VmHWM is a high-water mark that does not fall after an operation.
    const auto measure = [](const fs::path& member) {
        const std::string package = member.string() + ".bkg";
        const long write = ChildPeakKiB("--peak-write " + member.string() + " " + package);
        const std::string folder = FreshFolder();
        const long extract = ChildPeakKiB("--peak-extract " + package + " " + folder);
        fs::remove(package);
        fs::remove_all(folder);
        return std::make_pair(write, extract);
    };
    const auto [smallWrite, smallExtract] = measure(small);
    const auto [largeWrite, largeExtract] = measure(large);
    fs::remove(large);
    std::printf("peak memory, write:   1 KiB member %ld KiB, %zu MiB member %ld KiB\n", smallWrite,
                largeMb, largeWrite);
    std::printf("peak memory, extract: 1 KiB member %ld KiB, %zu MiB member %ld KiB\n",
                smallExtract, largeMb, largeExtract);
}

void PrintSummary() {
    for (int kind = 0; kind < 2; ++kind) {
        const std::string member = MemberFile(kind);
        const std::string written = (BenchFolder() / "summary.bkg").string();
        const double write = Throughput([&] { WritePackage(member, written); });
        const double compress = Throughput([&] { RawCompress(Data(kind), nullptr); });
        PrintRatio("WriteBackupPackageFile / compress2", KindName(kind), write, compress);
        const std::string package = Package(kind);
        std::string folder;
        // The three lambdas share `folder`: one sets a new path before each run, the run extracts
        // into it, and the last removes it after the clock has stopped.
        const double extract =
            Throughput([&] { ExtractPackage(package, folder); }, [&] { folder = FreshFolder(); },
                       [&] { fs::remove_all(folder); });
        const double inflate = Throughput([&] { RawInflate(Blocks(kind)); });
        PrintRatio("ExtractBackupPackageFile / inflate", KindName(kind), extract, inflate);
    }
    PrintPeakMemory();
}

}  // namespace

int main(int argc, char** argv) {
    // One package operation alone, for the peak-memory figures.
    if (argc == 4 && std::string(argv[1]) == "--peak-write") {
        const bool written = WritePackage(argv[2], argv[3]);
        std::printf("%ld\n", OwnPeakKiB());
        return written ? 0 : 1;
    }
    if (argc == 4 && std::string(argv[1]) == "--peak-extract") {
        const bool extracted = ExtractPackage(argv[2], argv[3]);
        std::printf("%ld\n", OwnPeakKiB());
        return extracted ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so whatever remains is a mistyped or
    // unknown option.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
