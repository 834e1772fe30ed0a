// Starting other programs and looking at the running ones. Programs are started from an
// argument array, never through a shell, so no argument is ever interpreted.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/event.h"

namespace vexa::platform {

struct ProcessOptions {
    // Variables for the child in addition to this process's environment; a name given here
    // replaces this process's value. A name must be non-empty and hold no '=' or NUL.
    std::vector<std::pair<std::string, std::string>> environment;

    // What becomes of the child's standard output and standard error.
    enum class Output {
        Inherit,  // this process's
        Capture,  // collected while waiting: Process::Output() and Process::ErrorOutput()
        Discard,  // /dev/null
    };
    Output output = Output::Inherit;

    // Given: the child's standard input is a pipe that holds these bytes and then ends (at
    // most kMaxInput bytes, so that they are written before the child starts and no child
    // can block or break the writer). Not given: this process's standard input.
    std::optional<std::string> input;
    static constexpr std::size_t kMaxInput = 4096;

    // Not empty: the child's current folder.
    std::string workingFolder;
};

// One started child. Destroying the object does not stop a child that still runs: it is
// left running and reaped in the background when it ends (no zombie remains); a child whose
// output was captured then gets a broken pipe if it writes more.
class Process {
  public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts arguments[0] (looked up on PATH when it holds no '/') with the other elements as
    // its arguments, with default signal handling and no blocked signals. False, with
    // StartError() telling why, when the program cannot be started, an argument holds a NUL,
    // an environment name is invalid, or the earlier child of this object still runs.
    bool Start(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

    // Waits up to timeoutMs (kInfinite: without limit) for the child to end, collecting
    // captured output meanwhile. True when the child has ended; false on time-out or when
    // nothing was started.
    bool Wait(std::uint32_t timeoutMs = kInfinite);

    // Sends a signal to the child, as long as it has not been waited for.
    bool Signal(int signal);
    bool Kill() { return Signal(SIGKILL); }

    pid_t Pid() const { return pid_; }
    bool HasEnded() const { return ended_; }
    // After the end: the exit status of a child that exited, else -1.
    int ExitCode() const { return exitCode_; }
    // After the end: the signal that killed the child, else 0.
    int TerminatingSignal() const { return signal_; }
    const std::string& Output() const { return output_; }
    const std::string& ErrorOutput() const { return errorOutput_; }
    const std::string& StartError() const { return startError_; }

  private:
    bool TryReap();
    void ReadPipes(int timeoutMs);
    void CloseDescriptors();

    pid_t pid_ = -1;
    int pidFd_ = -1;  // readable when the child ends (where the kernel offers it)
    int outputFd_ = -1;
    int errorFd_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
    int signal_ = 0;
    std::string output_;
    std::string errorOutput_;
    std::string startError_;
};

struct RunResult {
    bool started = false;
    bool timedOut = false;  // the child ran over the time-out and was killed
    int exitCode = -1;
    int signal = 0;
    std::string output;
    std::string errorOutput;
    std::string startError;

    bool Succeeded() const { return started && !timedOut && signal == 0 && exitCode == 0; }
};

// Runs a program to its end with its output captured; kills it (SIGKILL) when it runs over
// timeoutMs. options.output is ignored.
RunResult RunAndCapture(const std::vector<std::string>& arguments, std::uint32_t timeoutMs,
                        const ProcessOptions& options = {});

// Sends a signal to one process. Refuses a pid below 1, which would reach a whole process
// group or every process.
bool KillProcess(pid_t pid, int signal = SIGKILL);

struct ProcessEntry {
    pid_t pid = 0;
    // File name of the executable, else the kernel's (possibly shortened) command name.
    std::string name;
    uid_t uid = 0;  // real user id
};

// The processes running now, as /proc shows them; processes that end during the walk are
// left out.
std::vector<ProcessEntry> ListProcesses();

}  // namespace vexa::platform
