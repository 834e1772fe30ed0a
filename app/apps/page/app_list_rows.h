// What a row of the app lists shows, worked out without windows: the name (the package when
// the phone gave no label), the version, the size and the storage texts, what a row keeps of
// its app, and the two sort orders of the lists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexa {
class Appakg;
}

namespace vexa::apps {

// The store's answer for one installed app, as the lists need it.
struct UpgradeOffer {
    std::wstring versionName;  // the store's version
    std::wstring appName;      // the store's label of the app
    std::wstring fileUrl;      // where the new package is downloaded from
};

// The lookups and stores the page needs of the program's upgrade check and update cache.
struct AppPageServices {
    // The store's offer for a package; false when the store offers none.
    std::function<bool(const std::wstring& package, UpgradeOffer* offer)> findOffer;
    // The short version text shown beside a name ("1.2(3)" gives "v1.2").
    std::function<std::wstring(const std::wstring& version)> formatVersion;
    // Stores the number of upgradable apps (and the app's entry) in the update cache.
    std::function<void(int count)> storeUpgradeCount;
    std::function<void(const Appakg& app)> cacheUpgradableApp;
    // Takes the app out of the update cache (its row left the upgrade list).
    std::function<void(const std::wstring& package)> uncacheUpgradableApp;
    // Forgets the store's offer for a package that was installed anew.
    std::function<void(const std::wstring& package)> dropOffer;
    // Writes the update cache to its file (when the upgrade list closes).
    std::function<void()> saveUpdateCache;
};

struct AppRowTexts {
    std::wstring name;
    std::wstring version;
    std::wstring size;
    std::wstring storage;
};

// What a row keeps of its app: the package it names and what it shows and sorts by, copied
// when the row is made. The app itself lives in the phone's app cache, which is read again
// at times; it is looked up afresh by its package whenever it is needed.
struct AppRowRecord {
    std::wstring package;
    std::wstring name;  // the label, empty when the phone gave none
    std::wstring version;
    std::uint32_t size = 0;
    std::int32_t type = 0;
    std::int32_t storage = 0;
    std::vector<unsigned char> icon;
};

AppRowRecord RecordOf(const Appakg& app);
AppRowTexts RowTextsOf(const AppRowRecord& app, const AppPageServices& services);
// "1.5 MB", "820 KB", "512 B".
std::wstring FormatAppSize(std::uint32_t bytes);
// "SD卡" for the SD card, "手机内存" for phone memory and unknown storage.
std::wstring StorageText(std::int32_t storage);
std::wstring DisplayName(const AppRowRecord& app);

// Sorts by size, or by name: the names without leading blanks compared character by
// character by their pinyin readings (libKW; characters without one by themselves), the
// first difference deciding; a name that runs out first sorts first in both directions.
void SortAppsBySize(std::vector<AppRowRecord>& apps, bool ascending);
void SortAppsByName(std::vector<AppRowRecord>& apps, bool ascending);

}  // namespace vexa::apps
