// The main program's first window beside a bare Qt window, each started as a new process the
// same way in the same run, on the offscreen screen unless QT_QPA_PLATFORM names another:
// first_window_ms, the time from the start of the process to its window shown and painted (the
// bare window says so on its output; the main program's window answers other programs right
// after its first paint), and the ratio of the two (the project's goal: at most 6). Then, with
// the window up and no phone, rss_mb: the peak over a few seconds of the program's resident
// memory together with that of the web engine helpers (QtWebEngineProcess) it started (the
// project's goal: under 80 MB), and helpers, how many there were.
// VEXA_BENCH_OBSERVE_MS sets how long the memory is watched (default 4000).
// Run: build/bench/first_window_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/process.h"
#include "platform/base/window_endpoint.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_folders.h"

namespace {

using Clock = std::chrono::steady_clock;
using vexa::platform::Process;
using vexa::platform::ProcessOptions;

constexpr char kMainWindowClass[] = "VexaMobileZunariaWnd";
constexpr char kInstanceProperty[] = "VexaPhoneZunaria";
constexpr std::uint64_t kInstanceValue = 0x9D4E;
constexpr int kStartLimitMs = 60000;
constexpr double kGoalRatio = 6.0;
constexpr double kGoalMiB = 80.0;

int ObserveMs() {
    const char* value = std::getenv("VEXA_BENCH_OBSERVE_MS");
    return value ? std::atoi(value) : 4000;
}

ProcessOptions ChildOptions() {
    ProcessOptions options;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    options.environment = {{"QT_QPA_PLATFORM", platform ? platform : "offscreen"}};
    // As root Chromium starts only without its sandbox, as with the run command.
    if (::geteuid() == 0) {
        options.environment.emplace_back("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    options.output = ProcessOptions::Output::Capture;
    return options;
}

// A field of /proc/<pid>/status in KiB (0 when the process is gone).
double StatusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::strtod(line.c_str() + field.size() + 1, nullptr);
        }
    }
    return 0;
}

struct ProcessInfo {
    pid_t parent = 0;
    std::string name;
};

std::map<pid_t, ProcessInfo> ProcessTable() {
    std::map<pid_t, ProcessInfo> table;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // pid (comm) state ppid ...: the command name may hold spaces and parentheses.
        const std::size_t open = line.find('(');
        const std::size_t close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        ProcessInfo info;
        rest >> state >> info.parent;
        info.name = line.substr(open + 1, close - open - 1);
        table[static_cast<pid_t>(std::stoi(name))] = info;
    }
    return table;
}

// The resident memory of the program and of the web engine helpers below it, in MiB.
struct Footprint {
    double mib = 0;
    int helpers = 0;
};

Footprint FootprintOf(pid_t program) {
    const std::map<pid_t, ProcessInfo> table = ProcessTable();
    Footprint footprint;
    double kib = StatusKiB(program, "VmRSS");
    for (const auto& [pid, info] : table) {
        // The kernel's command name is cut to 15 characters: "QtWebEngineProc".
        if (info.name.rfind("QtWebEngineProc", 0) != 0) {
            continue;
        }
        for (pid_t up = info.parent; up > 1;) {
            if (up == program) {
                kib += StatusKiB(pid, "VmRSS");
                ++footprint.helpers;
                break;
            }
            const auto found = table.find(up);
            up = found == table.end() ? 0 : found->second.parent;
        }
    }
    footprint.mib = kib / 1024.0;
    return footprint;
}

// Polls every millisecond until `shown` answers true; the time since `start` in ms, or a
// negative value when the process ended or the limit passed first.
double MsUntil(Process& process, Clock::time_point start, const std::function<bool()>& shown) {
    while (Clock::now() - start < std::chrono::milliseconds(kStartLimitMs)) {
        if (shown()) {
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        if (process.Wait(1)) {
            return -1;
        }
    }
    return -1;
}

Footprint PeakFootprint(pid_t program) {
    Footprint peak;
    const auto end = Clock::now() + std::chrono::milliseconds(ObserveMs());
    while (Clock::now() < end) {
        const Footprint now = FootprintOf(program);
        if (now.mib > peak.mib) {
            peak = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return peak;
}

void Stop(Process& process) {
    process.Signal(SIGTERM);
    if (!process.Wait(15000)) {
        process.Kill();
        process.Wait(5000);
    }
}

struct Measure {
    double firstWindowMs = -1;
    Footprint footprint;
};

Measure BareWindow() {
    Process process;
    Measure measure;
    const auto start = Clock::now();
    if (!process.Start({VEXA_BENCH_BARE_WINDOW}, ChildOptions())) {
        return measure;
    }
    measure.firstWindowMs = MsUntil(
        process, start, [&] { return process.Output().find("shown") != std::string::npos; });
    if (measure.firstWindowMs >= 0) {
        measure.footprint = PeakFootprint(process.Pid());
    }
    Stop(process);
    return measure;
}

// The main program in a program folder of its own: the product skin and action map, and a
// phone bridge that cannot start on a port no one serves, so that no phone is ever found.
struct ProgramFolder {
    vexa::test::TempFolders folders;
    ProgramFolder() {
        const std::string bin = VEXA_BENCH_PROGRAM_DIR;
        folders.WriteFile("program/Korlib.ini", "[bridge]\nProgram=no-such-folder/adb\nPort=" +
                                                    std::to_string(vexa::test::FreeTcpPort()) +
                                                    "\n");
        folders.WriteFile("program/ActionMap.xml",
                          vexa::test::TempFolders::ReadFile(bin + "/ActionMap.xml"));
        std::filesystem::create_symlink(bin + "/skin", folders.programFolder() + "/skin");
    }
};

bool MainWindowAnswers() {
    const auto window = vexa::platform::RemoteWindow::FindByClass(kMainWindowClass);
    return window && window->GetProperty(kInstanceProperty) == kInstanceValue;
}

// Started inside the program folder of a ProgramFolder.
Measure MainProgram() {
    Process process;
    Measure measure;
    const auto start = Clock::now();
    if (!process.Start({std::string(VEXA_BENCH_PROGRAM_DIR) + "/VexaPhoneZunari"},
                       ChildOptions())) {
        return measure;
    }
    measure.firstWindowMs = MsUntil(process, start, MainWindowAnswers);
    if (measure.firstWindowMs >= 0) {
        measure.footprint = PeakFootprint(process.Pid());
    }
    Stop(process);
    return measure;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each iteration starts the bare window and then the main program, so that both meet the
// same load of the machine; the counters are the medians.
void BM_FirstWindow(benchmark::State& state) {
    const ProgramFolder folder;
    std::vector<double> bare;
    std::vector<double> program;
    std::vector<double> ratio;
    std::vector<double> bareMib;
    std::vector<double> programMib;
    int helpers = 0;
    for (auto _ : state) {
        const Measure reference = BareWindow();
        const Measure measured = MainProgram();
        if (reference.firstWindowMs < 0 || measured.firstWindowMs < 0) {
            state.SkipWithError("a window did not appear");
            return;
        }
        state.SetIterationTime(measured.firstWindowMs / 1000.0);
        bare.push_back(reference.firstWindowMs);
        program.push_back(measured.firstWindowMs);
        ratio.push_back(measured.firstWindowMs / reference.firstWindowMs);
        bareMib.push_back(reference.footprint.mib);
        programMib.push_back(measured.footprint.mib);
        helpers = std::max(helpers, measured.footprint.helpers);
    }
    state.counters["bare_window_ms"] = Median(bare);
    state.counters["first_window_ms"] = Median(program);
    state.counters["ratio"] = Median(ratio);
    state.counters["goal_ratio"] = kGoalRatio;
    state.counters["bare_rss_mb"] = Median(bareMib);
    state.counters["rss_mb"] = Median(programMib);
    state.counters["goal_rss_mb"] = kGoalMiB;
    state.counters["helpers"] = helpers;
}
BENCHMARK(BM_FirstWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
