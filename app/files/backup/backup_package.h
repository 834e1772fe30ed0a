// BackupPackage: the backup package file (".bkg") as the backup and restore use it, with its
// kind list and version in two header texts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/files/backup/package_format.h"
#include "platform/base/unique_fd.h"

namespace vexa::backup {

// The version text of every package this program writes.
inline constexpr int kBackupPackageVersion = 2;

// What a package read needs and gives: paths in UTF-8, texts in the ANSI code page.
struct BackupPackageReadState {
    std::string packagePath;
    // The folder the members are extracted into, ending with "/".
    std::string targetFolder;
    std::string kindList;
    std::string versionText;
    std::uint32_t memberCount = 0;
    std::vector<std::string> extractedPaths;
};

struct BackupPackageWriteState {
    std::string packagePath;
    std::string kindList;
    std::string versionText;
    std::vector<std::string> memberPaths;
};

// Opens a file whose path is given in the ANSI code page (as package paths of the firmware
// reader are); `flags` as for open(2), with O_CLOEXEC added. True when `file` holds it.
bool OpenFileByAnsiPath(platform::UniqueFd& file, const std::string& ansiPath, int flags);

// The one progress callback of package writes and extractions in this process; null for none.
void SetBackupPackageProgress(PackageProgress progress, void* context);
// What SetBackupPackageProgress installed last.
std::pair<PackageProgress, void*> CurrentBackupPackageProgress();

// Writes the package of the write state; false without members or on any failure, and then a
// package that was at the path is left as it was.
bool WriteBackupPackageFile(const BackupPackageWriteState& state);
// Checks the whole package and unpacks every member into the target folder, each through
// the unpack guard (free space, sane ratio, declared size): kPackageOk, kPackageBadMagic,
// kPackageBadCrc, kPackageBadBlock, kPackageMalformed or kPackageTooLarge.
int ExtractBackupPackageFile(BackupPackageReadState& state);
// Checks magic and CRC and reads the kind list and the version text only.
int ReadBackupPackageHeader(BackupPackageReadState& state);

class BackupPackage {
  public:
    // A new package for writing: version 2, no counts.
    static BackupPackage* Create();
    // The package at `path`, its header read; null for an empty path or when the header
    // reader does not give kPackageOk.
    static BackupPackage* Open(const wchar_t* path);
    void Release();

    int version() const { return version_; }
    // Inserts or replaces the count of a kind.
    void SetCount(int kind, int count);
    // The count of the kind, -1 when it is not listed.
    int GetCount(int kind) const;

    // Appends a member file; false for a null or empty path.
    bool AddFile(const wchar_t* path);
    // Writes the package to `path`; false when no member was added, for an empty path or on
    // failure.
    bool Write(const wchar_t* path);

    // Unpacks every member into the folder ("/" appended when missing); true only for
    // kPackageOk. False for a package not opened for reading or an empty folder.
    bool ExtractAll(const wchar_t* folder);
    // The full paths of the members extracted so far.
    std::vector<std::wstring> ExtractedFiles() const;

  private:
    BackupPackage() = default;
    ~BackupPackage() = default;

    int version_ = kBackupPackageVersion;
    std::map<int, int> counts_;
    std::unique_ptr<BackupPackageReadState> read_;
    std::unique_ptr<BackupPackageWriteState> write_;
};

}  // namespace vexa::backup
