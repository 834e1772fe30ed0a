// The download links of the online wallpaper site: a picture link names "imgid", "name" and
// "ext" in its query, a package link "apkid" and "name". Reading a link says what task it
// makes or why it makes none; the hosts whose links may make tasks come from the settings.
#pragma once

#include <string>

namespace vexa::pictures {

enum class DownloadKind { kWallpaper, kPackage };

struct DownloadLink {
    enum Problem { kNone, kNoQuery, kMissingValues };
    Problem problem = kNone;
    std::wstring id;    // "imgid" or "apkid"
    std::wstring name;  // "name"
    std::wstring ext;   // "ext" of a picture link, "apk" for a package
};

DownloadLink ReadDownloadLink(const std::wstring& address, DownloadKind kind);

// The allowed-hosts setting: host names separated by commas (spaces ignored, any case). An
// empty setting allows the host of the site's start address only.
bool IsAllowedDownloadHost(const std::wstring& address, const std::wstring& allowedHosts,
                           const std::wstring& siteUrl);

}  // namespace vexa::pictures
