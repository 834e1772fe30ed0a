/*
 * Starts programs with posix_spawnp and builds a private adb server for tests on top of that.
 * RunProgram collects the output of a short command through pipes, while ChildProgram holds the
 * pid of one that runs on and writes to a file. The server object makes a temporary folder, picks
 * a port and launches the server as a ChildProgram; its client calls then pass the same port and
 * environment to adb. On destruction the server is stopped before its folder is removed. The code
 * waits by polling against deadlines on a steady clock.
 */
#include "phonesim/adb/tests/adb_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/base/tcp_socket.h"

extern char** environ;

namespace vexa::phonesim::adb::test {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The environment of this process with the entries given replacing those of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> merged;
    // An entry without "=" is its own name, since substr then takes the whole text. So a bare
    // "ADB_VENDOR_KEYS" drops the inherited variable here and is not added back below.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& override : overrides) {
            replaced = replaced || nameOf(override) == nameOf(text);
        }
        if (!replaced) {
            merged.push_back(text);
        }
    }
    for (const std::string& override : overrides) {
        if (override.find('=') != std::string::npos) {
            merged.push_back(override);
        }
    }
    return merged;
}

// The pointers lead into the strings given, which must stay alive and unchanged while they are
// used. The null at the end is how the spawn call finds the end of the list.
std::vector<char*> PointersOf(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// argv is taken by value because posix_spawnp wants pointers to writable text. A program name
// without a slash is looked up in PATH.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& environment,
            posix_spawn_file_actions_t* actions) {
    std::vector<std::string> env = MergedEnvironment(environment);
    std::vector<char*> argPointers = PointersOf(argv);
    std::vector<char*> envPointers = PointersOf(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argPointers[0], actions, nullptr, argPointers.data(),
                     envPointers.data()) != 0) {
        return -1;
    }
    return pid;
}

// Waits for the child; false when it still runs after the time-out.
bool WaitFor(pid_t pid, std::chrono::milliseconds timeout, int* exitCode) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // A normal end gives the program's own code, and death by a signal gives 128 plus its
        // number, so SIGKILL (9) reads as 137.
        if (done == pid) {
            *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (done < 0 || Clock::now() >= deadline) {
            // When waitpid fails there is no child left to wait for: this counts as ended, and
            // exitCode keeps its earlier value.
            return done < 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The blocking waitpid is short, since SIGKILL cannot be caught, and it leaves no zombie behind.
void KillAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         std::chrono::milliseconds timeout) {
    ProgramResult result;
    int outPipe[2];
    int errPipe[2];
    // With close-on-exec, the child keeps just the copies made as its descriptors 1 and 2. A
    // program started from another thread does not inherit a write end either, which would hold
    // back the end of the output.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        return result;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    const pid_t pid = Spawn(argv, environment, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its own write ends, or the reads below would never see the end of the
    // output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }

    const auto deadline = Clock::now() + timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    bool timedOut = false;
    // Both pipes are drained in one loop: a program that fills the pipe nobody reads would block,
    // and the other pipe would never end.
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // After an interrupted poll the time left is worked out afresh, so signals do not extend
        // the time-out.
        if (poll(fds, 2, static_cast<int>(left.count())) < 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                // poll skips a negative descriptor and sets its revents to 0, so the array can
                // keep its two places.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
        }
    }
    // Closed pipes do not prove that the program has ended, so it gets another 500 ms to exit
    // before it is killed. In both cases a killed program reports -1.
    if (timedOut || !WaitFor(pid, std::chrono::milliseconds(500), &result.exitCode)) {
        KillAndReap(pid);
        result.exitCode = -1;
    }
    return result;
}

ChildProgram::~ChildProgram() {
    Kill();
}

bool ChildProgram::Start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         const std::string& outputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Append mode keeps what earlier runs wrote, so the log holds each launch attempt of a server.
    // Errors go to the same file through the dup2 below.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The old pid is overwritten, so call this only when no program is held.
    pid_ = Spawn(argv, environment, &actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid_ > 0;
}

// Asking also reaps a program that has ended. The pid is then forgotten, because the system may
// give it to another process, which Kill must not hit.
bool ChildProgram::Running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) {
        return true;
    }
    pid_ = -1;
    return false;
}

// True also when no program is held; the exit code is dropped.
bool ChildProgram::Wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) {
        return true;
    }
    int exitCode = 0;
    if (!WaitFor(pid_, timeout, &exitCode)) {
        return false;
    }
    pid_ = -1;
    return true;
}

void ChildProgram::Kill() {
    if (pid_ > 0) {
        KillAndReap(pid_);
        pid_ = -1;
    }
}

std::uint16_t FreeLoopbackPort() {
    std::uint16_t port = 0;
    // Port 0 lets the system choose a free port, which is written to port.
    platform::ListenTcp("127.0.0.1", 0, &port);  // closed again at once
    return port;
}

PrivateAdbServer::PrivateAdbServer(bool scanEmulatorPorts) : scanEmulatorPorts_(scanEmulatorPorts) {
    std::string pattern = (fs::temp_directory_path() / "phonesim-adb-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place. Without a folder nothing is launched
    // and started() stays false.
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    folder_ = pattern;
    // A port taken by someone else between the choice and the server's bind: try again.
    for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
        started_ = Launch();
    }
}

PrivateAdbServer::~PrivateAdbServer() {
    if (started_) {
        // The server is asked to quit first and killed by pid only if it is still there two
        // seconds later. The folder goes last, since the server's log and keys are in it.
        Adb({"kill-server"}, std::chrono::seconds(2));
        if (!server_.Wait(std::chrono::seconds(2))) {
            server_.Kill();
        }
    }
    std::error_code ignored;
    if (!folder_.empty() && !std::getenv("VEXA_KEEP_TEST_FOLDERS")) {
        fs::remove_all(folder_, ignored);
    }
}

// The bare names at the end are removed from the inherited environment, so that settings in a
// developer's shell cannot steer the tests to another device, key or server. Server and clients
// both run with this list.
std::vector<std::string> PrivateAdbServer::Environment() const {
    // The server keeps its key pair under HOME; it looks for no USB or network phones, so
    // that it sees only the devices a test attaches.
    return {"HOME=" + folder_,
            scanEmulatorPorts_ ? "ADB_EMU=1" : "ADB_EMU=0",
            "ADB_USB=0",
            "ADB_MDNS=0",
            "ANDROID_SERIAL",
            "ADB_VENDOR_KEYS",
            "ANDROID_ADB_SERVER_ADDRESS",
            "ANDROID_ADB_SERVER_PORT"};
}

bool PrivateAdbServer::Launch() {
    port_ = FreeLoopbackPort();
    // "nodaemon" keeps the server in the foreground, so the pid held by server_ is that of the
    // server itself.
    if (port_ == 0 || !server_.Start({"adb", "-P", std::to_string(port_), "nodaemon", "server"},
                                     Environment(), folder_ + "/server.log")) {
        return false;
    }
    if (WaitUntilListening(std::chrono::seconds(5))) {
        return true;
    }
    // Frees server_ for the next attempt, which starts on a newly chosen port.
    server_.Kill();
    return false;
}

bool PrivateAdbServer::WaitUntilListening(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // A server that has already ended, for example because its port was taken, stops the wait at
    // once instead of using up the five seconds.
    while (Clock::now() < deadline && server_.Running()) {
        if (platform::ConnectTcp("127.0.0.1", port_).valid()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string PrivateAdbServer::Log() const {
    std::ifstream in(folder_ + "/server.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProgramResult PrivateAdbServer::Adb(std::vector<std::string> args,
                                    std::chrono::milliseconds timeout) {
    // With port 40001, {"devices"} becomes "adb -P 40001 devices".
    args.insert(args.begin(), {"adb", "-P", std::to_string(port_)});
    return RunProgram(args, Environment(), timeout);
}

bool PrivateAdbServer::StartAdb(ChildProgram& child, std::vector<std::string> args) {
    args.insert(args.begin(), {"adb", "-P", std::to_string(port_)});
    return child.Start(args, Environment(), folder_ + "/client.log");
}

std::string PrivateAdbServer::StateOf(const std::string& serial) {
    std::istringstream lines(Adb({"devices"}).out);
    std::string line;
    while (std::getline(lines, line)) {
        // Device lines read "serial, tab, state"; the title line of the list has no tab and is
        // skipped.
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos && line.substr(0, tab) == serial) {
            return line.substr(tab + 1);
        }
    }
    return {};
}

bool PrivateAdbServer::WaitForState(const std::string& serial, const std::string& state,
                                    std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The state is checked at least once, even with a time-out of zero. Each check runs adb with
    // its own time limit, so the wait may last longer than the time-out.
    do {
        if (StateOf(serial) == state) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return false;
}

}  // namespace vexa::phonesim::adb::test
