// The firmware package reader (".pkg"): a package of the shared container with four header
// texts and at most 32 members, unpacked into one folder. TZipWorker is the wide-text face
// that the firmware flash uses; ExtractPackage works on the narrow-text block of one run.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace vexa::backup {

// Paths and texts in the ANSI code page, each field zero-terminated.
struct PackageExtractBlock {
    static constexpr std::size_t kMaxMembers = 32;
    static constexpr std::size_t kPathSize = 256;

    std::array<char, kPathSize> packagePath{};
    // Ends with "/".
    std::array<char, kPathSize> targetFolder{};
    std::array<char, 256> headerText1{};
    std::array<char, 40> headerText2{};
    std::array<char, 40> headerText3{};
    std::array<char, 40> headerText4{};
    // The stored count modulo 256.
    std::uint8_t memberCount = 0;
    // Slot i: the full path of member i once it is written.
    std::array<std::array<char, kPathSize>, kMaxMembers> memberPaths{};
};

// Checks magic and CRC, then unpacks every member into the target folder through the unpack
// guard, reporting each written chunk to the process's package progress slot
// (SetBackupPackageProgress). 0, -10 (wrong magic, also a file that cannot be opened), -11
// (CRC), -999 (a chunk that does not inflate whole), -12: a member name that is not a plain
// name, more than 32 members, a block or text beyond its limit, a member growing past its
// size, or a member path that does not fit its field; -13: a member beyond the free space or
// a sane ratio to its packed bytes; -14: `cancel` was set. A failure after the check leaves
// what was written so far.
int ExtractPackage(PackageExtractBlock& block, const std::atomic<bool>* cancel = nullptr);

// The progress function that TZipWorker installs: it does nothing.
void IgnoreProgress(void* context, std::uint32_t memberCount, std::uint32_t index,
                    std::uint32_t size, std::uint32_t done);

class TZipWorker {
  public:
    TZipWorker();
    ~TZipWorker();
    TZipWorker(const TZipWorker&) = delete;
    TZipWorker& operator=(const TZipWorker&) = delete;

    // Unpacks m_strPackagePath into m_strTargetFolder (ending with "/"); true fills the
    // header texts. A path that does not fit its 255 bytes in the ANSI code page is refused.
    // Setting *m_pCancel (when given) from another thread stops a running unpack.
    bool Run();
    // The result of the last ExtractPackage (-12 for a refused path).
    int LastResult() const { return m_nLastResult; }

    std::wstring m_strPackagePath;
    std::wstring m_strTargetFolder;
    std::wstring m_strHeader1;
    std::wstring m_strHeader2;
    std::wstring m_strHeader3;
    std::wstring m_strHeader4;
    const std::atomic<bool>* m_pCancel = nullptr;

  private:
    std::unique_ptr<PackageExtractBlock> m_pBlock;
    int m_nLastResult = 0;
};

}  // namespace vexa::backup
