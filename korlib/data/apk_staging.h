// Where a USB install puts the package file on the phone before the package manager
// installs it: the session's temporary path while the data partition has room, otherwise
// the root of the phone storage or of the SD card.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the phone's file system tells about its storage.
struct ApkStagingStorage {
    std::uint64_t dataFree = 0;  // the data partition
    std::uint64_t dataTotal = 0;
    bool sdCardMounted = false;
    std::uint64_t sdCardFree = 0;
    std::uint64_t phoneStorageFree = 0;  // the phone's built-in storage
    std::uint64_t phoneStorageTotal = 0;
    std::wstring phoneStorageRoot;  // e.g. "/mnt/sdcard"
    std::wstring sdCardRoot;
};

// The staged file's name below a storage root.
inline constexpr const wchar_t* kStagedApkName = L"/vexaasst_temp.apk";

// The phone path for the staged package; defaultPath without storage figures, and in
// place of a root that the figures leave empty.
std::wstring ChooseApkStagingPath(const std::wstring& defaultPath,
                                  const std::optional<ApkStagingStorage>& storage);
