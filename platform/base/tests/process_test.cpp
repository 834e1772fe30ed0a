/*
 * Starts real small programs such as echo, sleep and sh, and checks what reaches them, what comes
 * back and how they end. RunAndCapture covers the one-call route of start, collect and wait; the
 * Process object is used where a test must act between those steps, for example to signal a child
 * that still runs. The limits of 60000 ms are there to stop a hang, not to measure speed. Tests
 * about time use a child that would sleep for 60 seconds and accept anything under 30, which
 * leaves room for a slow machine.
 */
#include "platform/base/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "testsupport/temp_folders.h"

namespace vexa::platform {
namespace {

using Clock = std::chrono::steady_clock;
using Output = ProcessOptions::Output;
using ProcessTest = vexa::test::TempFoldersTest;

// The steady clock keeps a change of the system time from bending the measured span.
std::int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Takes a new listing on each call, so the answer is about this moment. `found` is written only
// when the pid is there.
bool Listed(pid_t pid, ProcessEntry* found = nullptr) {
    for (const auto& entry : ListProcesses()) {
        if (entry.pid == pid) {
            if (found) {
                *found = entry;
            }
            return true;
        }
    }
    return false;
}

TEST_F(ProcessTest, ArgumentsReachTheProgramUninterpreted) {
    // The marker file would exist if a shell had run the touch command. The double blank in "a  b"
    // checks the same thing from another side, as splitting the text into words would reduce it to
    // one.
    const std::string marker = folders_.root() + "/touched";
    const RunResult result = RunAndCapture(
        {"echo", "a  b", "$(touch " + marker + ")", ";", "|", "*", "\xE4\xB8\xAD"}, 60000);
    EXPECT_TRUE(result.Succeeded()) << result.startError;
    EXPECT_EQ(result.output, "a  b $(touch " + marker + ") ; | * \xE4\xB8\xAD\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ProcessTest, CapturesBothOutputsAndTheExitCode) {
    const RunResult result =
        RunAndCapture({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, 60000);
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    // A program that ran and returned 3 counts as started but not as succeeded, so callers have to
    // tell the two apart.
    EXPECT_FALSE(result.Succeeded());
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.output, "out\n");
    EXPECT_EQ(result.errorOutput, "err\n");
}

TEST_F(ProcessTest, OutputLargerThanAPipeIsCollectedWhileWaiting) {
    // Three million bytes are far more than a pipe holds by default. Were the output read only
    // after the child's end, head would block on a full pipe and the end would never come.
    const RunResult result = RunAndCapture({"head", "-c", "3000000", "/dev/zero"}, 60000);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_EQ(result.output.size(), 3000000u);
}

TEST_F(ProcessTest, EnvironmentAdditionsReplaceOrAdd) {
    setenv("VEXA_INHERITED", "kept", 1);
    ProcessOptions options;
    options.environment = {{"VEXA_ADDED", "new value"}, {"HOME", "/elsewhere"}};
    const RunResult result = RunAndCapture(
        {"/bin/sh", "-c", "echo \"$VEXA_INHERITED|$VEXA_ADDED|$HOME\""}, 60000, options);
    unsetenv("VEXA_INHERITED");
    EXPECT_EQ(result.output, "kept|new value|/elsewhere\n");
}

TEST_F(ProcessTest, BadStartRequestsFailWithAReason) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> environment;
    };
    // The NUL case needs the length of 3 to get past the literal's zero byte; a program's
    // arguments end at NUL, so it would receive just "a". A variable named "A=B" with value "x"
    // would arrive as A holding "B=x".
    const Case cases[] = {
        {"no arguments", {}, {}},
        {"empty program", {""}, {}},
        {"missing program path", {"/no/such/program"}, {}},
        {"program not on PATH", {"vexa-no-such-program"}, {}},
        {"folder as program", {"/tmp"}, {}},
        {"NUL in an argument", {"echo", std::string("a\0b", 3)}, {}},
        {"empty variable name", {"true"}, {{"", "x"}}},
        {"'=' in a variable name", {"true"}, {{"A=B", "x"}}},
    };
    for (const auto& c : cases) {
        Process process;
        ProcessOptions options;
        options.environment = c.environment;
        options.output = Output::Capture;
        EXPECT_FALSE(process.Start(c.arguments, options)) << c.what;
        EXPECT_FALSE(process.StartError().empty()) << c.what;
        // After a failed start there is no child, so waiting and killing must both report false
        // instead of acting on a leftover pid.
        EXPECT_FALSE(process.Wait(0)) << c.what;
        EXPECT_FALSE(process.Kill()) << c.what;

        const RunResult result = RunAndCapture(c.arguments, 1000, options);
        EXPECT_FALSE(result.started) << c.what;
        EXPECT_FALSE(result.Succeeded()) << c.what;
    }
}

TEST_F(ProcessTest, RunningOverTheTimeOutKillsTheChild) {
    const auto start = Clock::now();
    const RunResult result = RunAndCapture({"sleep", "60"}, 100);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.signal, SIGKILL);
    // An exit code exists only for a child that ended by itself; one ended by a signal shows -1
    // here and the signal number beside it.
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_LT(MillisecondsSince(start), 30000) << "not the child's own end";
}

TEST_F(ProcessTest, AGrandchildHoldingTheOutputDoesNotDelayTheEnd) {
    // The grandchild outlives the child by far more than a loaded machine can add.
    const auto start = Clock::now();
    // The background sleep inherits the output pipe and keeps it open after the shell has gone. A
    // reader that waited for end of file would therefore sit there for the full 60 seconds.
    const RunResult result = RunAndCapture({"/bin/sh", "-c", "sleep 60 & echo $!"}, 60000);
    EXPECT_TRUE(result.Succeeded());
    EXPECT_LT(MillisecondsSince(start), 30000);
    const pid_t grandchild = static_cast<pid_t>(std::atoi(result.output.c_str()));
    // Output that is no number makes atoi give 0, and the test must stop before using that as a
    // pid.
    ASSERT_GT(grandchild, 0) << result.output;
    EXPECT_TRUE(KillProcess(grandchild)) << "still running: the end did not wait for it";
}

TEST_F(ProcessTest, WaitTimesOutThenKillEndsTheChild) {
    Process process;
    ASSERT_TRUE(process.Start({"sleep", "10"}));
    EXPECT_GT(process.Pid(), 0);
    // A wait that runs out leaves the child alone: it is still running afterwards and keeps the
    // object occupied.
    EXPECT_FALSE(process.Wait(50));
    EXPECT_FALSE(process.HasEnded());
    EXPECT_FALSE(process.Start({"true"}));  // the first child still runs
    EXPECT_TRUE(process.Kill());
    EXPECT_TRUE(process.Wait());
    EXPECT_EQ(process.TerminatingSignal(), SIGKILL);
    EXPECT_EQ(process.ExitCode(), -1);
    EXPECT_FALSE(process.Kill());  // reaped: the pid may belong to someone else now

    ASSERT_TRUE(process.Start({"true"}));  // the object can be used again
    EXPECT_TRUE(process.Wait(60000));
    EXPECT_EQ(process.ExitCode(), 0);
}

TEST_F(ProcessTest, ChildStartsWithDefaultSignalHandling) {
    // An ignored signal stays ignored across exec. Unless the start resets it, sleep would shrug
    // off SIGTERM and end normally after 10 seconds, with no terminating signal to report.
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTERM, &ignore, &saved);
    Process process;
    const bool started = process.Start({"sleep", "10"});
    // Restored before the assertion, which leaves the test on failure and would otherwise keep
    // SIGTERM ignored for the tests that follow.
    sigaction(SIGTERM, &saved, nullptr);
    ASSERT_TRUE(started);
    EXPECT_TRUE(process.Signal(SIGTERM));
    ASSERT_TRUE(process.Wait(60000));
    EXPECT_EQ(process.TerminatingSignal(), SIGTERM);
}

TEST_F(ProcessTest, DiscardedOutputCanBeWritten) {
    Process process;
    ProcessOptions options;
    options.output = Output::Discard;
    // echo fails when its output is closed, so the exit codes tell which stream could not be
    // written: 7 for the standard output, 8 for the error output.
    ASSERT_TRUE(
        process.Start({"/bin/sh", "-c", "echo out || exit 7; echo err >&2 || exit 8"}, options));
    ASSERT_TRUE(process.Wait(60000));
    EXPECT_EQ(process.ExitCode(), 0);
    EXPECT_EQ(process.Output(), "");
}

TEST_F(ProcessTest, AChildLeftRunningIsReapedWhenItEnds) {
    pid_t pid = -1;
    {
        // The inner block destroys the object while its child still runs; the pid is copied out
        // first because it is needed afterwards.
        Process process;
        ASSERT_TRUE(process.Start({"sleep", "0.05"}));
        pid = process.Pid();
    }
    const auto start = Clock::now();
    // An ended child keeps its /proc entry until somebody collects its status, so the entry going
    // away proves the reaping. The loop gives up after 5 seconds.
    while (std::filesystem::exists("/proc/" + std::to_string(pid)) &&
           MillisecondsSince(start) < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "left a zombie";
}

TEST_F(ProcessTest, KillByPidReachesOnlyThatProcess) {
    // To the system's kill(), 0 means the caller's own process group, -1 every process it may
    // signal, and another negative number a whole group, here the test's own. Such values must be
    // turned down before they get that far.
    EXPECT_FALSE(KillProcess(0, 0));
    EXPECT_FALSE(KillProcess(-1, 0));
    EXPECT_FALSE(KillProcess(-getpgrp(), 0));

    Process process;
    ASSERT_TRUE(process.Start({"sleep", "10"}));
    EXPECT_TRUE(KillProcess(process.Pid()));
    ASSERT_TRUE(process.Wait(60000));
    EXPECT_EQ(process.TerminatingSignal(), SIGKILL);
    EXPECT_FALSE(KillProcess(process.Pid(), 0));  // reaped, gone
}

TEST_F(ProcessTest, ListingShowsRunningProcessesWithNameAndUser) {
    ProcessEntry self;
    ASSERT_TRUE(Listed(getpid(), &self));
    // Compared with the running program's own link, so the check holds whatever the test binary is
    // called.
    EXPECT_EQ(self.name, std::filesystem::read_symlink("/proc/self/exe").filename().string());
    EXPECT_EQ(self.uid, getuid());

    Process process;
    ASSERT_TRUE(process.Start({"sleep", "10"}));
    ProcessEntry child;
    ASSERT_TRUE(Listed(process.Pid(), &child));
    EXPECT_EQ(child.name, "sleep");
    process.Kill();
    // A killed child stays in /proc as a zombie until it is waited for, so the wait has to come
    // before the check that it is gone.
    process.Wait();
    EXPECT_FALSE(Listed(process.Pid()));

    const auto all = ListProcesses();
    EXPECT_TRUE(std::all_of(all.begin(), all.end(),
                            [](const ProcessEntry& e) { return e.pid > 0 && !e.name.empty(); }));
}

TEST_F(ProcessTest, InputAndWorkingFolderReachTheChild) {
    ProcessOptions options;
    options.input = std::string("user:pass word\nsecond\n");
    options.workingFolder = folders_.root();
    // "read" takes the first line and cat passes on the rest, which shows that the input arrives
    // whole and then ends; without that end cat would wait until the time-out.
    const RunResult result =
        RunAndCapture({"/bin/sh", "-c", "pwd; read first; echo \"[$first]\"; cat"}, 60000, options);
    EXPECT_TRUE(result.Succeeded()) << result.startError << result.errorOutput;
    EXPECT_EQ(result.output, folders_.root() + "\n[user:pass word]\nsecond\n");

    options.input = std::string();
    EXPECT_EQ(RunAndCapture({"cat"}, 60000, options).output, "") << "an empty input ends at once";
    // One byte over the limit is the shortest input that must be refused, and the refusal comes
    // before any child is started.
    options.input = std::string(ProcessOptions::kMaxInput + 1, 'x');
    const RunResult tooLong = RunAndCapture({"cat"}, 60000, options);
    EXPECT_FALSE(tooLong.started);
    EXPECT_EQ(tooLong.startError, "the input is too long");
}

}  // namespace
}  // namespace vexa::platform
