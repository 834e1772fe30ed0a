/*
 * Starts the notice program after checking for a graphical session and an executable file, so that
 * each cause of failure gets its own log line.
 */
#include "notice/service/notavo_launcher.h"

#include <unistd.h>

#include <cstdlib>

#include "notice/common/detached_start.h"
#include "outside/jotter/jotter.h"

namespace vexa::notice {

bool HasGraphicalSession() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as not set.
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

bool NotavoLauncher::Launch() {
    if (!HasGraphicalSession()) {
        LOG_Error("[Service] No graphical session: %s is not started.", kNoticeProgram);
        return false;
    }
    const std::string path = folder_ + "/" + kNoticeProgram;
    // X_OK also refuses a file that exists but may not be run.
    if (::access(path.c_str(), X_OK) != 0) {
        LOG_Error("[Service] %s not found.", path.c_str());
        return false;
    }
    std::string error;
    if (!StartDetached({path}, &error, true)) {
        LOG_Error("[Service] Cannot start %s: %s.", path.c_str(), error.c_str());
        return false;
    }
    LOG_Info("[Service] %s started.", kNoticeProgram);
    return true;
}

}  // namespace vexa::notice
