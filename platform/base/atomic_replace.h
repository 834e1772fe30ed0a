// Replacing a whole file so that readers, and a crash half way, see the old file or the new
// one and never a part of either.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Many files replaced each atomically at the cost of one flush for all, for a run that
// writes thousands of small files of one folder: Stage writes each new content into a fresh
// temporary file beside its target; Commit flushes the file system once, renames each over
// its target in the order staged and flushes the folders once. A crash before Commit leaves
// every target as it was; after it each target holds its old or its new content, never a
// part. The temporary files of a batch that is not committed are removed with it.
class BatchedFileReplace {
  public:
    explicit BatchedFileReplace(mode_t mode = 0600) : mode_(mode) {}
    ~BatchedFileReplace();
    BatchedFileReplace(const BatchedFileReplace&) = delete;
    BatchedFileReplace& operator=(const BatchedFileReplace&) = delete;

    // False when the new content could not be written whole (the target is not touched).
    bool Stage(const std::string& path, std::string_view bytes);
    // True when every staged target now holds its new content; the batch is empty after.
    bool Commit();
    std::size_t Staged() const { return staged_.size(); }

  private:
    void Discard();

    mode_t mode_;
    // (temporary file, target)
    std::vector<std::pair<std::string, std::string>> staged_;
};

// Writes all the bytes, going on after interruptions; false on a write error.
bool WriteAllBytes(int fd, std::string_view bytes);
// Copies what is left to read from one descriptor into the other; false on a read or write
// error.
bool CopyAllBytes(int from, int to);

}  // namespace vexa::platform
