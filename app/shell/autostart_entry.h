// Starting the main program with the desktop session: an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/VexaPhoneZunari.desktop" that starts the program hidden
// ("HideWindow"). UI thread or any; no Qt.
#pragma once

#include <string>

namespace vexa::shell {

// The entry's path ("~/.config" when XDG_CONFIG_HOME holds no absolute path).
std::string AutostartEntryPath();

// One argument of an Exec line, quoted as the Desktop Entry rules ask: in double quotes with
// '"', '`', '$' and '\' escaped, then '\' doubled again for the string value and '%' as "%%".
std::string QuoteExecArgument(const std::string& argument);

// The whole entry: `name` as Name=, the program quoted and then HideWindow as Exec=.
std::string AutostartEntryText(const std::wstring& name, const std::string& programPath);

// Whether the entry exists and is not empty.
bool IsAutoRunEnabled();

// Writes the entry for the program (enable) or deletes it. True when it was written or
// deleted; disabling without an entry does nothing and gives false.
bool SetAutoRun(bool enable, const std::wstring& name, const std::string& programPath);

}  // namespace vexa::shell
