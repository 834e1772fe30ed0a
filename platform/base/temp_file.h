// A new file of the current user in the temporary folder, for a result that another part of
// the program picks up by its path: created exclusively (never through an existing file or
// link), mode 0600, under a random name that no other process can guess in advance.
#pragma once

#include <optional>
#include <string>

#include "platform/base/unique_fd.h"

namespace vexa::platform {

struct ExclusiveTempFile {
    // UTF-8 path of the file.
    std::string path;
    // Open for writing.
    UniqueFd fd;
};

// "<folder>/<stem>-XXXXXX<suffix>" in $TEMP, else $TMPDIR, else /tmp: the first folder in
// which it can be made. Nothing when none can.
std::optional<ExclusiveTempFile> CreateExclusiveTempFile(const std::string& stem,
                                                         const std::string& suffix);

}  // namespace vexa::platform
