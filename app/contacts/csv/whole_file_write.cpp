/*
 * Writes bytes to an exclusively created file in the target's folder, flushes and closes it, and
 * then renames it over the target, removing it if a step fails.
 */
#include "app/contacts/csv/whole_file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace {

// Creates "<path>.<random>.tmp" exclusively; -1 when it cannot.
int CreateBeside(const std::string& path, std::string& temporary) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof(suffix), ".%08x.tmp", static_cast<unsigned>(random()));
        temporary = path + suffix;
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; other errors would recur.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        // A write may accept fewer bytes than asked for, so the loop continues with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::string temporary;
    const int fd = CreateBeside(path, temporary);
    if (fd < 0) {
        return false;
    }
    // The data is flushed before the rename, so the target's name never points to unwritten
    // content.
    const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
    // Runs after a failed write too, which releases the descriptor.
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
