/*
 * Builds the paths of the suite's configuration and cache folders from the environment or the home
 * folder, without touching the disk.
 */
#include "platform/base/known_folders.h"

#include <cstdlib>

#include "platform/base/program_folder.h"

namespace vexa::platform {

namespace {

// "$<variable>/VexaPhoneZunari", else "~/<fallback>/VexaPhoneZunari". XDG base directories
// ignore a relative value.
std::string SuiteFolderIn(const char* variable, const char* fallback) {
    constexpr const char* kSuiteFolder = "/VexaPhoneZunari";
    if (const char* base = std::getenv(variable); base && base[0] == '/') {
        return base + std::string(kSuiteFolder);
    }
    // The fallback must bring its own leading slash, as none is added here.
    return HomeFolder() + fallback + kSuiteFolder;
}

}  // namespace

std::string UserConfigFolder() {
    return SuiteFolderIn("XDG_CONFIG_HOME", "/.config");
}

std::string UserCacheFolder() {
    return SuiteFolderIn("XDG_CACHE_HOME", "/.cache");
}

}  // namespace vexa::platform
