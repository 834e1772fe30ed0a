// Reads what the suite shows of an APK: its manifest values, with references resolved
// through the resource table, its permissions and its icon.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outside/apsis/apk_archive.h"

namespace vexa::apsis {

// Entries larger than these are not read: a manifest or table beyond them is refused as
// damaged, an icon beyond its limit is passed over.
constexpr std::size_t kManifestLimit = 4 * 1024 * 1024;
constexpr std::size_t kResourceTableLimit = 64 * 1024 * 1024;
constexpr std::size_t kIconLimit = 4 * 1024 * 1024;

struct ApkFacts {
    std::wstring packageName;
    std::int32_t versionCode = 0;
    std::wstring versionName;
    std::wstring label;
    int minSdkVersion = 1;  // the platform's own default when <uses-sdk> names none
    std::vector<std::wstring> permissions;
    std::wstring iconPath;  // the archive entry the icon came from; empty without an icon
    std::vector<std::uint8_t> icon;
};

// Nothing when the APK is damaged; the reason (for the log) is then in *why.
std::optional<ApkFacts> ReadApk(ApkArchive& archive, std::string* why);

}  // namespace vexa::apsis
