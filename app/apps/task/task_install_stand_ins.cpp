// Stand-ins for the pushes and installs of packages, themes and wallpapers, which arrive with
// the task transfers: each leaves its task waiting and says so in the log.
#include "app/apps/task/task_kinds.h"
#include "outside/jotter/jotter.h"

namespace vexa::task {

bool TaskPackage::Install() {
    LOG_Info("[stand-in] Installing packages is not available yet.%s:%d", __FILE__, __LINE__);
    return false;
}

bool TaskTheme::Install() {
    LOG_Info("[stand-in] Pushing themes is not available yet.%s:%d", __FILE__, __LINE__);
    return false;
}

bool TaskWallpaper::Install() {
    LOG_Info("[stand-in] Pushing wallpapers is not available yet.%s:%d", __FILE__, __LINE__);
    return false;
}

}  // namespace vexa::task
