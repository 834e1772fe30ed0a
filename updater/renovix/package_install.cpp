/*
 * Installs a package in phases: check the version's folder name, unpack the files, empty the
 * backup folder, then place the entries one by one. Unpack yields the plans that PlaceFile and the
 * folder branch of InstallPackage work through in archive order. The Journal collects replaced
 * files and created folders as they happen, and RollBack walks it backwards when an entry fails.
 * Files move by rename, so the unpack, backup and install folders must be on one file system.
 */
#include "updater/renovix/package_install.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "outside/jotter/jotter.h"
#include "platform/base/remove_tree.h"
#include "platform/base/safe_paths.h"
#include "platform/base/unique_fd.h"
#include "updater/renovix/package_archive.h"

namespace vexa::renovix {
namespace {

// One entry as the install folder sees it.
struct Planned {
    std::size_t index = 0;  // in the archive
    std::string relative;   // "/" between parts, no trailing separator
    bool folder = false;
    bool executable = false;
    std::uint64_t compressedSize = 0;
    std::string unpacked;  // file entries: where it was unpacked
};

// What the replacing did so far, to be undone in reverse.
struct Journal {
    // One target that was touched. Without a backup the file was new, and undoing it means just
    // deleting it.
    struct Placed {
        std::string target;
        std::optional<std::string> backup;  // the replaced file's place in the backup folder
    };
    std::vector<Placed> placed;
    std::vector<std::string> madeFolders;
    std::set<std::string> replaced;
};

// Trailing separators are dropped for folder entries only, so "a\b\" becomes "a/b". MakeFolders
// relies on this, since it takes the parent as the text before the last "/".
std::string Relative(std::string name, bool folder) {
    std::replace(name.begin(), name.end(), '\\', '/');
    while (folder && !name.empty() && name.back() == '/') {
        name.pop_back();
    }
    return name;
}

bool IsDirectory(const std::string& path) {
    struct stat status {};
    // lstat does not follow links, so a link to a folder is not taken for a folder.
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Makes `path` and its missing parents below `root` (both already checked to hold no link).
bool MakeFolders(const std::string& root, const std::string& path, std::vector<std::string>* made) {
    // Ends the recursion: a path no longer than the root is never created, it only has to exist
    // already.
    if (path.size() <= root.size() || IsDirectory(path)) {
        return IsDirectory(path);
    }
    const std::string parent = path.substr(0, path.rfind('/'));
    if (!MakeFolders(root, parent, made)) {
        return false;
    }
    if (::mkdir(path.c_str(), 0755) != 0) {
        // The folder may have appeared since the test above. It is accepted but not recorded as
        // made, so a rollback leaves it alone.
        return errno == EEXIST && IsDirectory(path);
    }
    // A parent is recorded before its children, which lets RollBack remove them in reverse.
    // Callers pass null for folders that need no undoing.
    if (made) {
        made->push_back(path);
    }
    return true;
}

std::string ParentOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

bool UnpackFile(PackageArchive& archive, const std::string& unpackFolder, Planned& entry) {
    const auto path = platform::JoinUnder(unpackFolder, entry.relative);
    if (!path || !MakeFolders(unpackFolder, ParentOf(*path), nullptr)) {
        return false;
    }
    // Deleting the old file and creating the new one both go through this descriptor, so they act
    // on the same folder even if its path changes in between.
    platform::UniqueFd folder(
        ::open(ParentOf(*path).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::string name = path->substr(path->rfind('/') + 1);
    if (!folder.valid()) {
        return false;
    }
    // A second entry of the same name replaces the first, as it would in place.
    ::unlinkat(folder.get(), name.c_str(), 0);
    platform::UniqueFd file = platform::OpenNewFileNoFollow(folder.get(), name);
    // The data is flushed to disk before the file can be renamed over an installed one.
    if (!file.valid() || !archive.Extract(entry.index, file.get()) || ::fsync(file.get()) != 0) {
        return false;
    }
    // Set only after a complete unpacking; PlaceFile moves the file from here.
    entry.unpacked = *path;
    return true;
}

// Reads the archive into plans and unpacks every file; nothing in the install folder changes.
std::optional<std::vector<Planned>> Unpack(const InstallRequest& request) {
    auto archive = PackageArchive::Open(request.package);
    std::vector<PackageEntry> entries;
    if (!archive || !archive->ListEntries(entries)) {
        LOG_Error("the update package is no readable zip archive.");
        return std::nullopt;
    }
    std::vector<Planned> plans;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackageEntry& entry = entries[i];
        // Filled by position, so these values must follow the field order of Planned.
        Planned plan{i,
                     Relative(entry.name, entry.folder),
                     entry.folder,
                     entry.executable,
                     entry.compressedSize,
                     {}};
        // A refused entry is left out and the rest is still installed, whereas a failed unpacking
        // below ends the update before an installed file has been touched.
        if (entry.link || !platform::JoinUnder(request.installFolder, plan.relative)) {
            LOG_Error("update package entry refused: %s", entry.name.c_str());
            continue;
        }
        if (!plan.folder && !UnpackFile(*archive, request.unpackFolder, plan)) {
            LOG_Error("unpacking update package entry failed: %s", entry.name.c_str());
            return std::nullopt;
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

struct DirCloser {
    // closedir also closes the descriptor under the listing. The listing therefore gets a
    // duplicate, and UniqueFd closes its own.
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Leaves an existing, empty backup folder or returns false. A new folder needs no emptying and
// returns early.
bool PrepareBackupFolder(const std::string& installFolder, const std::string& backupFolder) {
    const auto backups = platform::JoinUnder(installFolder, "update_backup");
    if (!backups || !MakeFolders(installFolder, *backups, nullptr)) {
        return false;
    }
    if (!IsDirectory(backupFolder)) {
        return MakeFolders(installFolder, backupFolder, nullptr);
    }
    platform::UniqueFd folder(
        ::open(backupFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        return false;
    }
    // The backup of an earlier update from the same version goes.
    std::unique_ptr<DIR, DirCloser> listing(::fdopendir(::dup(folder.get())));
    if (!listing) {
        return false;
    }
    bool emptied = true;
    while (const dirent* item = ::readdir(listing.get())) {
        const std::string name = item->d_name;
        if (name != "." && name != "..") {
            // The removal stands before "&&", so after one failure the remaining items are still
            // removed, while the result stays false.
            emptied = platform::RemoveTreeNoFollow(backupFolder + "/" + name) && emptied;
        }
    }
    return emptied;
}

// Looks at the installed file, so it must run before that file is moved to the backup. A replaced
// file its owner could execute stays 0755 even if the archive does not mark it; a plain one with
// 0600 becomes 0644.
mode_t ModeFor(const Planned& plan, const std::string& target) {
    struct stat status {};
    const bool wasProgram =
        ::lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 0100);
    return plan.executable || wasProgram ? 0755 : 0644;
}

bool PlaceFile(const InstallRequest& request, const std::string& backupFolder, const Planned& plan,
               Journal& journal) {
    const auto target = platform::JoinUnder(request.installFolder, plan.relative);
    const auto backup = platform::JoinUnder(backupFolder, plan.relative);
    // A file entry cannot replace a folder. The mode is set before the rename, so the file appears
    // in place with its final permissions.
    if (!target || !backup || IsDirectory(*target) ||
        ::chmod(plan.unpacked.c_str(), ModeFor(plan, *target)) != 0) {
        return false;
    }
    Journal::Placed placed{*target, std::nullopt};
    if (Exists(*target) && !journal.replaced.count(*target)) {
        if (!MakeFolders(backupFolder, ParentOf(*backup), nullptr) ||
            (Exists(*backup) && !platform::RemoveTreeNoFollow(*backup)) ||
            ::rename(target->c_str(), backup->c_str()) != 0) {
            // The old file is still in place and not yet journaled, so the rollback does not touch
            // it.
            return false;
        }
        placed.backup = *backup;
    }
    const bool firstTime = journal.replaced.insert(*target).second;
    // Journaled before the steps below, because the old file may already be in the backup folder;
    // if making the folder or the rename fails, RollBack can still bring it back.
    if (firstTime) {
        journal.placed.push_back(placed);
    }
    return MakeFolders(request.installFolder, ParentOf(*target), &journal.madeFolders) &&
           ::rename(plan.unpacked.c_str(), target->c_str()) == 0;
}

// Works as far as it can: a file that cannot be restored is logged and the others are still
// handled.
void RollBack(const Journal& journal) {
    for (auto placed = journal.placed.rbegin(); placed != journal.placed.rend(); ++placed) {
        ::unlink(placed->target.c_str());
        if (placed->backup && ::rename(placed->backup->c_str(), placed->target.c_str()) != 0) {
            LOG_Error("restoring %s from the backup failed.", placed->target.c_str());
        }
    }
    // Children come before their parents here. rmdir removes only empty folders, so one that has
    // gained other content stays.
    for (auto folder = journal.madeFolders.rbegin(); folder != journal.madeFolders.rend();
         ++folder) {
        ::rmdir(folder->c_str());
    }
}

}  // namespace

// Only joins text; the checks of the version and of links are in InstallPackage.
std::string BackupFolderOf(const std::string& installFolder, const std::string& version) {
    return installFolder + "/update_backup/v" + version;
}

bool InstallPackage(const InstallRequest& request) {
    // The version names the folder whose contents are replaced: it must stay one plain name
    // below the install folder, reached through no link.
    const auto checkedBackup =
        platform::JoinUnder(request.installFolder, "update_backup/v" + request.runningVersion);
    // "1.2.3" passes, "1/2" and "1.2-beta" do not. Because of the "v" in front, even ".." would
    // give the ordinary name "v..".
    if (!checkedBackup ||
        request.runningVersion.find_first_not_of("0123456789.") != std::string::npos) {
        LOG_Error("no backup folder can be made for version %s.", request.runningVersion.c_str());
        return false;
    }
    const std::string backupFolder = *checkedBackup;
    const auto plans = Unpack(request);
    // The order matters: an earlier backup is emptied only after the whole archive has been
    // unpacked, so an unreadable package does not cost it.
    if (!plans || !PrepareBackupFolder(request.installFolder, backupFolder)) {
        return false;
    }
    Journal journal;
    std::uint64_t done = 0;
    for (const Planned& plan : *plans) {
        bool placed = false;
        if (plan.folder) {
            const auto target = platform::JoinUnder(request.installFolder, plan.relative);
            const auto backup = platform::JoinUnder(backupFolder, plan.relative);
            // Only folders made in the install folder are journaled; those in the backup folder
            // remain after a rollback. A file standing where the folder should go makes this fail.
            placed = target && backup &&
                     MakeFolders(request.installFolder, *target, &journal.madeFolders) &&
                     MakeFolders(backupFolder, *backup, nullptr);
        } else {
            placed = PlaceFile(request, backupFolder, plan, journal);
            // Folder entries add nothing: a file of 100 bytes, a folder and a file of 50 report
            // 100, 100 and 150.
            done += plan.compressedSize;
        }
        if (!placed) {
            LOG_Error("installing update package entry %s failed; the update is rolled back.",
                      plan.relative.c_str());
            RollBack(journal);
            return false;
        }
        if (request.progress) {
            request.progress(done);
        }
    }
    return true;
}

}  // namespace vexa::renovix
