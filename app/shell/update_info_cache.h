// The cache of app upgrades that the connect-time notice program reads: "UpdateInfo.xml" in
// the folder "UpdateInfo" of the cache folder (root: updataNum, then one AppInfo per app with
// appName, appSize, oldVer, newVer, fileUrl, isUpdate, iconPath and displayName), with one
// icon "UpdateInfo/icon/<package>.png" per app. One document per process, in memory until
// saved. Reset runs on the page-data loader thread, everything else on the UI thread after
// the loader has finished, so the two never overlap.
#pragma once

#include <string>

struct StoreProduct;
namespace vexa {
class Appakg;
}

// One AppInfo element.
struct UpdateAppInfo {
    std::wstring appName;  // the package name
    std::wstring appSize;
    std::wstring displayName;
    std::wstring oldVer;
    std::wstring newVer;
    std::wstring fileUrl;
    std::wstring isUpdate;
    std::wstring iconPath;
};

namespace UpdateInfoCache {

// Drops the document and starts an empty one (root with an empty updataNum).
bool Reset();
// Reads the cache file, only while no document is in memory.
bool Load();
// False without a document.
bool SetUpgradeCount(int count);
// Writes the app's icon and appends its element; false (nothing appended) when the package
// is no Android package name or the icon cannot be written.
bool AddApp(const vexa::Appakg& app, const StoreProduct& product);
bool AddAppInfo(const UpdateAppInfo& info);
// Removes the first element of the package, compared without regard to letter case.
bool RemoveApp(const std::wstring& package);
// Writes the document to the cache file; false without a document.
bool Save();
// Posts "add_task" for every app the user marked (isUpdate not 0) in the cache file; false
// when a document is in memory already or the file cannot be read.
bool UpgradeMarkedApps();
// The cache folder + "UpdateInfo/icon/" (created when missing).
std::wstring GetIconFolder();
std::wstring GetCacheFile();
// Forgets the document (for tests and the end of the program).
void Close();

}  // namespace UpdateInfoCache

// Android's rule for package names: two or more dot-separated parts, each a letter followed
// by letters, digits or "_".
bool IsAndroidPackageName(const std::wstring& package);
