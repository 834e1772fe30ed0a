#include "korlib/connect/bridge_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "common/korlib.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/link_settings.h"
#include "outside/jotter/jotter.h"
#include "platform/base/process.h"
#include "platform/base/program_folder.h"

namespace {

constexpr auto kPauseBetweenStopAndStart = std::chrono::milliseconds(100);
// A server that takes longer to tell its version is taken for one that does not answer.
constexpr int kServerAnswerWaitMs = 2000;

bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> SearchPath(const std::string& name) {
    const char* variable = std::getenv("PATH");
    const std::string_view path = variable && *variable ? variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= path.size()) {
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

std::vector<std::string> ServerCommand(const std::string& program, std::uint16_t port,
                                       const char* command) {
    return {program, "-P", std::to_string(port), command};
}

}  // namespace

bool RunHelperCommand(const std::vector<std::string>& arguments) {
    vexa::platform::ProcessOptions options;
    options.output = vexa::platform::ProcessOptions::Output::Discard;
    vexa::platform::Process process;
    if (!process.Start(arguments, options)) {
        LOG_Error("[TBridgeImpl] cannot run %s: %s.%s:%d", arguments.front().c_str(),
                  process.StartError().c_str(), __FILE__, __LINE__);
        korSetLastError(err_helper_process_failed);
        return false;
    }
    process.Wait();
    if (process.ExitCode() != 0) {
        LOG_Error("[TBridgeImpl] %s %s ended with %d.%s:%d", arguments.front().c_str(),
                  arguments.back().c_str(), process.ExitCode(), __FILE__, __LINE__);
        korSetLastError(err_helper_process_failed);
        return false;
    }
    return true;
}

std::optional<std::string> BridgeServerControl::FindProgram() {
    const std::string configured = ReadLinkSettings().bridgeProgram;
    std::optional<std::string> found;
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
    const int lastError = korGetLastError();
    BridgeSocket bridge(kServerAnswerWaitMs);
    int version = 0;
    const bool answers = bridge.Connect() && bridge.GetServerVersion(&version);
    korSetLastError(lastError);
    if (answers && version < kOldestBridgeServerVersion) {
        LOG_Info("[TBridgeImpl] the server speaks version %d, older than %d.%s:%d", version,
                 kOldestBridgeServerVersion, __FILE__, __LINE__);
        return false;
    }
    return answers;
}

bool BridgeServerControl::KeepOrRestart() {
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
    const std::uint16_t port = ReadLinkSettings().bridgePort;
    RunHelperCommand(ServerCommand(*program, port, "kill-server"));
    std::this_thread::sleep_for(kPauseBetweenStopAndStart);
    if (RunHelperCommand(ServerCommand(*program, port, "start-server"))) {
        started_ = Started{*program, port};
    }
    return true;
}

void BridgeServerControl::StopIfStarted() {
    if (started_) {
        RunHelperCommand(ServerCommand(started_->program, started_->port, "kill-server"));
        started_.reset();
    }
}
