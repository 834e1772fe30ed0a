/*
 * Runs short perl scripts as another account through runuser, to try a socket file from the
 * outside. Tests first ask whether that is possible here, then either make one connection attempt,
 * whose exit code becomes the result, or keep a listener process running until it is stopped.
 */
#include "korlib/connect/tests/other_user.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace korlib_test {

namespace {

constexpr const char* kRunUser = "/usr/sbin/runuser";
constexpr const char* kOtherUser = "nobody";

// The argument stays a separate entry and reaches the script as $ARGV[0], so a path needs no
// quoting.
std::vector<std::string> AsOtherUser(const std::string& script, const std::string& argument) {
    return {kRunUser, "-u", kOtherUser, "--", "perl", "-MIO::Socket::UNIX", "-e", script, argument};
}

}  // namespace

std::optional<std::string> OtherUserUnavailable() {
    if (geteuid() != 0) {
        return "the test is not root: it cannot act as another user";
    }
    if (access(kRunUser, X_OK) != 0) {
        return std::string(kRunUser) + " is not there";
    }
    if (!getpwnam(kOtherUser)) {
        return "there is no user nobody";
    }
    return std::nullopt;
}

OtherUserConnect ConnectAsOtherUser(const std::string& socketPath) {
    const vexa::platform::RunResult result = vexa::platform::RunAndCapture(
        AsOtherUser("exit(IO::Socket::UNIX->new(Peer => $ARGV[0]) ? 0 : 3)", socketPath), 30000);
    if (!result.started || result.timedOut) {
        return OtherUserConnect::kNotRun;
    }
    // The script exits with 3 when it cannot connect; other codes count as not run, so a failing
    // runuser or perl is not taken for a refusal.
    return result.exitCode == 0   ? OtherUserConnect::kConnected
           : result.exitCode == 3 ? OtherUserConnect::kRefused
                                  : OtherUserConnect::kNotRun;
}

bool OtherUserListener::Start(const std::string& socketPath) {
    vexa::platform::ProcessOptions options;
    options.output = vexa::platform::ProcessOptions::Output::Discard;
    // Accepted sockets are kept in @kept, because perl closes a socket once nothing refers to it.
    const char* script =
        "alarm 60; my $s = IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 5) or exit 3;"
        " while (my $c = $s->accept) { push @kept, $c }";
    if (!runner_.Start(AsOtherUser(script, socketPath), options)) {
        return false;
    }
    // Waiting on the process doubles as the pause between looks, so a script that ends early is
    // noticed without using up all rounds.
    for (int i = 0; i < 1000; ++i) {
        struct stat status {};
        if (lstat(socketPath.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            return true;
        }
        if (runner_.Wait(20)) {
            return false;
        }
    }
    return false;
}

void OtherUserListener::Stop() {
    // runuser hands the signal on to the script it runs.
    if (runner_.Pid() > 0 && !runner_.HasEnded()) {
        runner_.Signal(SIGTERM);
        if (!runner_.Wait(5000)) {
            runner_.Kill();
            runner_.Wait();
        }
    }
}

}  // namespace korlib_test
