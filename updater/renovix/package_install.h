// Installing an update package into the install folder as one change: every entry is first
// unpacked into a private folder inside the install folder; then, in archive order, each
// installed file that an entry replaces is moved into the backup folder
// "update_backup/v<running version>" (emptied first) and the new file renamed into place. When
// any entry fails, everything already replaced is put back and nothing new stays.
//
// Entry names use "\" or "/" between parts. A folder entry (bit 0x10, or a name ending in a
// separator) makes the folder in the install and the backup folder; a new file gets its folder.
// Refused and skipped (logged): names that are absolute, name a drive, hold "." or "..",
// symbolic links, and paths that an existing link of the install folder would lead out of.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vexa::renovix {

struct InstallRequest {
    std::string installFolder;   // absolute
    std::string runningVersion;  // digits and dots
    std::string_view package;    // the verified archive's bytes
    // A private folder inside the install folder to unpack into (empty at the start).
    std::string unpackFolder;
    // Called after every entry with (total, done): done adds up the compressed sizes of the
    // installed files.
    std::function<void(std::uint64_t done)> progress;
};

// True when every entry is in place; false with the install folder as it was.
bool InstallPackage(const InstallRequest& request);

// "<install folder>/update_backup/v<version>".
std::string BackupFolderOf(const std::string& installFolder, const std::string& version);

}  // namespace vexa::renovix
