/*
 * Checks that paths in the phone's form are resolved inside one host folder and that neither ..
 * nor a link leads out of it. The fixture builds a small tree with two links to a folder beside
 * it, and the tests compare what PhoneFiles returns, 0 or an error number, with what the host's
 * file system shows. A new file is written through a descriptor and takes its name only at Commit,
 * so the tests look at the folder before and after that call.
 */
#include "phonesim/adb/phone_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "testsupport/temp_folders.h"

namespace vexa::phonesim::adb {
namespace {

namespace fs = std::filesystem;

class PhoneFilesTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        root_ = folders_.root() + "/phone";
        // The folder lies directly beside the phone's root, so a single .. too many would really
        // reach it.
        outside_ = folders_.root() + "/outside";
        fs::create_directories(root_ + "/sdcard");
        folders_.WriteFile("outside/secret", "host data");
        // Links that lead out of the phone's tree.
        fs::create_directory_symlink(outside_, root_ + "/sdcard/out");
        fs::create_symlink(outside_ + "/secret", root_ + "/sdcard/secret");
    }

    std::vector<std::string> Names(const std::string& phonePath) {
        std::vector<DirectoryEntry> entries;
        // An error is recorded without ending the test; the names are then empty and the caller's
        // comparison fails as well.
        EXPECT_EQ(files_().List(phonePath, &entries), 0);
        std::vector<std::string> names;
        for (const auto& entry : entries) {
            names.push_back(entry.name);
        }
        // A folder is listed in no fixed order, so the names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    PhoneFiles files_() const { return PhoneFiles(root_); }

    std::string root_;
    std::string outside_;
};

TEST_F(PhoneFilesTest, NoPathReachesOutsideTheTree) {
    const PhoneFiles files = files_();
    // The paths climb from the root, climb from a folder, start without a slash, and pass through
    // a linked folder. Each operation has to refuse each of them; any error number will do.
    for (const char* path : {"/../outside/secret", "/sdcard/../../outside/secret",
                             "../outside/secret", "/sdcard/out/secret"}) {
        SCOPED_TRACE(path);
        struct stat status;
        EXPECT_NE(files.Stat(path, &status), 0);
        platform::UniqueFd fd;
        EXPECT_NE(files.OpenForReading(path, &fd), 0);
        fs::path host;
        EXPECT_NE(files.HostPathOfFile(path, &host), 0);
        NewFile file;
        EXPECT_NE(files.CreateFile(path, 0644, &file), 0);
        EXPECT_NE(files.Remove(path), 0);
    }
    std::vector<DirectoryEntry> entries;
    EXPECT_NE(files.List("/sdcard/out", &entries), 0);
    EXPECT_NE(files.List("/..", &entries), 0);
    NewFile file;
    EXPECT_NE(files.CreateFile("/sdcard/out/new", 0644, &file), 0);
    // CreateFile and Remove were aimed at this very file, so its content shows that they changed
    // nothing before they failed.
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(outside_ + "/secret"), "host data");
    EXPECT_FALSE(fs::exists(outside_ + "/new"));
}

TEST_F(PhoneFilesTest, ALinkItselfIsSeenAndRemovedButNeverFollowed) {
    const PhoneFiles files = files_();
    struct stat status;
    ASSERT_EQ(files.Stat("/sdcard/secret", &status), 0);
    // Stat describes the link itself, as lstat does.
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // A slash at the end demands a folder, and a link is not one even when it leads to one; the
    // real folder /sdcard passes.
    EXPECT_EQ(files.Stat("/sdcard/secret/", &status), ENOTDIR) << "a folder is asked for";
    EXPECT_EQ(files.Stat("/sdcard/out/", &status), ENOTDIR);
    EXPECT_EQ(files.Stat("/sdcard/", &status), 0);
    platform::UniqueFd fd;
    EXPECT_NE(files.OpenForReading("/sdcard/secret", &fd), 0);

    // Writing over the link replaces the link, not the file it points at.
    NewFile file;
    ASSERT_EQ(files.CreateFile("/sdcard/secret", 0644, &file), 0);
    ASSERT_EQ(write(file.fd(), "phone", 5), 5);
    ASSERT_EQ(file.Commit(1000000000), 0);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(root_ + "/sdcard/secret"), "phone");
    EXPECT_FALSE(fs::is_symlink(root_ + "/sdcard/secret"));

    EXPECT_EQ(files.Remove("/sdcard/out"), 0);
    // symlink_status looks at the link itself. A plain exists would follow it and also say false
    // for a link that is still there but leads nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/sdcard/out")));
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(outside_ + "/secret"), "host data");
}

TEST_F(PhoneFilesTest, NewFileAppearsOnlyOnCommit) {
    const PhoneFiles files = files_();
    {
        // The inner block ends the object's life without a Commit, so its destructor must have
        // cleaned up before the folder is checked.
        NewFile file;
        ASSERT_EQ(files.CreateFile("/data/local/tmp/a.apk", 0600, &file), 0);
        ASSERT_EQ(write(file.fd(), "abc", 3), 3);
        EXPECT_FALSE(fs::exists(root_ + "/data/local/tmp/a.apk"));
    }
    // Dropped uncommitted: nothing is left, not even under a hidden name.
    EXPECT_TRUE(fs::is_empty(root_ + "/data/local/tmp"));

    NewFile file;
    // The same path is used again, so the dropped attempt must not have left anything in the way.
    ASSERT_EQ(files.CreateFile("/data/local/tmp/a.apk", 0600, &file), 0);
    ASSERT_EQ(write(file.fd(), "abc", 3), 3);
    ASSERT_EQ(file.Commit(1234567890), 0);
    struct stat status;
    // This spelling lacks the first slash and has a . and a doubled slash, yet names the same
    // file.
    ASSERT_EQ(files.Stat("data/./local//tmp/a.apk", &status), 0);
    EXPECT_EQ(status.st_size, 3);
    EXPECT_EQ(status.st_mtime, 1234567890);
    // The mask removes the file type and leaves the permissions that were given to CreateFile.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(Names("/data/local/tmp"), std::vector<std::string>{"a.apk"});
}

// Exact error numbers are expected here, since a caller can turn them into a message: EISDIR and
// ENOENT must stay distinct.
TEST_F(PhoneFilesTest, FoldersAreNeitherReadNorRemovedNorReplacedAsFiles) {
    const PhoneFiles files = files_();
    platform::UniqueFd fd;
    EXPECT_EQ(files.OpenForReading("/sdcard", &fd), EISDIR);
    EXPECT_EQ(files.Remove("/sdcard"), EISDIR);
    EXPECT_EQ(files.Remove("/"), EISDIR);
    NewFile file;
    EXPECT_EQ(files.CreateFile("/sdcard", 0644, &file), EISDIR);
    EXPECT_EQ(files.Remove("/sdcard/missing"), ENOENT);
    struct stat status;
    ASSERT_EQ(files.Stat("/", &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(Names("/"), std::vector<std::string>{"sdcard"});
    // The links are listed by name, although nothing behind them can be reached.
    EXPECT_EQ(Names("/sdcard"), (std::vector<std::string>{"out", "secret"}));
}

TEST_F(PhoneFilesTest, HostPathOfARegularFile) {
    folders_.WriteFile("phone/data/x.apk", "apk");
    fs::path host;
    // The doubled slash and the . vanish from the host path, so it equals one joined by hand.
    ASSERT_EQ(files_().HostPathOfFile("//data/./x.apk", &host), 0);
    EXPECT_EQ(host, fs::path(root_) / "data/x.apk");
    EXPECT_EQ(files_().HostPathOfFile("/data", &host), EISDIR);
}

}  // namespace
}  // namespace vexa::phonesim::adb
