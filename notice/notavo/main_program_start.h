// Starting the main program "VexaPhoneZunari" beside the notice program with "-type N": 0 the
// start offer was accepted, 1 install the app updates marked in the cache, 2 check the
// phone's firmware on connect.
#pragma once

#include <string>

#include "platform/ui/window_types.h"

namespace vexa::notice {

inline constexpr wchar_t kMainProgramMissing[] = L"应用程序不存在";

enum MainProgramRequest {
    kStartAccepted = 0,
    kInstallAppUpdates = 1,
    kCheckFirmware = 2,
};

std::string MainProgramPath();
// True when the main program's file is there; otherwise shows "应用程序不存在" over `owner`.
bool CheckMainProgram(HWND owner);
// Checks, then starts it detached with the request; the start is not awaited.
bool StartMainProgram(HWND owner, MainProgramRequest request);

}  // namespace vexa::notice
