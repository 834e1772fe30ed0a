/*
 * Writes and reads backup packages: files bundled with a list of counts per kind and a version. To
 * write, counts and files are collected in a BackupPackage and Write hands them to the package
 * writer in one go. To read, Open loads only the header, and ExtractAll later unpacks the files
 * and records their paths for ExtractedFiles. Paths are converted to UTF-8 before they reach the
 * file system. Writing and extracting both report to one progress callback shared by the whole
 * process.
 */
#include "app/files/backup/backup_package.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/files/backup/package_reader.h"
#include "app/files/backup/package_writer.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace vexa::backup {

namespace {

// The callback and its context belong together, so both are read and changed under the one mutex.
// Otherwise a caller could get a new callback with an old context.
struct ProgressSlot {
    std::mutex mutex;
    PackageProgress progress = nullptr;
    void* context = nullptr;
};

ProgressSlot& Slot() {
    static ProgressSlot slot;
    return slot;
}

platform::UniqueFd OpenPackage(const std::string& path) {
    return platform::UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// "0=120,1=356,3=12": kinds in ascending order.
std::string FormatKindList(const std::map<int, int>& counts) {
    std::string list;
    // The longest pair, ",-2147483648=-2147483648", takes 24 characters and the terminator, so it
    // fits.
    char pair[32];
    for (const auto& [kind, count] : counts) {
        std::snprintf(pair, sizeof(pair), list.empty() ? "%d=%d" : ",%d=%d", kind, count);
        list += pair;
    }
    return list;
}

// Pairs split at ",", each at its first "="; the first count of a kind listed twice stays.
std::map<int, int> ParseKindList(const std::string& list) {
    std::map<int, int> counts;
    std::size_t start = 0;
    // For "0=120,1=356" the first pass takes "0=120" and moves start to 6, the second takes
    // "1=356" and moves it to 12, past the size of 11, which ends the loop. An empty list makes
    // one pass over an empty pair and gives no counts.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string pair = list.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            // Text that is not a number reads as 0, so "=5" is stored as kind 0 with count 5.
            const int kind = std::atoi(pair.substr(0, equals).c_str());
            counts.emplace(kind, std::atoi(pair.c_str() + equals + 1));
        }
        start = end + 1;
    }
    return counts;
}

}  // namespace

bool OpenFileByAnsiPath(platform::UniqueFd& file, const std::string& ansiPath, int flags) {
    const std::string path = text::WideToUtf8(text::AnsiToWide(ansiPath));
    // An empty path, including one left empty by the conversion, gives an invalid file without
    // calling open. The mode 0644 matters only when the flags ask for the file to be created.
    file.Reset(path.empty() ? -1 : ::open(path.c_str(), flags | O_CLOEXEC, 0644));
    return file.valid();
}

// Returns a copy, so the lock is not held while the callback runs. A write or extraction under way
// keeps the pair it started with, so that context must outlive it even after
// SetBackupPackageProgress installs another.
std::pair<PackageProgress, void*> CurrentBackupPackageProgress() {
    ProgressSlot& slot = Slot();
    const std::lock_guard<std::mutex> lock(slot.mutex);
    return {slot.progress, slot.context};
}

void SetBackupPackageProgress(PackageProgress progress, void* context) {
    ProgressSlot& slot = Slot();
    const std::lock_guard<std::mutex> lock(slot.mutex);
    slot.progress = progress;
    slot.context = context;
}

bool WriteBackupPackageFile(const BackupPackageWriteState& state) {
    const auto [progress, context] = CurrentBackupPackageProgress();
    // The kind list comes first and the version second; both readers below take the texts in this
    // same order.
    return WritePackageFile(state.packagePath, kBackupPackageLayout,
                            {state.kindList, state.versionText}, state.memberPaths, progress,
                            context);
}

int ExtractBackupPackageFile(BackupPackageReadState& state) {
    const platform::UniqueFd file = OpenPackage(state.packagePath);
    if (!file.valid()) {
        // A file that cannot be opened gives the same result as one that is not a package, so
        // callers cannot tell the two apart.
        return kPackageBadMagic;
    }
    const auto [progress, context] = CurrentBackupPackageProgress();
    FolderSink sink(state.targetFolder);
    // The guard uses the sink's folder descriptor, so it is declared after the sink and destroyed
    // before it.
    platform::UnpackGuard guard(sink.folderFd());
    std::vector<std::string> texts;
    const int result = ExtractPackage(file.get(), kBackupPackageLayout, texts, state.memberCount,
                                      sink, guard, progress, context);
    // The paths are taken over whatever the result, so after a failure the list shows what the
    // sink had recorded.
    state.extractedPaths = sink.paths();
    // Extraction can fail before both texts are read, so their number is checked rather than the
    // result. Texts that were read are kept even if a later step failed.
    if (texts.size() == 2) {
        state.kindList = texts[0];
        state.versionText = texts[1];
    }
    return result;
}

int ReadBackupPackageHeader(BackupPackageReadState& state) {
    const platform::UniqueFd file = OpenPackage(state.packagePath);
    if (!file.valid()) {
        return kPackageBadMagic;
    }
    std::vector<std::string> texts;
    const int result = ReadPackageHeader(file.get(), kBackupPackageLayout, texts);
    if (result == kPackageOk) {
        state.kindList = texts[0];
        state.versionText = texts[1];
    }
    return result;
}

BackupPackage* BackupPackage::Create() {
    return new BackupPackage();
}

// Gives null for an empty path or a header that cannot be read. Otherwise the caller owns the
// package and ends it with Release. No member file is unpacked yet.
BackupPackage* BackupPackage::Open(const wchar_t* path) {
    if (path == nullptr || *path == L'\0') {
        return nullptr;
    }
    auto read = std::make_unique<BackupPackageReadState>();
    read->packagePath = text::WideToUtf8(path);
    if (ReadBackupPackageHeader(*read) != kPackageOk) {
        return nullptr;
    }
    auto* package = new BackupPackage();
    package->version_ = std::atoi(read->versionText.c_str());
    package->counts_ = ParseKindList(read->kindList);
    package->read_ = std::move(read);
    return package;
}

// The object frees itself, so it must come from Create or Open and must not be used afterwards.
void BackupPackage::Release() {
    delete this;
}

void BackupPackage::SetCount(int kind, int count) {
    counts_[kind] = count;
}

// -1 means the kind is not listed, which differs from a listed count of 0.
int BackupPackage::GetCount(int kind) const {
    const auto found = counts_.find(kind);
    return found == counts_.end() ? -1 : found->second;
}

// Only notes the path, in the order of the calls; the file itself is not opened here, so it must
// still exist when Write runs.
bool BackupPackage::AddFile(const wchar_t* path) {
    if (path == nullptr || *path == L'\0') {
        return false;
    }
    if (!write_) {
        write_ = std::make_unique<BackupPackageWriteState>();
    }
    write_->memberPaths.push_back(text::WideToUtf8(path));
    return true;
}

// Needs at least one added file; counts alone do not make a package. The header texts are built
// from the current counts and version at each call, so counts set after AddFile are included.
bool BackupPackage::Write(const wchar_t* path) {
    if (!write_ || write_->memberPaths.empty() || path == nullptr || *path == L'\0') {
        return false;
    }
    write_->packagePath = text::WideToUtf8(path);
    write_->kindList = FormatKindList(counts_);
    write_->versionText = std::to_string(version_);
    return WriteBackupPackageFile(*write_);
}

// Works only on a package from Open, since only that sets read_. The folder gets a closing slash
// if it has none: "/data/out" becomes "/data/out/". A false result can still leave paths in
// ExtractedFiles.
bool BackupPackage::ExtractAll(const wchar_t* folder) {
    if (!read_ || folder == nullptr || *folder == L'\0') {
        return false;
    }
    read_->targetFolder = text::WideToUtf8(folder);
    if (read_->targetFolder.back() != '/') {
        read_->targetFolder += '/';
    }
    return ExtractBackupPackageFile(*read_) == kPackageOk;
}

// Empty for a package from Create and before ExtractAll has run.
std::vector<std::wstring> BackupPackage::ExtractedFiles() const {
    std::vector<std::wstring> files;
    if (read_) {
        for (const std::string& path : read_->extractedPaths) {
            files.push_back(text::Utf8ToWide(path));
        }
    }
    return files;
}

}  // namespace vexa::backup
