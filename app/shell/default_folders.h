// The folders the program keeps its files in unless the user chose others: each under
// "VEXA" in the user's documents folder (the program's folder when there is none), and the
// start-up step that puts them in place.
#pragma once

#include <string>

namespace vexa::shell {

std::wstring GetDefaultDownloadFolder();
std::wstring GetDefaultBackupFolder();
std::wstring GetDefaultCacheFolder();
std::wstring GetDefaultAppFolder();
std::wstring GetDefaultThemeFolder();
std::wstring GetDefaultWallpaperFolder();
std::wstring GetDefaultEbookFolder();
std::wstring GetDefaultMusicFolder();
std::wstring GetDefaultVideoFolder();
std::wstring GetDefaultFirmwareFolder();

// The same from a given documents folder (the program's folder stands in for an empty one).
std::wstring DefaultFolderUnder(const std::wstring& documents, const std::wstring& programFolder,
                                const std::wstring& appended, bool collapseDoubled);

// For the download, backup and cache settings, then (once the cache's "UpdateInfo/icon" folder
// exists or could be made) the app, theme, wallpaper, e-book, music, video and firmware
// download settings: a setting that is empty or names a missing folder gets its default,
// which is created and stored (stored even when it could not be created).
void EnsureDefaultFolders();

}  // namespace vexa::shell
