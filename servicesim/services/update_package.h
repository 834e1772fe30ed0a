// Update packages of the suite as the download server offers them: zip archives whose entries
// are paths relative to the install folder. Entries carry the attributes that the archive
// writers of either system give them, so that tests can offer folders marked either way,
// links and executable files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::servicesim {

struct UpdatePackageEntry {
    std::string name;  // as stored, "\" or "/" between parts
    std::string bytes;
    std::uint32_t unixMode = 0100644;  // file type and permission bits
    bool folderAttribute = false;      // the DOS folder bit 0x10
    bool stored = false;               // stored rather than deflated
};

inline constexpr std::uint32_t kUnixFolderMode = 040755;
inline constexpr std::uint32_t kUnixLinkMode = 0120777;
inline constexpr std::uint32_t kUnixProgramMode = 0100755;

// The archive's bytes, entries in order; empty when it cannot be made.
std::string MakeUpdatePackage(const std::vector<UpdatePackageEntry>& entries);
// The same written to `path`; false when it cannot be written.
bool WriteUpdatePackage(const std::string& path, const std::vector<UpdatePackageEntry>& entries);

}  // namespace vexa::servicesim
