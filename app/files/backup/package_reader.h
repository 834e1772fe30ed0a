// Reading a package file of the shared container: the check of magic and CRC, the header
// texts, and the members handed to a sink piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/files/backup/package_format.h"
#include "platform/zip/unpack_guard.h"

namespace vexa::backup {

// Receives the members of a package as they are unpacked.
class MemberSink {
  public:
    virtual ~MemberSink() = default;
    // A new member; `name` is a plain local name in UTF-8 (LocalNameFromOutside). False stops
    // the extraction.
    virtual bool Begin(const std::string& name, std::uint32_t size) = 0;
    virtual bool Write(const std::uint8_t* bytes, std::size_t size) = 0;
    // The member is whole.
    virtual bool End() = 0;
};

// Unpacks members into one folder: each member is created new (O_EXCL, O_NOFOLLOW) inside the
// folder only; an entry of the same name that is no folder is removed first, so that a later
// member of the same name replaces an earlier one. Records the full path of each member.
class FolderSink final : public MemberSink {
  public:
    // "/" is appended to a folder that does not end with one.
    explicit FolderSink(std::string folder);
    ~FolderSink() override;

    bool Begin(const std::string& name, std::uint32_t size) override;
    bool Write(const std::uint8_t* bytes, std::size_t size) override;
    bool End() override;

    const std::vector<std::string>& paths() const { return paths_; }
    // The target folder, open; -1 when it could not be opened.
    int folderFd() const { return folderFd_; }

  private:
    std::string folder_;
    int folderFd_ = -1;
    int memberFd_ = -1;
    std::vector<std::string> paths_;
};

// Checks magic and CRC of the open package and reads its header texts (code-page bytes).
// kPackageOk, kPackageBadMagic (also when the file cannot be read), kPackageBadCrc or
// kPackageMalformed.
int ReadPackageHeader(int fd, const PackageLayout& layout, std::vector<std::string>& texts);

// ReadPackageHeader, then every member into the sink, each member and each piece of it let
// through by the guard first; `memberCount` gets the stored count. Adds kPackageBadBlock for
// a member block that does not inflate to one complete stream, kPackageTooLarge and
// kPackageCancelled for what the guard stopped (a piece beyond the member's size is
// kPackageMalformed).
int ExtractPackage(int fd, const PackageLayout& layout, std::vector<std::string>& texts,
                   std::uint32_t& memberCount, MemberSink& sink, platform::UnpackGuard& guard,
                   PackageProgress progress, void* context);

}  // namespace vexa::backup
