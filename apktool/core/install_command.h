// Where "pm install" puts a package that Instorix installs itself: chosen from the phone's
// storage figures alone, so that the choice can be checked without a phone.
#pragma once

#include <cstdint>
#include <string>

// One storage as the phone's companion reports it (phone storage, SD card or the
// application-data partition).
struct StorageState {
    std::wstring state = L"unmounted";
    std::wstring rootPath;
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;
};

// The options of "pm install": "-r" lets the phone choose, "-r -s" asks for the SD card,
// "-r -f" for phone memory. sdCard decides by its state ("mounted", any case) and free
// bytes; dataPartition by its free and total bytes (more than a fifth free counts as room).
std::wstring ChooseInstallOptions(const StorageState& sdCard, const StorageState& dataPartition);

// The bridge request that installs the package file at phonePath with those options.
std::wstring InstallRequest(const std::wstring& options, const std::wstring& phonePath);
