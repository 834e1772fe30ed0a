// PartialFile: a downloaded file in the making. Its bytes go to a new file beside the local
// target ("<target>.part-xxxxxxxx", created exclusively, never through an existing file or
// link), which takes the target's name only when it is committed whole; otherwise it is
// removed. The published file is an ordinary file of the user (0666 less the umask, 0644 as
// a rule), whichever way it was downloaded.
#pragma once

#include <cstddef>
#include <string>

#include <sys/uio.h>

#include "platform/base/unique_fd.h"

class PartialFile {
  public:
    explicit PartialFile(std::string target) : target_(std::move(target)) {}
    ~PartialFile() { Discard(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Makes the new file; false when it cannot be made.
    bool Create();
    // Appends bytes; false when the write fails.
    bool Write(const void* data, std::size_t size);
    // Appends the spans one after another, in as few calls as the system takes.
    bool WriteSpans(iovec* spans, int count);
    // Closes the file and gives it the target's name, replacing an older file of that name;
    // false when that fails (the new file is then removed on Discard or destruction).
    bool Commit();
    // Removes the new file unless it was committed.
    void Discard();
    bool IsOpen() const { return file_.valid(); }

  private:
    std::string target_;
    std::string path_;
    vexa::platform::UniqueFd file_;
};
