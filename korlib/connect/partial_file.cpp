/*
 * Writes a download to a temporary file beside its target and renames it into place when complete.
 * Create comes first, then the writes, then Commit. A non-empty path_ means that an uncommitted
 * file exists, which is how Discard knows whether there is something to remove.
 */
#include "korlib/connect/partial_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

bool PartialFile::Create() {
    std::random_device entropy;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof(suffix), ".part-%08x", entropy());
        std::string path = target_ + suffix;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file_.Reset(fd);
            path_ = std::move(path);
            return true;
        }
        // Only a name that is already taken is worth another random suffix; other errors end the
        // attempts.
        if (errno != EEXIST) {
            break;
        }
    }
    return false;
}

bool PartialFile::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(file_.get(), bytes, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool PartialFile::Commit() {
    // Closed before the rename because closing can still report a failed write.
    const bool closed = file_.Close();
    if (!closed || rename(path_.c_str(), target_.c_str()) != 0) {
        return false;
    }
    path_.clear();
    return true;
}

void PartialFile::Discard() {
    if (!path_.empty()) {
        file_.Close();
        unlink(path_.c_str());
        path_.clear();
    }
}

bool PartialFile::WriteSpans(iovec* spans, int count) {
    while (count > 0) {
        const ssize_t written = writev(file_.get(), spans, std::min(count, IOV_MAX));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        auto left = static_cast<std::size_t>(written);
        // Steps over what a short write covered: with spans of 10 and 20 bytes and 15 written, the
        // first is dropped and the second moves on by 5, leaving 15. This changes the caller's
        // array.
        while (count > 0 && left >= spans->iov_len) {
            left -= spans->iov_len;
            ++spans;
            --count;
        }
        if (count > 0) {
            spans->iov_base = static_cast<char*>(spans->iov_base) + left;
            spans->iov_len -= left;
        }
    }
    return true;
}
