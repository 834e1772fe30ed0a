/*
 * Wraps an exclusively created temporary file that lives as long as its object. Reads and writes
 * go through the one descriptor kept open since creation, at explicit offsets, so they neither use
 * nor move the file position. The path serves code that has to open the file by name.
 */
#include "korlib/data/private_temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/temp_file.h"
#include "platform/base/text_convert.h"

std::unique_ptr<PrivateTempFile> PrivateTempFile::Create(const std::string& suffix) {
    std::optional<vexa::platform::ExclusiveTempFile> file =
        vexa::platform::CreateExclusiveTempFile("vexa", suffix);
    if (!file) {
        return nullptr;
    }
    // Release hands the descriptor over to the new object, whose destructor closes it.
    return std::unique_ptr<PrivateTempFile>(
        new PrivateTempFile(std::move(file->path), file->fd.Release()));
}

// The name disappears with the object, so whoever opens the file by path must do so before then.
PrivateTempFile::~PrivateTempFile() {
    ::unlink(path_.c_str());
    ::close(fd_);
}

std::wstring PrivateTempFile::WidePath() const {
    return vexa::text::Utf8ToWide(path_);
}

bool PrivateTempFile::Write(const std::uint8_t* bytes, std::size_t size) {
    // Emptying the file first keeps no tail of longer contents: 4 bytes written over 10 leave 4. A
    // later failure leaves the file empty or partly written.
    if (::ftruncate(fd_, 0) != 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::pwrite(fd_, bytes + done, size - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes counts as failure, since retrying it could loop forever.
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<std::string> PrivateTempFile::ReadAll(std::size_t maxBytes) const {
    struct stat status {};
    // The size limit is applied before the buffer is allocated; a file of exactly maxBytes still
    // passes.
    if (::fstat(fd_, &status) != 0 || status.st_size < 0 ||
        static_cast<std::size_t>(status.st_size) > maxBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            bytes.resize(done);  // the file shrank since fstat
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}
