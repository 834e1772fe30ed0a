/*
 * Starts child programs with posix_spawn, collects their output through pipes and lists running
 * processes from /proc. Start builds the pipes, arguments and environment, and keeps only the
 * parent's reading ends. Wait then alternates between TryReap, which asks whether the child has
 * ended, and ReadPipes, which sleeps until there is output or an end to notice. Reading during the
 * wait matters, because a child that fills a pipe nobody empties would block and never end.
 * RunAndCapture wraps the whole sequence, including the kill on time-out.
 */
#include "platform/base/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/base/atomic_replace.h"

extern char** environ;

namespace vexa::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Poll interval where the kernel offers no process descriptor to wait on.
constexpr int kPollSliceMs = 10;

// The system takes arguments, variables and paths as C strings, so a NUL inside one would silently
// cut it short.
bool HasNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// Returns the text for StartError, or nothing when all is well. It runs before any pipe is made,
// so a refusal leaves nothing to release.
std::optional<std::string> CheckArguments(const std::vector<std::string>& arguments,
                                          const ProcessOptions& options) {
    if (arguments.empty() || arguments[0].empty()) {
        return "no program given";
    }
    if (std::any_of(arguments.begin(), arguments.end(), HasNul)) {
        return "an argument holds a NUL character";
    }
    for (const auto& [name, value] : options.environment) {
        if (name.empty() || name.find('=') != std::string::npos || HasNul(name) || HasNul(value)) {
            return "invalid environment variable name or value";
        }
    }
    if (options.input && options.input->size() > ProcessOptions::kMaxInput) {
        return "the input is too long";
    }
    if (HasNul(options.workingFolder)) {
        return "the working folder holds a NUL character";
    }
    return std::nullopt;
}

// Inherited entries whose name is overridden are dropped rather than followed by a second one,
// because which of two equal names a program sees depends on how it searches. With HOME=/a
// inherited and HOME=/b given, the child gets only HOME=/b.
std::vector<std::string> ChildEnvironment(const ProcessOptions& options) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(options.environment.begin(), options.environment.end(),
                                          [&](const auto& added) { return added.first == name; });
        if (!replaced) {
            entries.emplace_back(text);
        }
    }
    for (const auto& [name, value] : options.environment) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are in use. The
// closing null pointer marks the end of the array for the spawn call.
std::vector<char*> PointerArray(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Returns -1 where the call is not known at build time or the kernel refuses it; Wait then falls
// back to short poll slices.
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Resetting the caller's variable makes a second close harmless. Otherwise it could hit an
// unrelated file that has since been given the same number.
void CloseDescriptor(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// The spawn settings that the RAII wrappers below release on every path.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() {
        posix_spawnattr_init(&attributes);
        // The child starts with no blocked signals and every signal at its default action,
        // whatever this process has set up for itself.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        // The mask and the default set take effect only when their flags are set.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

// Appends what a non-blocking descriptor holds now; closes it at end of file.
void ReadAvailable(int& fd, std::string& into) {
    char buffer[65536];
    while (fd >= 0) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // EAGAIN means the pipe is empty for now but still has a writer, so it stays open. End
            // of file or another error closes it, which also takes it out of later polls.
            if (n == 0 || errno != EAGAIN) {
                CloseDescriptor(fd);
            }
            return;
        }
    }
}

// Reads until end of file instead of asking for the size first, since files under /proc report a
// size of zero. Reading stops once about 64 KiB are held; that is not an error, as n is still
// positive then.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0 && text.size() < 65536) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (n < 0) {
        return std::nullopt;
    }
    return text;
}

std::optional<uid_t> RealUserId(const std::string& processFolder) {
    const auto status = ReadSmallFile(processFolder + "/status");
    if (!status) {
        return std::nullopt;
    }
    // The leading line break ties the match to the start of a line. The 5 skipped below are that
    // break and "Uid:"; strtoul passes over the tab and takes the first number, the real user id,
    // so "Uid:\t1000\t0" gives 1000.
    const auto line = status->find("\nUid:");
    if (line == std::string::npos) {
        return std::nullopt;
    }
    const char* digits = status->c_str() + line + 5;
    char* end = nullptr;
    errno = 0;
    const unsigned long uid = std::strtoul(digits, &end, 10);
    if (end == digits || errno != 0) {
        return std::nullopt;
    }
    return static_cast<uid_t>(uid);
}

std::string ExecutableName(const std::string& processFolder) {
    char target[4096];
    const ssize_t n = readlink((processFolder + "/exe").c_str(), target, sizeof(target));
    // readlink adds no terminating null, and a result that fills the buffer may have been cut, so
    // it is not used.
    if (n > 0 && static_cast<size_t>(n) < sizeof(target)) {
        std::string path(target, static_cast<size_t>(n));
        // The kernel adds this suffix when the program file was removed or replaced while running.
        // "/usr/bin/tool (deleted)" becomes "tool".
        constexpr std::string_view kDeleted = " (deleted)";
        if (path.ends_with(kDeleted)) {
            path.resize(path.size() - kDeleted.size());
        }
        return path.substr(path.rfind('/') + 1);
    }
    // The exe link cannot be read for kernel threads and, without extra rights, for other users'
    // processes; the command name stands in for it.
    std::string comm = ReadSmallFile(processFolder + "/comm").value_or("");
    if (!comm.empty() && comm.back() == '\n') {
        comm.pop_back();
    }
    return comm;
}

std::optional<pid_t> PidFromName(const char* name) {
    if (!*name) {
        return std::nullopt;
    }
    pid_t pid = 0;
    for (const char* c = name; *c; ++c) {
        // The limit is tested before the multiplication, so the largest result is 100,000,000 * 10
        // + 9, which still fits in a 32-bit pid_t.
        if (*c < '0' || *c > '9' || pid > 100'000'000) {
            return std::nullopt;
        }
        pid = pid * 10 + (*c - '0');
    }
    return pid > 0 ? std::optional(pid) : std::nullopt;
}

}  // namespace

// The pipes are closed first, so TryReap has nothing left to collect. If the child still runs, a
// detached thread waits for it; that thread holds a copy of the pid because this object is about
// to disappear.
Process::~Process() {
    CloseDescriptor(outputFd_);
    CloseDescriptor(errorFd_);
    CloseDescriptor(pidFd_);
    if (pid_ > 0 && !ended_ && !TryReap()) {
        try {
            std::thread([pid = pid_] {
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the child stays a zombie until this process ends.
        }
    }
}

bool Process::Start(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    if (pid_ > 0 && !ended_) {
        startError_ = "the earlier child still runs";
        return false;
    }
    // An ended child has already given up its descriptors and pid, so the object can be used
    // again. All results of the earlier run are cleared before anything can fail, so a failed
    // start never shows old output.
    CloseDescriptors();
    pid_ = -1;
    ended_ = false;
    exitCode_ = -1;
    signal_ = 0;
    output_.clear();
    errorOutput_.clear();
    startError_.clear();
    if (const auto problem = CheckArguments(arguments, options)) {
        startError_ = *problem;
        return false;
    }

    SpawnActions actions;
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    const auto closePipes = [&] {
        for (int* fd : {&outputPipe[0], &outputPipe[1], &errorPipe[0], &errorPipe[1]}) {
            CloseDescriptor(*fd);
        }
    };
    if (options.output == ProcessOptions::Output::Capture) {
        // Close-on-exec keeps these descriptors out of other programs started at the same moment,
        // whose copy of a writing end would hold off end of file. The copies made by dup2 in the
        // child lose the flag and survive.
        if (pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
            startError_ = std::string("pipe: ") + std::strerror(errno);
            closePipes();
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions.actions, outputPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions.actions, errorPipe[1], STDERR_FILENO);
    } else if (options.output == ProcessOptions::Output::Discard) {
        posix_spawn_file_actions_addopen(&actions.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // File actions run in the order they were added, so standard output already leads to
        // /dev/null when it is copied.
        posix_spawn_file_actions_adddup2(&actions.actions, STDOUT_FILENO, STDERR_FILENO);
    }

    // The input is in the pipe before the child exists: the writer never waits for it.
    int inputPipe[2] = {-1, -1};
    if (options.input) {
        if (pipe2(inputPipe, O_CLOEXEC) != 0 || !WriteAllBytes(inputPipe[1], *options.input)) {
            startError_ = std::string("input pipe: ") + std::strerror(errno);
            closePipes();
            CloseDescriptor(inputPipe[0]);
            CloseDescriptor(inputPipe[1]);
            return false;
        }
        // With the writing end closed here, the child meets end of file right after the given
        // bytes instead of waiting for more.
        CloseDescriptor(inputPipe[1]);
        posix_spawn_file_actions_adddup2(&actions.actions, inputPipe[0], STDIN_FILENO);
    }
    if (!options.workingFolder.empty()) {
        // The folder changes before the program is executed, so a relative program path containing
        // '/' is resolved from the new folder.
        posix_spawn_file_actions_addchdir_np(&actions.actions, options.workingFolder.c_str());
    }

    SpawnAttributes attributes;
    // Copies are needed because the spawn call takes pointers to non-const characters. Both
    // vectors live until the call has returned.
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = ChildEnvironment(options);
    const std::vector<char*> argv = PointerArray(argumentTexts);
    const std::vector<char*> envp = PointerArray(environmentTexts);
    const bool searchPath = arguments[0].find('/') == std::string::npos;
    pid_t pid = -1;
    const int error = (searchPath ? posix_spawnp : posix_spawn)(
        &pid, argv[0], &actions.actions, &attributes.attributes, argv.data(), envp.data());
    // The child has its own copies by now. If this process kept the writing ends, its reads would
    // never reach end of file. Closing before the error check serves both outcomes.
    CloseDescriptor(outputPipe[1]);
    CloseDescriptor(errorPipe[1]);
    CloseDescriptor(inputPipe[0]);
    // The spawn functions return the error number instead of setting errno.
    if (error != 0) {
        startError_ = arguments[0] + ": " + std::strerror(error);
        closePipes();
        return false;
    }
    pid_ = pid;
    pidFd_ = OpenProcessDescriptor(pid);
    outputFd_ = outputPipe[0];
    errorFd_ = errorPipe[0];
    // ReadAvailable loops until EAGAIN, so a blocking pipe would hang it. The flag affects only
    // the reading end; the child's writes still block as usual.
    for (int fd : {outputFd_, errorFd_}) {
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    return true;
}

// Asks without blocking whether the child has ended and, if so, records how and collects the rest
// of its output. Must not run again after returning true: the pid is released then and may come to
// name another process.
bool Process::TryReap() {
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (reaped == 0) {
        return false;
    }
    ended_ = true;
    if (reaped == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }  // else someone else reaped it (SIGCHLD ignored): how it ended is unknown
    // What the child wrote before it ended is in the pipes; a grandchild that keeps them
    // open is not waited for.
    ReadAvailable(outputFd_, output_);
    // Reading after the reap, not before, ensures that the child's last writes are included.
    ReadAvailable(errorFd_, errorOutput_);
    CloseDescriptors();
    return true;
}

// Sleeps until output arrives, the child ends or the time is up. Closed descriptors are left out;
// if none remain, poll simply acts as a sleep. A readable pidFd_ only ends the sleep, and the
// caller does the reaping.
void Process::ReadPipes(int timeoutMs) {
    pollfd fds[3];
    nfds_t count = 0;
    for (int fd : {pidFd_, outputFd_, errorFd_}) {
        if (fd >= 0) {
            fds[count++] = pollfd{fd, POLLIN, 0};
        }
    }
    if (poll(fds, count, timeoutMs) > 0) {
        ReadAvailable(outputFd_, output_);
        ReadAvailable(errorFd_, errorOutput_);
    }
}

bool Process::Wait(std::uint32_t timeoutMs) {
    if (pid_ <= 0) {
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The check comes before the time-out test, so a time-out of 0 still notices a child that has
    // already ended.
    while (!ended_ && !TryReap()) {
        int sliceMs = -1;
        if (timeoutMs != kInfinite) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) {
                return false;
            }
            // Rounding up avoids a busy loop: 0.4 ms left becomes 1, where cutting it to 0 would
            // make poll return at once, again and again.
            sliceMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        if (pidFd_ < 0) {
            // Without a process descriptor nothing wakes poll when the child ends, so the sleep is
            // kept short: 250 ms left gives 10, 4 ms left gives 4, and no limit gives 10.
            sliceMs = sliceMs < 0 ? kPollSliceMs : std::min(sliceMs, kPollSliceMs);
        }
        ReadPipes(sliceMs);
    }
    return true;
}

bool Process::Signal(int signal) {
    // Until it is reaped, an ended child keeps its pid, so the signal cannot reach a stranger;
    // after that the pid may be reused, hence the test of ended_.
    return pid_ > 0 && !ended_ && kill(pid_, signal) == 0;
}

void Process::CloseDescriptors() {
    CloseDescriptor(outputFd_);
    CloseDescriptor(errorFd_);
    CloseDescriptor(pidFd_);
}

RunResult RunAndCapture(const std::vector<std::string>& arguments, std::uint32_t timeoutMs,
                        const ProcessOptions& options) {
    ProcessOptions capturing = options;
    capturing.output = ProcessOptions::Output::Capture;
    Process process;
    RunResult result;
    result.started = process.Start(arguments, capturing);
    if (!result.started) {
        result.startError = process.StartError();
        return result;
    }
    if (!process.Wait(timeoutMs)) {
        result.timedOut = true;
        process.Kill();
        // The second wait reaps the killed child and collects what it wrote before it died.
        // timedOut stays set even if the child ended by itself just before the kill.
        process.Wait(kInfinite);
    }
    result.exitCode = process.ExitCode();
    result.signal = process.TerminatingSignal();
    result.output = process.Output();
    result.errorOutput = process.ErrorOutput();
    return result;
}

bool KillProcess(pid_t pid, int signal) {
    return pid > 0 && kill(pid, signal) == 0;
}

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> entries;
    DIR* proc = opendir("/proc");
    if (!proc) {
        return entries;
    }
    while (const dirent* entry = readdir(proc)) {
        const auto pid = PidFromName(entry->d_name);
        if (!pid) {
            continue;
        }
        const std::string folder = std::string("/proc/") + entry->d_name;
        const auto uid = RealUserId(folder);
        std::string name = ExecutableName(folder);
        // Either piece may be missing when the process ends between reading the folder and opening
        // its files, so an entry is added only when both are there.
        if (!uid || name.empty()) {
            continue;  // ended meanwhile
        }
        entries.push_back(ProcessEntry{*pid, std::move(name), *uid});
    }
    closedir(proc);
    return entries;
}

}  // namespace vexa::platform
