// The service's XDG autostart entry, which makes the desktop session start it at log-in:
// "$XDG_CONFIG_HOME/autostart/VexaDeviceService.desktop" (~/.config when unset).
#pragma once

#include <string>

namespace vexa::notice {

std::string AutostartEntryPath();
// The entry's text for the program at `programPath` (quoted and escaped for the Exec key).
std::string AutostartEntryText(const std::string& programPath);
// Writes the entry, replacing any earlier one whole; false (logged) on failure.
bool WriteAutostartEntry(const std::string& programPath);
// True when it exists.
bool HasAutostartEntry();
// Removes it; true when it is gone afterwards.
bool RemoveAutostartEntry();

}  // namespace vexa::notice
