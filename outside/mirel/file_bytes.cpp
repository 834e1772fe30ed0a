/*
 * Moves whole files between memory and disk through raw POSIX descriptors. An owner class holds
 * the descriptor so that early returns close it, and two loops carry on after short transfers and
 * interrupted calls. The reader sizes its buffer once from fstat, fills it, then probes for one
 * byte more to learn whether the file still ends there. The writer reports success only after both
 * the last byte and the close have gone through.
 */
#include "outside/mirel/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mirel {

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Closes now, reporting whether the data reached the file system.
    bool Close() {
        const int fd = fd_;
        // Cleared before the close, so the destructor leaves the number alone even when this close
        // fails; the system may already have given it to another file.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool WriteAndClose(FileDescriptor& file, std::string_view bytes) {
    // When the write fails, Close() is skipped and the destructor closes the descriptor.
    return WriteAll(file.get(), bytes) && file.Close();
}

bool ReadAll(int fd, std::string& bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        // The file ended before the size fstat gave, so the buffer shrinks to what was read and
        // that counts as success.
        if (got == 0) {
            bytes.resize(filled);
            return true;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t maxBytes) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // The size is checked before the buffer is allocated; a file of exactly maxBytes passes.
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) > maxBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    char probe = 0;
    // A file that grew while it was read is refused rather than read in part.
    if (!ReadAll(file.get(), bytes) || ::read(file.get(), &probe, 1) != 0) {
        return std::nullopt;
    }
    return bytes;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    return file.get() >= 0 && WriteAndClose(file, bytes);
}

}  // namespace mirel
