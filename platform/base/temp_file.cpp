/*
 * Creates and opens a uniquely named file, trying candidate folders in order until one accepts it.
 */
#include "platform/base/temp_file.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cstdlib>
#include <vector>

namespace vexa::platform {

namespace {

std::vector<std::string> TempFolders() {
    std::vector<std::string> folders;
    for (const char* variable : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        // An empty variable is skipped like an unset one; otherwise the path would start at the
        // root folder.
        if (value && *value) {
            folders.emplace_back(value);
        }
    }
    folders.emplace_back("/tmp");
    return folders;
}

}  // namespace

std::optional<ExclusiveTempFile> CreateExclusiveTempFile(const std::string& stem,
                                                         const std::string& suffix) {
    for (const std::string& folder : TempFolders()) {
        std::string path = folder + "/" + stem + "-XXXXXX" + suffix;
        // mkostemps opens with O_CREAT | O_EXCL and mode 0600.
        const int fd = ::mkostemps(path.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd >= 0) {
            return ExclusiveTempFile{std::move(path), UniqueFd(fd)};
        }
    }
    return std::nullopt;
}

}  // namespace vexa::platform
