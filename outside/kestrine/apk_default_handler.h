// The user's default program for ".apk" files, kept in the user's mimeapps.list
// (platform::UserMimeAppsList, the desktop's list of default applications): the APK install tool's
// desktop entry made the default for the APK MIME type, taken away again, or looked up. No Qt.
#pragma once

#include <string>

namespace vexa::kestrine {

inline constexpr char kApkMimeType[] = "application/vnd.android.package-archive";
// The desktop entry of the APK install tool, written by the per-user install.
inline constexpr char kInstallToolEntry[] = "VexaInstorix.desktop";

// The list's text with the APK type's default set to the install tool (`enable`) or, when it
// names the install tool first, removed; every other line stays as it was, byte for byte.
// Lines are read as the desktop reads them: groups and keys may follow blanks, one CR before
// the line end is dropped, a group header is "[name]" with only spaces or tabs after it.
std::string WithApkDefault(const std::string& list, bool enable);
// Whether the list's "[Default Applications]" names the install tool first for the APK type
// (the group's last setting of the type, as on the desktop).
bool NamesApkDefault(const std::string& list);

// Reads, changes and atomically replaces the user's list; false when it cannot be written.
bool SetApkDefault(bool enable);
// Whether the user's list makes the install tool the APK default (a missing list: no).
bool IsApkDefault();

}  // namespace vexa::kestrine
