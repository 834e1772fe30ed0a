// The user's desktop entries (XDG): the applications folder where the suite's programs are
// made known to the desktop, and the user's list of default applications.
#pragma once

#include <string>

namespace vexa::platform {

// "$XDG_DATA_HOME/applications" (absolute values only), else "~/.local/share/applications".
std::string UserApplicationsFolder();
// "$XDG_CONFIG_HOME/mimeapps.list" (absolute values only), else "~/.config/mimeapps.list".
std::string UserMimeAppsList();

// A program path as the Exec line of a desktop entry needs it: quoted, with the characters
// that quoting and the entry's own string escaping reserve escaped.
std::string DesktopExecQuoted(const std::string& program);

// Writes (or replaces) the entry file in the user's applications folder, made when missing;
// false when it cannot be written.
bool WriteUserDesktopEntry(const std::string& fileName, const std::string& text);
// Removes the entry file; true when it is gone (also when there was none).
bool RemoveUserDesktopEntry(const std::string& fileName);

}  // namespace vexa::platform
