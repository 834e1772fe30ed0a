/*
 * Finds the adb program, asks whether a server answers, and starts, restarts or stops one.
 * KeepOrRestart asks first and falls back to Restart, which sends the stop request, ends the child
 * held in started_, pauses and calls Start, in that order, so that the new server does not meet
 * the old one at the endpoint. started_ ties these calls together: Start fills it once the server
 * answers, EndStartedServer empties it. Once the program is found, Restart reports failures
 * through the last error and not through its return value.
 */
#include "korlib/connect/bridge_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "common/korlib.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/link_settings.h"
#include "outside/jotter/jotter.h"
#include "platform/base/process.h"
#include "platform/base/program_folder.h"
#include "platform/base/runtime_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPauseBetweenStopAndStart = std::chrono::milliseconds(100);
// A server that takes longer to tell its version is taken for one that does not answer.
constexpr int kServerAnswerWaitMs = 2000;
// How often a starting server is asked whether it answers.
constexpr auto kStartPoll = std::chrono::milliseconds(100);

// A folder can carry execute permission too, so access alone would take one for a program; the
// regular-file test rules it out. stat follows links, so a link to a program counts.
bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Returns the first hit in PATH order. For "/opt/bin::/bin" the candidates for adb are
// /opt/bin/adb, ./adb and /bin/adb. An unset or empty PATH falls back to the three usual folders.
std::optional<std::string> SearchPath(const std::string& name) {
    const char* variable = std::getenv("PATH");
    const std::string_view path = variable && *variable ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
        // The last entry has no colon after it: find gives npos, and min turns that into the
        // length. start then becomes length + 1, which ends the loop. The <= in the condition lets
        // an empty entry after a trailing colon still be looked at.
        const std::size_t colon = std::min(path.find(':', start), path.size());
        // An empty entry stands for the working folder.
        const std::string_view folder =
            colon == start ? std::string_view(".") : path.substr(start, colon - start);
        std::string candidate;
        candidate.reserve(folder.size() + 1 + name.size());
        candidate.append(folder).append(1, '/').append(name);
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        start = colon + 1;
    }
    return std::nullopt;
}

// The endpoint options must stand before the command: port 5037 with kill-server gives "adb -P
// 5037 kill-server".
std::vector<std::string> ServerCommand(const std::string& program,
                                       const vexa::platform::SocketEndpoint& server,
                                       std::initializer_list<const char*> command) {
    std::vector<std::string> arguments{program};
    for (std::string& argument : BridgeServerArguments(server)) {
        arguments.push_back(std::move(argument));
    }
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

// A socket file is made by the server in its folder: only a folder that no other user may
// enter keeps the server to this user.
bool HasPrivateFolder(const vexa::platform::SocketEndpoint& server) {
    // A TCP endpoint has no folder to protect.
    if (!server.IsUnixFile()) {
        return true;
    }
    const std::string folder = std::filesystem::path(server.path).parent_path().string();
    if (vexa::platform::EnsurePrivateFolder(folder)) {
        return true;
    }
    LOG_Error("[TBridgeImpl] %s is open to other users: no server is started there.%s:%d",
              folder.c_str(), __FILE__, __LINE__);
    return false;
}

// Ends a child that overran its limit, by its process id, and reaps it.
void EndOverrunChild(vexa::platform::Process& process, const std::string& what, int limitMs) {
    LOG_Error("[TBridgeImpl] %s did not end within %d ms: process %d ended.%s:%d", what.c_str(),
              limitMs, static_cast<int>(process.Pid()), __FILE__, __LINE__);
    process.Kill();
    process.Wait();
    korSetLastError(err_helper_process_failed);
}

}  // namespace

// Program and endpoint are kept as they were at the start, so that a later stop reaches this
// server even when the link settings have changed since.
struct BridgeServerControl::Started {
    std::string program;
    vexa::platform::SocketEndpoint server;
    vexa::platform::Process process;
};

std::vector<std::string> BridgeServerArguments(const vexa::platform::SocketEndpoint& server) {
    if (server.IsUnixFile()) {
        return {"-L", server.Spec()};
    }
    return {"-P", std::to_string(server.port)};
}

// The list must hold at least the program: front and back are read for the log lines without a
// test.
bool RunHelperCommand(const std::vector<std::string>& arguments, int limitMs) {
    vexa::platform::ProcessOptions options;
    options.output = vexa::platform::ProcessOptions::Output::Discard;
    vexa::platform::Process process;
    if (!process.Start(arguments, options)) {
        LOG_Error("[TBridgeImpl] cannot run %s: %s.%s:%d", arguments.front().c_str(),
                  process.StartError().c_str(), __FILE__, __LINE__);
        korSetLastError(err_helper_process_failed);
        return false;
    }
    // A negative limit becomes 0. Cast to unsigned as it is, -1 would mean a wait of 4294967295
    // ms, some 49 days.
    if (!process.Wait(static_cast<std::uint32_t>(std::max(limitMs, 0)))) {
        EndOverrunChild(process, arguments.front() + " " + arguments.back(), limitMs);
        return false;
    }
    if (process.ExitCode() != 0) {
        LOG_Error("[TBridgeImpl] %s %s ended with %d.%s:%d", arguments.front().c_str(),
                  arguments.back().c_str(), process.ExitCode(), __FILE__, __LINE__);
        korSetLastError(err_helper_process_failed);
        return false;
    }
    return true;
}

bool RunBridgeClient(const std::vector<std::string>& arguments, int limitMs) {
    const std::optional<std::string> program = BridgeServerControl::FindProgram();
    const std::optional<vexa::platform::SocketEndpoint> server = BridgeServerEndpoint();
    if (!program || !server) {
        return false;
    }
    std::vector<std::string> command{*program};
    for (std::string& argument : BridgeServerArguments(*server)) {
        command.push_back(std::move(argument));
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunHelperCommand(command, limitMs);
}

std::optional<std::string> BridgeServerControl::FindProgram() {
    const std::string configured = ReadLinkSettings().bridgeProgram;
    std::optional<std::string> found;
    // An empty setting goes to the search too, where candidates such as "/usr/bin/" are folders
    // and fail the file test. In the other branch the text holds at least a slash, so front is
    // valid.
    if (configured.find('/') == std::string::npos) {
        found = SearchPath(configured);
    } else {
        const std::string path =
            configured.front() == '/' ? configured : vexa::platform::ProgramFile(configured);
        if (IsExecutableFile(path)) {
            found = path;
        }
    }
    if (!found) {
        LOG_Error("[TBridgeImpl] file \"%s\" not found.%s:%d", configured.c_str(), __FILE__,
                  __LINE__);
    }
    return found;
}

bool BridgeServerAnswers() {
    // Failed tries are normal while a server starts up, and the socket calls set the last error on
    // them. It is put back below, so that asking leaves no trace for the caller.
    const int lastError = korGetLastError();
    BridgeSocket bridge(kServerAnswerWaitMs);
    int version = 0;
    const bool answers = bridge.Connect() && bridge.GetServerVersion(&version);
    korSetLastError(lastError);
    // Version 31 passes; 30 counts as no answer, which makes KeepOrRestart replace a server that
    // is running but too old.
    if (answers && version < kOldestBridgeServerVersion) {
        LOG_Info("[TBridgeImpl] the server speaks version %d, older than %d.%s:%d", version,
                 kOldestBridgeServerVersion, __FILE__, __LINE__);
        return false;
    }
    return answers;
}

BridgeServerControl::BridgeServerControl(BridgeServerLimits limits) : limits_(limits) {}

// Defined here because unique_ptr needs the complete Started to destroy it, and the header just
// declares that type.
BridgeServerControl::~BridgeServerControl() = default;

bool BridgeServerControl::KeepOrRestart() {
    // Looked for first, so that false means one thing to the caller, a missing program. True does
    // not promise a server: Restart also returns it when the start failed.
    if (!FindProgram()) {
        return false;
    }
    return BridgeServerAnswers() || Restart();
}

bool BridgeServerControl::Restart() {
    const std::optional<std::string> program = FindProgram();
    if (!program) {
        return false;
    }
    const std::optional<vexa::platform::SocketEndpoint> server = BridgeServerEndpoint();
    if (!server) {
        korSetLastError(err_helper_process_failed);
        return true;
    }
    // The stop request below goes to the new endpoint and would miss a server still listening at
    // the old one.
    if (started_ && !(started_->server == *server)) {
        StopIfStarted();  // the settings moved the server: the old one of this object goes
    }
    if (!HasPrivateFolder(*server)) {
        korSetLastError(err_helper_process_failed);
        return true;
    }
    // Reaches whatever server listens there, also one that this object did not start. The result
    // is not used: with no server to stop, the start must still be tried.
    AskToStop(*program, *server);
    // Must come before Start, which puts a new child into started_: the old one has to be gone and
    // reaped by then.
    if (started_) {
        EndStartedServer();
    }
    std::this_thread::sleep_for(kPauseBetweenStopAndStart);
    Start(*program, *server);
    return true;
}

void BridgeServerControl::AskToStop(const std::string& program,
                                    const vexa::platform::SocketEndpoint& server) {
    RunHelperCommand(ServerCommand(program, server, {"kill-server"}), limits_.stopCommandMs);
}

bool BridgeServerControl::Start(const std::string& program,
                                const vexa::platform::SocketEndpoint& server) {
    // Held locally until the server answers. On the failure returns below started_ stays as
    // Restart left it, empty, so StopIfStarted has nothing to do.
    auto started = std::make_unique<Started>();
    started->program = program;
    started->server = server;
    vexa::platform::ProcessOptions options;
    options.output = vexa::platform::ProcessOptions::Output::Discard;
    // A server that the adb client started would be nobody's child: this one stays a child
    // of the suite, so that it can be told apart and ended by its process id.
    if (!started->process.Start(ServerCommand(program, server, {"nodaemon", "server"}), options)) {
        LOG_Error("[TBridgeImpl] cannot run %s: %s.%s:%d", program.c_str(),
                  started->process.StartError().c_str(), __FILE__, __LINE__);
        korSetLastError(err_helper_process_failed);
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(limits_.startMs);
    // One ask can itself take seconds on a silent server, and the deadline is looked at between
    // asks, so the wait can run past startMs by the length of an ask and a pause.
    while (!BridgeServerAnswers()) {
        // Wait(0) just looks. A server that quits at once is reported now with its exit code, and
        // not as silent after the whole limit.
        if (started->process.Wait(0)) {
            LOG_Error("[TBridgeImpl] the server %s ended with %d.%s:%d", server.Describe().c_str(),
                      started->process.ExitCode(), __FILE__, __LINE__);
            korSetLastError(err_helper_process_failed);
            return false;
        }
        if (Clock::now() >= deadline) {
            EndOverrunChild(started->process, "the server " + server.Describe() + " to answer",
                            limits_.startMs);
            return false;
        }
        std::this_thread::sleep_for(kStartPoll);
    }
    started_ = std::move(started);
    return true;
}

// Expects a started server that was asked to stop or has ended already: it waits for the end and
// does not ask itself. Either way the child is waited for before started_ is emptied.
void BridgeServerControl::EndStartedServer() {
    vexa::platform::Process& process = started_->process;
    if (!process.Wait(static_cast<std::uint32_t>(limits_.serverExitMs))) {
        EndOverrunChild(process, "the server " + started_->server.Describe() + " to stop",
                        limits_.serverExitMs);
    }
    started_.reset();
}

void BridgeServerControl::StopIfStarted() {
    if (!started_) {
        return;
    }
    // A child that has ended by itself is not asked: the request goes by endpoint and would stop
    // another server that has taken the place since.
    if (!started_->process.Wait(0)) {
        AskToStop(started_->program, started_->server);
    }
    EndStartedServer();
}
