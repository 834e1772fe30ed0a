#include "app/shell/shell_stand_ins.h"

#include <atomic>
#include <filesystem>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace vexa::shell::stand_in {

namespace {
std::atomic<bool> g_deviceCheckRunning{false};
}  // namespace

int CheckProgramUpdateAtStartup() {
    LOG_Info("[stand-in] The start-up update check is not available yet.%s:%d", __FILE__, __LINE__);
    return 0;
}

void LoadTaskList() {
    LOG_Info("[stand-in] The task centre is not available yet: no task list read.%s:%d", __FILE__,
             __LINE__);
}

void ShutdownTaskCentre() {
    LOG_Info("[stand-in] The task centre is not available yet: no task list saved.%s:%d", __FILE__,
             __LINE__);
}

void CreateLoginManager() {}

void DeleteLoginManager() {}

bool IsLoggedIn() {
    return false;
}

void LoadDeviceDisplayNames(const std::wstring& path) {
    std::error_code error;
    const bool present = std::filesystem::exists(vexa::text::WideToUtf8(path), error);
    LOG_Info("[stand-in] Phone display names are not read yet (MapInfo.ini %s).%s:%d",
             present ? "present" : "absent", __FILE__, __LINE__);
}

void StartDeviceCheck(HWND, UINT message) {
    g_deviceCheckRunning = true;
    LOG_Info("[stand-in] The device check is not available yet (message %u).%s:%d", message,
             __FILE__, __LINE__);
}

void StopDeviceCheck() {
    g_deviceCheckRunning = false;
}

void CheckProgramUpdateManually() {
    LOG_Info("[stand-in] The update check is not available yet.%s:%d", __FILE__, __LINE__);
}

}  // namespace vexa::shell::stand_in
