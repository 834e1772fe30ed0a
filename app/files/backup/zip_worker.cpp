/*
 * Unpacks a firmware package by way of a block of fixed-size character fields. The worker copies
 * its two paths into a fresh block, the extraction opens the package and drives the shared reader
 * with a sink that notes each member's path in the block, and the header texts travel back through
 * the block to the worker. Paths and texts in the block are in the ANSI code page, while the
 * folder sink takes UTF-8, so text is converted at each crossing. The progress callback is
 * registered globally and must be set before the extraction picks it up.
 */
#include "app/files/backup/zip_worker.h"

#include <fcntl.h>

#include <cstring>
#include <string_view>

#include "app/files/backup/backup_package.h"
#include "app/files/backup/package_format.h"
#include "app/files/backup/package_reader.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace vexa::backup {
namespace {

// Takes at most N - 1 bytes, as the last is kept for the terminator: with N = 4, "abc" fits and
// "abcd" is refused. A text with a zero byte inside is refused as well, since reading the field
// back would cut it there. On refusal the field is left untouched.
template <std::size_t N>
bool CopyField(std::array<char, N>& field, std::string_view text) {
    if (text.size() >= N || text.find('\0') != std::string_view::npos) {
        return false;
    }
    std::memcpy(field.data(), text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

// The search for the terminator stops at N, so a field without one is not read past its end. The
// view points into the field and is valid only as long as the block is.
template <std::size_t N>
std::string_view FieldText(const std::array<char, N>& field) {
    return std::string_view(field.data(), ::strnlen(field.data(), N));
}

std::string AnsiToUtf8(std::string_view ansi) {
    return text::WideToUtf8(text::AnsiToWide(ansi));
}

// Writes into the folder only, and keeps each member's path in its slot of the block; a
// member beyond the slots or a path longer than its field is refused before it is created.
class BlockSink final : public MemberSink {
  public:
    BlockSink(PackageExtractBlock& block, std::string folderUtf8)
        : block_(block), folder_(std::move(folderUtf8)) {}

    bool Begin(const std::string& name, std::uint32_t size) override {
        if (index_ >= PackageExtractBlock::kMaxMembers) {
            return false;
        }
        // Folder and name are joined with no separator, so the target folder must end in one.
        const std::string ansiPath =
            std::string(FieldText(block_.targetFolder)) + text::WideToAnsi(text::Utf8ToWide(name));
        if (!CopyField(block_.memberPaths[index_], ansiPath)) {
            return false;
        }
        // The slot is taken before the file is created, so a member that then fails to open has
        // still used it up.
        ++index_;
        return folder_.Begin(name, size);
    }
    bool Write(const std::uint8_t* bytes, std::size_t size) override {
        return folder_.Write(bytes, size);
    }
    bool End() override { return folder_.End(); }

    int folderFd() const { return folder_.folderFd(); }

  private:
    PackageExtractBlock& block_;
    FolderSink folder_;
    std::size_t index_ = 0;
};

}  // namespace

void IgnoreProgress(void*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}

int ExtractPackage(PackageExtractBlock& block, const std::atomic<bool>* cancel) {
    platform::UniqueFd file;
    if (!OpenFileByAnsiPath(file, std::string(FieldText(block.packagePath)), O_RDONLY)) {
        return kPackageBadMagic;
    }
    const auto [progress, context] = CurrentBackupPackageProgress();
    BlockSink sink(block, AnsiToUtf8(FieldText(block.targetFolder)));
    // Built on the sink's folder descriptor, so the sink must be declared before it.
    platform::UnpackGuard guard(sink.folderFd(), cancel);
    std::vector<std::string> texts;
    std::uint32_t count = 0;
    const int result = ExtractPackage(file.get(), kFirmwarePackageLayout, texts, count, sink, guard,
                                      progress, context);
    block.memberCount = static_cast<std::uint8_t>(count);
    // Does not depend on the result: a package refused after its header can still leave its texts
    // in the block.
    if (texts.size() == 4) {
        // The layout's limits keep every text within its field.
        CopyField(block.headerText1, texts[0]);
        CopyField(block.headerText2, texts[1]);
        CopyField(block.headerText3, texts[2]);
        CopyField(block.headerText4, texts[3]);
    }
    return result;
}

TZipWorker::TZipWorker() = default;
TZipWorker::~TZipWorker() = default;

bool TZipWorker::Run() {
    // A new block for each run, so no path or text of an earlier one is left in it.
    m_pBlock = std::make_unique<PackageExtractBlock>();
    if (!CopyField(m_pBlock->packagePath, text::WideToAnsi(m_strPackagePath)) ||
        !CopyField(m_pBlock->targetFolder, text::WideToAnsi(m_strTargetFolder))) {
        m_pBlock.reset();
        m_nLastResult = kPackageMalformed;
        return false;
    }
    SetBackupPackageProgress(IgnoreProgress, this);
    m_nLastResult = ExtractPackage(*m_pBlock, m_pCancel);
    // After a failure the header strings keep the values of the last successful run.
    if (m_nLastResult == kPackageOk) {
        m_strHeader1 = text::AnsiToWide(FieldText(m_pBlock->headerText1));
        m_strHeader2 = text::AnsiToWide(FieldText(m_pBlock->headerText2));
        m_strHeader3 = text::AnsiToWide(FieldText(m_pBlock->headerText3));
        m_strHeader4 = text::AnsiToWide(FieldText(m_pBlock->headerText4));
    }
    // Released only now because the texts above were read through views into it.
    m_pBlock.reset();
    return m_nLastResult == kPackageOk;
}

}  // namespace vexa::backup
