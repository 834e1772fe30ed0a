// The file manager's transfer engine over the simulated phone through a Wi-Fi session, with
// the real window and progress dialog offscreen: imports of one large file, of many small
// files and of a tree of folders. Columns: bytes_per_second (MB/s), items_per_second
// (files/s), progress_posts (the dialog gets at most 101 per file), max_ui_stall_ms (the
// longest gap between 1 ms ticks of the window thread's event loop during the run) and,
// beside them in the same run, the plain local copy of the same bytes (reference_MBps).
// The sizes follow the goals (1 x 2 GiB, 20,000 x 4 KiB, 2,000 folders); VEXA_BENCH_LARGE_MIB
// makes the large file smaller where the disk has no room for two copies of it, and
// VEXA_BENCH_SMALL_FILES sets the number of small files: the phone takes each Wi-Fi upload
// as complete 500 ms after its last byte, so 20,000 files take at least 2.8 hours. The uploads
// run unpaced ("[bulk] PauseMs=0"): at the companion app's pace of 4096 bytes every 30 ms
// any Wi-Fi upload goes at about 133 KB/s, whatever the engine costs.
// Run: build/bench/file_engine_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/files/ui/file_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "bench/ui_bench_main.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "platform/ui/window_bridge.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAddress = "127.0.61.90";

// A size or count from the environment, else the goal's.
std::uint64_t FromEnvironment(const char* name, std::uint64_t goal) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : goal;
}

std::uint64_t LargeBytes() {
    return FromEnvironment("VEXA_BENCH_LARGE_MIB", 2048) << 20;
}

void WriteFileOfSize(const fs::path& path, std::uint64_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\x5a');
    for (std::uint64_t left = size; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// One phone, one session, one window for the whole program.
struct Rig {
    vexa::test::TempFolders folders;
    vexa::phonesim::PhoneSimulator phone{vexa::phonesim::SimulatorOptions{kAddress, 0}};
    std::unique_ptr<DeviceGuardState> guard;
    std::unique_ptr<FsModel> model;
    std::unique_ptr<CFileWnd> window;
    bool ready = false;
    std::string problem = "the simulated phone did not start";

    // The build's skin: VEXA_BIN_DIR, else the bin folder beside this program's folder.
    static std::string SkinFile() {
        if (const char* bin = std::getenv("VEXA_BIN_DIR"); bin && *bin)
            return std::string(bin) + "/skin/config.xml";
        return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() /
                "bin/skin/config.xml")
            .string();
    }

    Rig() {
        phone.Store().UseSamplePhone(3);
        if (!phone.Start() || !phone.Discovery().Start(kAddress, 0))
            return;
        folders.WriteFile("program/Korlib.ini",
                          "[phone]\nChannelPort=" + std::to_string(phone.ProtocolPort()) +
                              "\n[discovery]\nAddress=" + kAddress +
                              "\nPort=" + std::to_string(phone.Discovery().Port()) +
                              // Unpaced: the engine's own cost, not the companion app's pace.
                              "\n[bulk]\nPauseMs=0\n");
        vexa::IConnectionManager* bridge = korInitialize();
        int error = -1;
        vexa::TSession* session = bridge ? bridge->OpenWifiSession(L"1234", &error) : nullptr;
        if (!session) {
            problem = "no phone session";
            return;
        }
        if (!vexa::app::LoadAppSkin(vexa::text::Utf8ToWide(SkinFile()))) {
            problem = "no skin at " + SkinFile();
            return;
        }
        session->GetFileSystem()->RefreshStorage();
        guard = std::make_unique<DeviceGuardState>();
        model = std::make_unique<FsModel>();
        model->SetSession(session);
        model->LoadRoots();
        window = std::make_unique<CFileWnd>(model.get());
        ready = window->Create(nullptr) != FALSE;
        problem = ready ? "" : "the file manager window was not created";
        window->ShowWindow(SW_SHOW);
    }
    ~Rig() {
        window.reset();
        model.reset();
        guard.reset();
        korCleanup();
    }
};

// Made on first use; its window goes before the application does.
Rig& TheRig() {
    static std::unique_ptr<Rig> rig;
    if (!rig) {
        rig = std::make_unique<Rig>();
        AtBenchmarksEnd([] { rig.reset(); });
    }
    return *rig;
}

// Imports the PC path into a fresh phone folder; reports the run's figures.
void RunImport(benchmark::State& state, const fs::path& source, std::uint64_t bytes,
               std::int64_t files) {
    Rig& rig = TheRig();
    if (!rig.ready) {
        state.SkipWithError(rig.problem.c_str());
        return;
    }
    // Any box that opens (a failure) is answered so that the run ends.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = dynamic_cast<CVexaMessageBoxImpl*>(
                CWnd::FromHandle(vexa::ui::bridge::WindowHandleOf(widget)));
            if (box && widget->isVisible() && !box->HasEnded())
                box->EndDialog(IDOK);
        }
    });
    boxes.start(10);
    double stallMs = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        stallMs = std::max(stallMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    const fs::path host = rig.phone.Files().HostRoot() / "mnt/sdcard";
    int posts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(host / source.filename(), ignored);
        rig.window->Refresh();
        sinceTick.start();
        tick.start(1);
        state.ResumeTiming();
        rig.window->ImportPcFiles({vexa::text::Utf8ToWide(source.string())});
        state.PauseTiming();
        tick.stop();
        posts = rig.window->ProgressPosts();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.SetItemsProcessed(files * state.iterations());
    state.counters["progress_posts"] = posts;
    state.counters["max_ui_stall_ms"] = stallMs;
    // The same bytes copied locally, in this run.
    const auto start = std::chrono::steady_clock::now();
    const fs::path copy = fs::path(rig.folders.root()) / "reference";
    fs::remove_all(copy);
    fs::copy(source, copy, fs::copy_options::recursive);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["reference_MBps"] = seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
    fs::remove_all(copy);
}

void BM_ImportOneLargeFile(benchmark::State& state) {
    const fs::path source = fs::path(TheRig().folders.root()) / "large.bin";
    if (!fs::exists(source))
        WriteFileOfSize(source, LargeBytes());
    RunImport(state, source, LargeBytes(), 1);
}
BENCHMARK(BM_ImportOneLargeFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ImportManySmallFiles(benchmark::State& state) {
    const fs::path source = fs::path(TheRig().folders.root()) / "small";
    const int count = static_cast<int>(FromEnvironment("VEXA_BENCH_SMALL_FILES", 20000));
    if (!fs::exists(source)) {
        for (int i = 0; i < count; ++i)
            WriteFileOfSize(source / ("f" + std::to_string(i) + ".bin"), 4096);
    }
    RunImport(state, source, 4096ull * count, count);
}
BENCHMARK(BM_ImportManySmallFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ImportFolderTree(benchmark::State& state) {
    const fs::path source = fs::path(TheRig().folders.root()) / "tree";
    if (!fs::exists(source)) {
        for (int i = 0; i < 2000; ++i)
            fs::create_directories(source / ("d" + std::to_string(i / 50)) /
                                   ("e" + std::to_string(i)));
    }
    RunImport(state, source, 0, 2000);
}
BENCHMARK(BM_ImportFolderTree)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
