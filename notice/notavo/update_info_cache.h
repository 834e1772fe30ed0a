// The main program's app-update cache "UpdateInfo/UpdateInfo.xml" in the cache folder, as
// the notice program reads it: the number of apps with updates, their descriptions, and the
// user's choice written back into "isUpdate" of each "AppInfo".
#pragma once

#include <string>
#include <vector>

#include "app/ui/xml_manager.h"

namespace vexa::notice {

struct UpdatableAppInfo {
    std::wstring appName;
    std::wstring appSize;
    std::wstring displayName;
    std::wstring oldVersion;
    std::wstring newVersion;
    std::wstring iconPath;
};

// "<QLM_GetCachePath>/UpdateInfo/UpdateInfo.xml"; empty without a cache folder.
std::wstring UpdateInfoPath();

class UpdateInfoCache {
  public:
    // Loads the file (parsed without DTD, entities or network); false when it is missing or
    // not well-formed, which leaves the count 0 and the list empty.
    bool Load(const std::wstring& path);
    bool IsLoaded() const { return loaded_; }

    // "updataNum" under "root" as a decimal number; 0 when missing or not a number.
    int ReadUpdatableCount();
    // One record per "AppInfo" under "root", in document order.
    std::vector<UpdatableAppInfo> ReadUpdatableApps();
    // Sets "isUpdate" of each "AppInfo" in order to the mask's next character.
    void WriteUpdateSelection(const std::wstring& mask);
    // Writes the document back to its file by atomic replace (nothing when not loaded);
    // false, with the file as it was, when it cannot be written or would not read back as
    // the same document.
    bool Save();

  private:
    CXMLManager document_;
    std::wstring path_;
    bool loaded_ = false;
};

}  // namespace vexa::notice
