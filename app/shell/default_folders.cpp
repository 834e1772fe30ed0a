/*
 * Builds the default folder paths and makes sure that the stored folder settings name existing
 * folders. Each getter passes its own suffix through DefaultFolder to DefaultFolderUnder, which
 * picks the base folder and joins the two. EnsureDefaultFolders walks two tables of settings, and
 * EnsureFolderSetting replaces a setting only when its folder is missing. The cache setting has to
 * be settled before the icon folder inside it is made, and that folder comes before the second
 * table.
 */
#include "app/shell/default_folders.h"

#include <filesystem>
#include <system_error>

#include "app/ui/common_util.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::shell {

namespace {

// The search resumes at the same position after an erase, so longer runs shrink fully: "a///b"
// becomes "a//b" and then "a/b".
std::wstring CollapseDoubledSeparators(std::wstring path) {
    for (std::size_t at = path.find(L"//"); at != std::wstring::npos; at = path.find(L"//", at)) {
        path.erase(at, 1);
    }
    return path;
}

std::wstring DefaultFolder(const wchar_t* appended, bool collapseDoubled) {
    return DefaultFolderUnder(CCommonUtil::GetMyDocumentsPath(), CModulePath::GetDirectory(),
                              appended, collapseDoubled);
}

std::filesystem::path FileSystemPath(const std::wstring& path) {
    return std::filesystem::path(vexa::text::WideToUtf8(path));
}

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing. An empty path is missing as well.
bool FolderExists(const std::wstring& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(FileSystemPath(path), error);
}

// Missing parents are created too. The answer comes from a fresh look at the folder, because
// create_directories also returns false when the folder was already there.
bool CreateFolder(const std::wstring& path) {
    std::error_code error;
    std::filesystem::create_directories(FileSystemPath(path), error);
    return FolderExists(path);
}

// Ties one setting's getter and setter to the function that gives its default; `name` is used only
// in the log.
struct FolderSetting {
    const char* name;
    int (*get)(std::wstring&);
    int (*set)(const wchar_t*);
    std::wstring (*fallback)();
};

// A setting whose folder exists is left untouched, so the user's choice survives each start.
void EnsureFolderSetting(const FolderSetting& setting) {
    std::wstring current;
    setting.get(current);
    if (FolderExists(current)) {
        return;
    }
    const std::wstring folder = setting.fallback();
    if (folder.empty()) {
        return;
    }
    if (!CreateFolder(folder)) {
        LOG_Error("[DefaultFolders] Cannot create the %s folder.%s:%d", setting.name, __FILE__,
                  __LINE__);
    }
    setting.set(folder.c_str());
}

}  // namespace

// Suffixes begin with a separator, so documents "/home/user/" and "/VEXA/backup/" join to
// "/home/user//VEXA/backup/". With collapseDoubled this becomes "/home/user/VEXA/backup/"; without
// it the doubled separator stays.
std::wstring DefaultFolderUnder(const std::wstring& documents, const std::wstring& programFolder,
                                const std::wstring& appended, bool collapseDoubled) {
    const std::wstring folder = (documents.empty() ? programFolder : documents) + appended;
    return collapseDoubled ? CollapseDoubledSeparators(folder) : folder;
}

// The only default that keeps a doubled separator; the other getters collapse it.
std::wstring GetDefaultDownloadFolder() {
    return DefaultFolder(L"/VEXA/download/", false);
}
std::wstring GetDefaultBackupFolder() {
    return DefaultFolder(L"/VEXA/backup/", true);
}
std::wstring GetDefaultCacheFolder() {
    return DefaultFolder(L"/VEXA/Cache/", true);
}
std::wstring GetDefaultAppFolder() {
    return DefaultFolder(L"/VEXA/download/App/", true);
}
std::wstring GetDefaultThemeFolder() {
    return DefaultFolder(L"/VEXA/download/Theme/", true);
}
std::wstring GetDefaultWallpaperFolder() {
    return DefaultFolder(L"/VEXA/download/Wallpaper/", true);
}
std::wstring GetDefaultEbookFolder() {
    return DefaultFolder(L"/VEXA/download/Ebook/", true);
}
std::wstring GetDefaultMusicFolder() {
    return DefaultFolder(L"/VEXA/download/Music/", true);
}
std::wstring GetDefaultVideoFolder() {
    return DefaultFolder(L"/VEXA/download/Video/", true);
}
std::wstring GetDefaultFirmwareFolder() {
    return DefaultFolder(L"/VEXA/download/Firmware/", true);
}

void EnsureDefaultFolders() {
    static const FolderSetting kMainFolders[] = {
        {"download", QLM_GetDownloadPath, QLM_SetDownloadPath, GetDefaultDownloadFolder},
        {"backup", QLM_GetBackupPath, QLM_SetBackupPath, GetDefaultBackupFolder},
        {"cache", QLM_GetCachePath, QLM_SetCachePath, GetDefaultCacheFolder},
    };
    static const FolderSetting kDownloadFolders[] = {
        {"app", QLM_GetAppDownloadPath, QLM_SetAppDownloadPath, GetDefaultAppFolder},
        {"theme", QLM_GetThemeDownloadPath, QLM_SetThemeDownloadPath, GetDefaultThemeFolder},
        {"wallpaper", QLM_GetWallpaperDownloadPath, QLM_SetWallpaperDownloadPath,
         GetDefaultWallpaperFolder},
        {"e-book", QLM_GetEbookDownloadPath, QLM_SetEbookDownloadPath, GetDefaultEbookFolder},
        {"music", QLM_GetMusicDownloadPath, QLM_SetMusicDownloadPath, GetDefaultMusicFolder},
        {"video", QLM_GetVideoDownloadPath, QLM_SetVideoDownloadPath, GetDefaultVideoFolder},
        {"firmware", QLM_GetFirmwareDownloadPath, QLM_SetFirmwareDownloadPath,
         GetDefaultFirmwareFolder},
    };
    for (const FolderSetting& setting : kMainFolders) {
        EnsureFolderSetting(setting);
    }
    std::wstring cache;
    // Read again after the loop, because the loop may just have replaced the cache setting with
    // its default.
    QLM_GetCachePath(cache);
    // A chosen cache folder may lack the closing separator that the defaults carry.
    if (!cache.empty() && cache.back() != L'/') {
        cache += L'/';
    }
    // With the separator added, a cache setting of "/data/cache" gives
    // "/data/cache/UpdateInfo/icon" and not "/data/cacheUpdateInfo/icon".
    const std::wstring icons = cache + L"UpdateInfo/icon";
    if (!FolderExists(icons) && !CreateFolder(icons)) {
        LOG_Error("[DefaultFolders] Cannot create the icon cache folder.%s:%d", __FILE__, __LINE__);
        return;
    }
    for (const FolderSetting& setting : kDownloadFolders) {
        EnsureFolderSetting(setting);
    }
}

}  // namespace vexa::shell
