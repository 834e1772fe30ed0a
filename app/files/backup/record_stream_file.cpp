/*
 * Moves record streams to and from disk as whole files, with no header or checksum added. Saving
 * goes through an atomic replace, and loading gathers all bytes before it touches the stream.
 */
#include "app/files/backup/record_stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/base/atomic_replace.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

void SaveStreamToFile(CPackageStream& stream, const std::wstring& path) {
    const std::string_view bytes(reinterpret_cast<const char*>(stream.GetBuffer()),
                                 stream.GetBuffer() ? stream.GetLength() : 0);
    if (vexa::platform::AtomicReplaceFileBytes(vexa::text::WideToUtf8(path), bytes, 0644)) {
        // Detach gives up the buffer and the unique_ptr frees it; after a failed write this is
        // skipped, so the data stays in the stream.
        std::unique_ptr<std::uint8_t[]> written(stream.Detach());
    }
}

int LoadStreamFromFile(CPackageStream& stream, const std::wstring& path) {
    vexa::platform::UniqueFd file(
        ::open(vexa::text::WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size <= 0) {
        return 0;
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return 0;
        }
        if (n == 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    // The file may have been cut to nothing since fstat saw its size.
    if (bytes.empty()) {
        return 0;
    }
    stream.Write(bytes.data(), bytes.size());
    stream.SeekToBegin();
    return 1;
}
