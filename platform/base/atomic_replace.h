// Replacing a whole file so that readers, and a crash half way, see the old file or the new
// one and never a part of either.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace vexa::platform {

// Fills the open file; false when the content could not be made whole.
using FileWriter = std::function<bool(int fd)>;

// Lets `writer` fill a new file "<path>.XXXXXX" beside `path` (created exclusively), gives it
// `mode`, flushes it to disk and renames it over `path`. When the writer or any step fails the
// new file is removed and whatever was at `path` stays as it was. True when `path` now holds
// the new content.
bool AtomicReplaceFile(const std::string& path, const FileWriter& writer, mode_t mode = 0600);

// AtomicReplaceFile with a writer of the given bytes.
bool AtomicReplaceFileBytes(const std::string& path, std::string_view bytes, mode_t mode = 0600);

// Writes all the bytes, going on after interruptions; false on a write error.
bool WriteAllBytes(int fd, std::string_view bytes);
// Copies what is left to read from one descriptor into the other; false on a read or write
// error.
bool CopyAllBytes(int from, int to);

}  // namespace vexa::platform
