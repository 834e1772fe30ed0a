// The desktop's handler of the suite's scheme ("vexazunari:"): a desktop entry in the user's
// applications folder and the default for "x-scheme-handler/vexazunari" in the user's
// mimeapps.list. Registering twice leaves one entry; unregistering removes both.
#pragma once

#include <string>

inline constexpr const char* kHandlerDesktopFile = "vexazunari-handler.desktop";
inline constexpr const char* kSchemeMimeType = "x-scheme-handler/vexazunari";

// program: the handler's full path. False when a file cannot be written.
bool RegisterSchemeHandler(const std::string& program);
bool UnregisterSchemeHandler();
