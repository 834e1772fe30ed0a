// The main program as the small programs of the suite meet it: its window (found through the
// window endpoint of its class) and its program file in the program folder.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr std::string_view kMainWindowClass = "VexaMobileZunariaWnd";
inline constexpr const char* kMainProgramName = "VexaPhoneZunari";

// True while a window of the main program's class is open.
bool MainWindowExists();
// Starts the main program from the program folder, without waiting for it; false when it
// is not there or cannot be started.
bool StartMainProgram();
// Looks for the main window every pollMs until it exists; false when limitMs passed first.
bool WaitForMainWindow(std::uint32_t pollMs, std::uint32_t limitMs);
