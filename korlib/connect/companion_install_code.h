// The code with which a failed install of the companion app is reported to the connection
// manager and the main program: the package manager's failure texts map to 2 to 22, any
// other text (the empty one included) to 1. Failures before the package manager ran share
// some codes: 1 no bridge connection for the uninstall, 3 none for the push, 4 none for
// the install, 20 the push itself failed (the manager then tries the SD card).
#pragma once

#include <string_view>

inline constexpr int kCompanionInstallNoBridge = 1;
inline constexpr int kCompanionInstallNoPushBridge = 3;
inline constexpr int kCompanionInstallNoInstallBridge = 4;
inline constexpr int kCompanionInstallPushFailed = 20;

int CompanionInstallCode(std::wstring_view failureText);
