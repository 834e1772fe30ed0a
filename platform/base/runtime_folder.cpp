/*
 * Picks the per-user folder from the environment or the user id and hands it out only once
 * EnsurePrivateFolder has created or accepted it.
 */
#include "platform/base/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vexa::platform {

bool EnsurePrivateFolder(const std::string& path) {
    if (path.empty() || (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)) {
        return false;
    }
    // A folder that already existed gets this far through EEXIST, so what is there must be
    // examined. lstat makes a link fail S_ISDIR, and mode 0750 fails because 0750 & 077 is 050.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = (runtime && runtime[0] == '/')
                                   ? std::string(runtime) + "/VexaPhoneZunari"
                                   : "/tmp/VexaPhoneZunari-" + std::to_string(geteuid());
    return EnsurePrivateFolder(folder) ? folder : std::string();
}

}  // namespace vexa::platform
