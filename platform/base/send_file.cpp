/*
 * Sends a set number of bytes from a file to a socket by repeated sendfile calls, while
 * PipeSignalHeld keeps SIGPIPE blocked on the calling thread. The observer runs inside that loop,
 * on the same thread.
 */
#include "platform/base/send_file.h"

#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>

#include <cerrno>
#include <ctime>

namespace vexa::platform {

namespace {

// Holds SIGPIPE back on this thread while it lives and drops one that came meanwhile.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~PipeSignalHeld() {
        const timespec now{0, 0};
        // The zero time-out makes this a poll. It must come before the old mask returns, or a
        // pending SIGPIPE would be delivered at that moment.
        while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  private:
    sigset_t pipe_;
    sigset_t previous_;
};

}  // namespace

bool SendFileToSocket(int socket, int fd, std::uint64_t size, const SentBytesObserver& observer) {
    const PipeSignalHeld held;
    while (size > 0) {
        // With a null offset sendfile advances the file's own position, so a partial send goes on
        // where it stopped: 60 of 100 bytes sent leaves 40 for the next round.
        const ssize_t sent = sendfile(socket, fd, nullptr, static_cast<std::size_t>(size));
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before `size` bytes were sent.
        if (sent <= 0) {
            return false;
        }
        size -= static_cast<std::uint64_t>(sent);
        if (observer && !observer(static_cast<std::uint64_t>(sent))) {
            return false;
        }
    }
    return true;
}

}  // namespace vexa::platform
