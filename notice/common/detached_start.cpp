/*
 * The program is started with posix_spawn, whose file actions and attributes set up the child's
 * descriptors, signals and session before the program runs. The environment is passed on
 * unchanged. The call returns once the spawn has succeeded or failed, and the child's exit status
 * is never reported.
 */
#include "notice/common/detached_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace vexa::notice {

namespace {

// Pairs init with destroy, so both objects are released on each way out of StartDetached.
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSettings() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
};

}  // namespace

bool StartDetached(const std::vector<std::string>& arguments, std::string* error, bool reap) {
    if (arguments.empty() || arguments[0].empty()) {
        if (error) {
            *error = "no program";
        }
        return false;
    }
    std::vector<std::string> texts = arguments;
    std::vector<char*> pointers;
    // The loop takes references because the pointers must refer to the strings in texts, which
    // stay unchanged until the spawn.
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);

    SpawnSettings settings;
    // Descriptor 0 is opened for reading, 1 and 2 for writing.
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&settings.actions, fd, "/dev/null",
                                         fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&settings.actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A blocked mask and ignored signals would otherwise pass to the new program.
    posix_spawnattr_setsigmask(&settings.attributes, &none);
    posix_spawnattr_setsigdefault(&settings.attributes, &all);
    // The mask and the default set take effect only with their flags.
    posix_spawnattr_setflags(&settings.attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t child = -1;
    // No PATH search takes place, so the first argument must be a path. Errors come back as the
    // result, not in errno.
    const int result = posix_spawn(&child, pointers[0], &settings.actions, &settings.attributes,
                                   pointers.data(), environ);
    if (result != 0) {
        if (error) {
            *error = std::strerror(result);
        }
        return false;
    }
    if (reap) {
        // The child's id is captured by value, since the detached thread outlives this call.
        std::thread([child] {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return true;
}

}  // namespace vexa::notice
