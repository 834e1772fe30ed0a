// Installing update packages into a real install folder: replacement with backups, refused
// entries, and the roll-back of a failed update.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/work_folder.h"
#include "servicesim/services/update_package.h"
#include "testsupport/temp_folders.h"
#include "updater/renovix/package_install.h"

namespace vexa::renovix {
namespace {

namespace fs = std::filesystem;
using servicesim::UpdatePackageEntry;

class PackageInstallTest : public test::TempFoldersTest {
  protected:
    void SetUp() override {
        install_ = folders_.root() + "/install";
        Write("VexaPhoneZunari", "old program");
        ::chmod((install_ + "/VexaPhoneZunari").c_str(), 0755);
        Write("readme.txt", "old readme");
        Write("skin/config.txt", "old skin");
    }

    void Write(const std::string& relative, const std::string& content) {
        folders_.WriteFile("install/" + relative, content);
    }
    std::string Read(const std::string& relative) const {
        return fs::exists(install_ + "/" + relative)
                   ? test::TempFolders::ReadFile(install_ + "/" + relative)
                   : "<none>";
    }
    // `version` is the one being updated from, which names the backup folder. The path comes from
    // BackupFolderOf, so the tests do not repeat its layout.
    std::string Backup(const std::string& relative, const std::string& version = "1.0.1.0") const {
        return fs::exists(BackupFolderOf(install_, version) + "/" + relative)
                   ? test::TempFolders::ReadFile(BackupFolderOf(install_, version) + "/" + relative)
                   : "<none>";
    }

    bool Install(const std::vector<UpdatePackageEntry>& entries,
                 const std::string& version = "1.0.1.0") {
        package_ = servicesim::MakeUpdatePackage(entries);
        EXPECT_FALSE(package_.empty());
        // The work folder lies below the install folder and is removed when `work` is destroyed.
        // It must therefore live until InstallPackage has returned, and it is gone again before a
        // test takes its next Listing.
        auto work = platform::PrivateWorkFolder("renovix", install_);
        EXPECT_TRUE(work);
        EXPECT_EQ(::mkdirat(work->fd(), "Temp_Unzip", 0700), 0);
        InstallRequest request{install_, version, package_, work->path() + "/Temp_Unzip",
                               [this](std::uint64_t done) { progress_.push_back(done); }};
        return InstallPackage(request);
    }

    // Every path below the install folder other than the backups.
    std::set<std::string> Listing() const {
        // Relative paths in a sorted set make two listings comparable whatever order the folder is
        // read in.
        std::set<std::string> paths;
        for (const auto& item : fs::recursive_directory_iterator(install_)) {
            paths.insert(fs::relative(item.path(), install_).string());
        }
        return paths;
    }

    std::string install_;
    std::string package_;
    // Gathers the reports of all Install calls in a test and is not cleared between them, so
    // counts must be checked before a second install.
    std::vector<std::uint64_t> progress_;
};

TEST_F(PackageInstallTest, ReplacesFilesKeepingTheOldOnesAndAddsNewOnes) {
    // The entries vary in form: a folder marked by its flag, a path with a backslash, a folder
    // marked by a trailing slash, a file whose parent folder does not exist yet, and a file with
    // the program mode.
    ASSERT_TRUE(Install({
        {"readme.txt", "new readme"},
        {"skin", "", servicesim::kUnixFolderMode, true},
        {"skin\\config.txt", "new skin"},
        {"lang/", ""},
        {"plugins/extra.txt", "extra"},
        {"VexaPhoneZunari", "new program"},
        {"tools/run", "#!/bin/sh\n", servicesim::kUnixProgramMode},
    }));
    EXPECT_EQ(Read("readme.txt"), "new readme");
    EXPECT_EQ(Read("skin/config.txt"), "new skin");
    EXPECT_EQ(Read("plugins/extra.txt"), "extra");
    EXPECT_TRUE(fs::is_directory(install_ + "/lang"));
    EXPECT_EQ(Backup("readme.txt"), "old readme");
    EXPECT_EQ(Backup("skin/config.txt"), "old skin");
    EXPECT_EQ(Backup("VexaPhoneZunari"), "old program");
    // A file new in this package had no old version, so there is nothing to back up.
    EXPECT_EQ(Backup("plugins/extra.txt"), "<none>");
    // The folder was not there before the update, yet it has its counterpart in the backup.
    EXPECT_TRUE(fs::is_directory(BackupFolderOf(install_, "1.0.1.0") + "/lang"));
    // The program stays a program; a file marked executable in the package becomes one.
    EXPECT_EQ(::access((install_ + "/VexaPhoneZunari").c_str(), X_OK), 0);
    EXPECT_EQ(::access((install_ + "/tools/run").c_str(), X_OK), 0);
    EXPECT_NE(::access((install_ + "/readme.txt").c_str(), X_OK), 0);
    // One report per entry, folders included, makes 7.
    EXPECT_EQ(progress_.size(), 7u);
    // Equal neighbours are allowed here, since a folder entry brings no bytes to add.
    EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));

    // A second update from the same version keeps only its own backup.
    ASSERT_TRUE(Install({{"skin/config.txt", "newer skin"}}));
    // The replaced content is what the first update installed, not the original "old skin".
    EXPECT_EQ(Backup("skin/config.txt"), "new skin");
    // The first update had saved this file in the same backup folder, so that folder must be
    // emptied before it is used again.
    EXPECT_EQ(Backup("readme.txt"), "<none>");
}

TEST_F(PackageInstallTest, RefusesEntriesThatLeaveTheInstallFolder) {
    fs::create_directories(folders_.root() + "/outside");
    // Makes "linked/through.txt" a path that looks harmless as text, without ".." or a leading
    // slash. Only a look at the folders on disk shows that it leads outside.
    fs::create_directory_symlink(folders_.root() + "/outside", install_ + "/linked");
    // Refused entries are passed over and do not fail the update: Install still gives true, and
    // the last entry is installed after six refusals.
    ASSERT_TRUE(Install({
        {"/tmp/absolute.txt", "x"},
        {"..\\escape.txt", "x"},
        {"skin/../../escape2.txt", "x"},
        {"C:\\drive.txt", "x"},
        {"link", "/etc/passwd", servicesim::kUnixLinkMode},
        {"linked/through.txt", "x"},
        {"readme.txt", "new readme"},
    }));
    EXPECT_EQ(Read("readme.txt"), "new readme");
    EXPECT_TRUE(fs::is_empty(folders_.root() + "/outside"));
    EXPECT_FALSE(fs::exists(folders_.root() + "/escape.txt"));
    EXPECT_FALSE(fs::exists(folders_.root() + "/escape2.txt"));
    // Another program may own a file of this name in /tmp, so it counts as a failure only if it
    // also has the entry's content.
    EXPECT_FALSE(fs::exists("/tmp/absolute.txt") &&
                 test::TempFolders::ReadFile("/tmp/absolute.txt") == "x");
    // exists() follows links, and the target /etc/passwd is normally present, so a link that had
    // been made would be found.
    EXPECT_FALSE(fs::exists(install_ + "/link"));
}

TEST_F(PackageInstallTest, AFailedEntryPutsEverythingBack) {
    fs::create_directories(install_ + "/docs");  // a folder where the package has a file
    // Taken after "docs" is made, so the folder in the way belongs to the state that must come
    // back.
    const auto before = Listing();
    // The first three entries can be installed before "docs" fails. The roll-back thus has two
    // replaced files to restore and one new file with its new folder to remove.
    EXPECT_FALSE(Install({
        {"readme.txt", "new readme"},
        {"newdir/new.txt", "new"},
        {"skin/config.txt", "new skin"},
        {"docs", "a file in the way of a folder"},
        {"late.txt", "never"},
    }));
    EXPECT_EQ(Read("readme.txt"), "old readme");
    EXPECT_EQ(Read("skin/config.txt"), "old skin");
    auto after = Listing();
    // The backup folder may remain after a failed update, so its paths are left out of the
    // comparison. erase() returns the next element, which keeps the loop valid while it removes.
    for (auto it = after.begin(); it != after.end();) {
        it = it->starts_with("update_backup") ? after.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, before);
}

TEST_F(PackageInstallTest, ADamagedPackageTouchesNothing) {
    const auto before = Listing();
    // Begins with the signature of a zip entry, so looking at the first bytes is not enough to
    // notice that the archive is damaged.
    package_ = "PK\x03\x04 not really a zip";
    auto work = platform::PrivateWorkFolder("renovix", install_);
    ASSERT_TRUE(work);
    ASSERT_EQ(::mkdirat(work->fd(), "Temp_Unzip", 0700), 0);
    EXPECT_FALSE(InstallPackage({install_, "1.0.1.0", package_, work->path() + "/Temp_Unzip", {}}));
    // Here the package is good and the version is refused: it becomes part of the backup folder's
    // path, and "../1" would lead elsewhere.
    EXPECT_FALSE(InstallPackage({install_,
                                 "../1",
                                 servicesim::MakeUpdatePackage({{"a", "b"}}),
                                 work->path() + "/Temp_Unzip",
                                 {}}));
    // The work folder lies inside the install folder and would show up in the listing if it were
    // still there.
    work.reset();
    EXPECT_EQ(Listing(), before);
}

}  // namespace
}  // namespace vexa::renovix
