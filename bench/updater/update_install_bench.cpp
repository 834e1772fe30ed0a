// The updater's two steps on a 200 MB update package (VEXA_BENCH_PACKAGE_MB sets the size):
// the Ed25519 check of the whole package beside SHA-512 over the same bytes (the hash the
// check is made of), and the install (unpack into the private folder, backup of every replaced
// file, rename into place) beside inflating the same entries to /dev/null and beside writing
// the package's size to a file. Figures in MB/s per step.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/base/atomic_replace.h"
#include "platform/base/work_folder.h"
#include "servicesim/services/update_package.h"
#include "updater/renovix/package_archive.h"
#include "updater/renovix/package_file.h"
#include "updater/renovix/package_install.h"

namespace {

namespace fs = std::filesystem;
using namespace vexa;

// Builds one signed update package and times the work done on it, each step beside a plainer
// reference. The package, its key and its signature live in one shared fixture, built on first use
// and read by the benchmarks after that. Each benchmark times its own loop with a steady clock
// besides the library's timing and leaves a rate in a global map. Once the benchmarks have run,
// the entry point reads that map and prints each step beside its reference. The constant here is
// the unpacked size of every file in the package, 5 MiB.
constexpr std::size_t kFileBytes = 5 << 20;

// Unset, zero, negative or non-numeric values all give 200, since atoi turns text without leading
// digits into 0.
std::size_t PackageMegabytes() {
    const char* size = std::getenv("VEXA_BENCH_PACKAGE_MB");
    return size && std::atoi(size) > 0 ? static_cast<std::size_t>(std::atoi(size)) : 200;
}

// Program-like content: half random bytes, half repeated text, as binaries and resources mix.
std::string FileContent(std::size_t index) {
    // Seeding with the index gives each file its own bytes, yet the same ones on every run, so
    // runs work on equal content.
    std::mt19937_64 random(index);
    std::string bytes(kFileBytes, '\0');
    // The random half hardly compresses. It fills bytes 0 to 2621439 in steps of 8, and the bound
    // keeps each 8-byte copy inside that half.
    for (std::size_t i = 0; i + 8 <= kFileBytes / 2; i += 8) {
        const std::uint64_t value = random();
        std::memcpy(bytes.data() + i, &value, 8);
    }
    const std::string line = "resource line " + std::to_string(index) + " of the suite\n";
    // The text is indexed by absolute position, so it may begin mid-line: for index 0 the line has
    // 29 characters and 2621440 % 29 is 14, so this half starts at "0 of the suite".
    for (std::size_t i = kFileBytes / 2; i < kFileBytes; ++i) {
        bytes[i] = line[i % line.size()];
    }
    return bytes;
}

// Owns the temporary folder, the open package file and its mapping for the whole run. The mapping
// is optional because it can be made only after the package has been written and opened.
struct Fixture {
    std::string root;
    std::string packagePath;
    std::string signature;
    renovix::UpdatePublicKey key{};
    std::size_t files = 0;
    int fd = -1;
    std::optional<renovix::MappedPackage> mapped;

    Fixture() {
        // libsodium returns 1 when it is already initialised, so only a negative result is a
        // failure. This must come before the key pair is made.
        if (sodium_init() < 0) {
            std::abort();
        }
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/update-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        // Whole files only: 200 MB gives 40 files of 5 MiB, 12 gives 2, and less than 5 leaves
        // just the folder entry.
        files = PackageMegabytes() * (1 << 20) / kFileBytes;
        std::vector<servicesim::UpdatePackageEntry> entries;
        entries.push_back({"bin", "", servicesim::kUnixFolderMode, true});
        for (std::size_t i = 0; i < files; ++i) {
            entries.push_back({"bin/part" + std::to_string(i) + ".so", FileContent(i)});
        }
        packagePath = root + "/package.zip";
        if (!servicesim::WriteUpdatePackage(packagePath, entries)) {
            std::abort();
        }
        fd = ::open(packagePath.c_str(), O_RDONLY | O_CLOEXEC);
        auto map = renovix::MappedPackage::Map(fd);
        if (!map) {
            std::abort();
        }
        mapped.emplace(std::move(*map));
        unsigned char secret[crypto_sign_SECRETKEYBYTES];
        // A new key pair is made on each run, and the signature covers the mapped bytes, the very
        // ones the verify benchmark checks later.
        crypto_sign_keypair(key.data(), secret);
        // libsodium writes the signature straight into this string, so it must have its full
        // length first.
        signature.resize(crypto_sign_BYTES);
        const std::string_view bytes = mapped->Bytes();
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             secret);
    }
    ~Fixture() {
        // The mapping goes first, while its file is still open and present, then the descriptor,
        // then the folder.
        mapped.reset();
        ::close(fd);
        fs::remove_all(root);
    }

    // An install folder whose every file the package replaces.
    std::string FreshInstall() const {
        // The path is the same on every call. The folder is wiped because an earlier install has
        // already replaced its files, and the names match the package entries so that each
        // packaged file finds an old one to replace.
        const std::string install = root + "/install";
        fs::remove_all(install);
        fs::create_directories(install + "/bin");
        for (std::size_t i = 0; i < files; ++i) {
            platform::AtomicReplaceFileBytes(install + "/bin/part" + std::to_string(i) + ".so",
                                             "old", 0644);
        }
        return install;
    }
};

// Built at the first call, which each benchmark makes before its timed loop, so making and signing
// the package is not measured. Being static, it is destroyed after main returns.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Filled by Record under a short name and read by main under that same name, so the two spellings
// must agree.
std::map<std::string, double> g_megabytesPerSecond;

// The bytes and seconds are those of one iteration. The library gets the total over all
// iterations, while the map keeps the rate of the last one; a repeated benchmark overwrites its
// earlier figure.
void Record(benchmark::State& state, const char* name, std::size_t bytes, double seconds) {
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    g_megabytesPerSecond[name] = bytes / (1 << 20) / seconds;
}

void BM_VerifySignature(benchmark::State& state) {
    Fixture& fixture = Shared();
    const std::string_view bytes = fixture.mapped->Bytes();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!renovix::VerifyPackageSignature(bytes, fixture.signature, fixture.key)) {
            state.SkipWithError("the signature does not verify");
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record(state, "verify", bytes.size(), seconds);
}

// Ed25519 hashes the whole message with SHA-512 when it verifies, so on a large package this is
// close to the least time the check can take.
void BM_Sha512Reference(benchmark::State& state) {
    const std::string_view bytes = Shared().mapped->Bytes();
    unsigned char hash[crypto_hash_sha512_BYTES];
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        crypto_hash_sha512(hash, reinterpret_cast<const unsigned char*>(bytes.data()),
                           bytes.size());
        benchmark::DoNotOptimize(hash);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record(state, "sha512", bytes.size(), seconds);
}

void BM_Install(benchmark::State& state) {
    Fixture& fixture = Shared();
    double seconds = 0;
    for (auto _ : state) {
        // Resetting the install folder and making the work folder stay out of both timings: the
        // library's clock is paused, and the local one starts only after it resumes.
        state.PauseTiming();
        const std::string install = fixture.FreshInstall();
        auto work = platform::PrivateWorkFolder("renovix", install);
        ::mkdirat(work->fd(), "Temp_Unzip", 0700);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!renovix::InstallPackage(
                {install, "1.0.1.0", fixture.mapped->Bytes(), work->path() + "/Temp_Unzip", {}})) {
            state.SkipWithError("the install failed");
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record(state, "install", fixture.mapped->Bytes().size(), seconds);
}

void BM_InflateReference(benchmark::State& state) {
    Fixture& fixture = Shared();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Opening the archive and listing its entries count as part of the time, as does opening
        // the output.
        auto archive = renovix::PackageArchive::Open(fixture.mapped->Bytes());
        std::vector<renovix::PackageEntry> entries;
        archive->ListEntries(entries);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // Folder entries hold no data to inflate. The position in the list is also the index
            // Extract takes, so entries are skipped, not removed.
            if (!entries[i].folder) {
                archive->Extract(i, null);
            }
        }
        ::close(null);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record(state, "inflate", fixture.mapped->Bytes().size(), seconds);
}

void BM_WriteReference(benchmark::State& state) {
    Fixture& fixture = Shared();
    // Filled once before the loop, so only the write is timed; at the default size it holds 200
    // MiB in memory.
    const std::string bytes(fixture.files * kFileBytes, 'w');
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        platform::AtomicReplaceFileBytes(fixture.root + "/written", bytes, 0644);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Record(state, "write", fixture.mapped->Bytes().size(), seconds);
}

// The fixed counts keep the library from choosing its own number of iterations, which matters when
// one pass covers the whole package.
BENCHMARK(BM_VerifySignature)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sha512Reference)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Install)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateReference)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteReference)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark left out by a command line filter has no entry in the map and prints as 0.0.
    const auto figure = [](const char* name) {
        const auto found = g_megabytesPerSecond.find(name);
        return found == g_megabytesPerSecond.end() ? 0.0 : found->second;
    };
    std::printf("\n%zu MB update package, MB/s per step (reference measured in this run):\n",
                PackageMegabytes());
    std::printf("  verify signature  %8.1f   SHA-512 of the same bytes  %8.1f\n", figure("verify"),
                figure("sha512"));
    std::printf("  install           %8.1f   inflate to /dev/null %8.1f, plain file write %8.1f\n",
                figure("install"), figure("inflate"), figure("write"));
    return 0;
}
