#include "platform/base/named_object.h"
#include "platform/base/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "platform/base/runtime_folder.h"

namespace vexa::platform {
namespace {

int OpenFile(const std::string& path, int flags) {
    return open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Returns 0 or the errno of the failure.
int LockFile(int fd, int operation) {
    while (flock(fd, operation) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

std::string LockPath(const std::string& folder, std::string_view name) {
    return folder + "/" + std::string(name) + ".lock";
}

// The folder-wide guard, held around every look at a lock file: a test takes the lock for
// a moment, and without the guard a take that met it would wrongly find the name held.
class Guard {
  public:
    explicit Guard(const std::string& folder)
        : fd_(OpenFile(folder + "/.guard", O_RDWR | O_CREAT)) {
        locked_ = fd_.get() >= 0 && LockFile(fd_.get(), LOCK_EX) == 0;
    }
    explicit operator bool() const { return locked_; }

  private:
    UniqueFd fd_;  // closing it drops the lock
    bool locked_ = false;
};

using CreateResult = NamedObject::CreateResult;

// Takes the name without waiting; on success *fd is the descriptor that holds it.
CreateResult TryTake(std::string_view name, int* fd) {
    if (!NamedObject::IsValidName(name)) {
        return CreateResult::Failed;
    }
    const std::string folder = RuntimeFolder();
    if (folder.empty()) {
        return CreateResult::Failed;
    }
    const Guard guard(folder);
    if (!guard) {
        return CreateResult::Failed;
    }
    UniqueFd lock(OpenFile(LockPath(folder, name), O_RDWR | O_CREAT));
    if (lock.get() < 0) {
        return CreateResult::Failed;
    }
    const int error = LockFile(lock.get(), LOCK_EX | LOCK_NB);
    if (error == 0) {
        *fd = lock.Release();
        return CreateResult::Created;
    }
    return error == EWOULDBLOCK ? CreateResult::AlreadyExists : CreateResult::Failed;
}

// Whether the name is held; nothing when that cannot be told.
std::optional<bool> Probe(std::string_view name) {
    if (!NamedObject::IsValidName(name)) {
        return std::nullopt;
    }
    const std::string folder = RuntimeFolder();
    if (folder.empty()) {
        return std::nullopt;
    }
    const Guard guard(folder);
    if (!guard) {
        return std::nullopt;
    }
    const UniqueFd lock(OpenFile(LockPath(folder, name), O_RDONLY));
    if (lock.get() < 0) {
        return errno == ENOENT ? std::optional(false) : std::nullopt;
    }
    const int error = LockFile(lock.get(), LOCK_SH | LOCK_NB);
    if (error == 0) {
        return false;
    }
    return error == EWOULDBLOCK ? std::optional(true) : std::nullopt;
}

// Calls attempt until it gives an answer or the time is up (then false). flock cannot wait
// with a time-out, so waiting is polling with a growing pause.
template <typename Attempt>
bool RetryUntil(std::uint32_t timeoutMs, Attempt attempt) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (const std::optional<bool> answer = attempt()) {
            return *answer;
        }
        const auto now = Clock::now();
        if (timeoutMs != kInfinite && now >= deadline) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(timeoutMs == kInfinite ? pause : std::min(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace

NamedObject::~NamedObject() {
    Release();
}

NamedObject::NamedObject(NamedObject&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

NamedObject& NamedObject::operator=(NamedObject&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

NamedObject::CreateResult NamedObject::Create(std::string_view name) {
    Release();
    const CreateResult result = TryTake(name, &fd_);
    if (result == CreateResult::Created) {
        name_ = name;
    }
    return result;
}

bool NamedObject::Acquire(std::string_view name, std::uint32_t timeoutMs) {
    Release();
    return RetryUntil(timeoutMs, [&]() -> std::optional<bool> {
        switch (Create(name)) {
            case CreateResult::Created:
                return true;
            case CreateResult::Failed:
                return false;
            case CreateResult::AlreadyExists:
                break;
        }
        return std::nullopt;
    });
}

void NamedObject::Release() {
    if (fd_ >= 0) {
        close(fd_);  // drops the lock
        fd_ = -1;
    }
    name_.clear();
}

bool NamedObject::IsHeld(std::string_view name) {
    return Probe(name).value_or(false);
}

bool NamedObject::WaitUntilFree(std::string_view name, std::uint32_t timeoutMs) {
    return RetryUntil(timeoutMs, [&]() -> std::optional<bool> {
        const std::optional<bool> held = Probe(name);
        if (!held) {
            return false;
        }
        return *held ? std::nullopt : std::optional(true);
    });
}

bool NamedObject::IsValidName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameLength &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

}  // namespace vexa::platform
