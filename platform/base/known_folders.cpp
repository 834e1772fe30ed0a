#include "platform/base/known_folders.h"

#include <cstdlib>

#include "platform/base/program_folder.h"

namespace vexa::platform {

std::string UserConfigFolder() {
    constexpr const char* kSuiteFolder = "/VexaPhoneZunari";
    // XDG base directories ignore a relative value.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return config + std::string(kSuiteFolder);
    }
    return HomeFolder() + "/.config" + kSuiteFolder;
}

}  // namespace vexa::platform
