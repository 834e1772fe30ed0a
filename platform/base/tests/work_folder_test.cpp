/*
 * Checks where private work folders are made, how they are named and protected, and when they
 * disappear. A call of PrivateWorkFolder creates a folder and also clears leftovers from the same
 * parent; the object it returns removes its own tree when destroyed. Links to an "outside" folder
 * are planted in the trees to show that removal does not follow them.
 */
#include "platform/base/work_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/base/safe_paths.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::platform::PrivateWorkFolder;
using vexa::test::TempFolders;

// Reaping the child matters: until waitpid returns, a zombie would still occupy the process id.
pid_t PidOfAnEndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

void MakeOld(const std::string& path, std::chrono::hours age) {
    const auto time = fs::file_time_type::clock::now() - age;
    fs::last_write_time(path, time);
}

class WorkFolders : public vexa::test::TempFoldersTest {};

TEST_F(WorkFolders, ArePrivateFoldersInTheCacheFolderRemovedWithTheirTree) {
    ::setenv("XDG_CACHE_HOME", (folders_.root() + "/cache").c_str(), 1);
    folders_.WriteFile("outside/keep.txt", "keep");
    std::string path;
    {
        // The cache variable is needed for this call alone and is unset before the first ASSERT,
        // so an early return does not leave it set for other tests.
        auto folder = PrivateWorkFolder("backup");
        ::unsetenv("XDG_CACHE_HOME");
        ASSERT_TRUE(folder);
        path = folder->path();
        const std::string parent = folders_.root() + "/cache/VexaPhoneZunari/work";
        EXPECT_EQ(fs::path(path).parent_path(), parent);
        // rfind with position 0 tests for a prefix: the name must begin with "backup-", this
        // process's id and a dash.
        EXPECT_EQ(
            fs::path(path).filename().string().rfind("backup-" + std::to_string(getpid()) + "-", 0),
            0u);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask leaves the permission bits; 0700 gives access to the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(parent.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        vexa::platform::UniqueFd file = vexa::platform::OpenNewFileNoFollow(folder->fd(), "a.apk");
        EXPECT_TRUE(file.valid());
        fs::create_directories(path + "/sub");
        fs::create_directory_symlink(folders_.root() + "/outside", path + "/sub/link");
        // Two objects now exist for one folder. The moved-from one must not remove it, and the
        // tree has to be gone once both have left the block.
        auto moved = std::move(*folder);
        EXPECT_EQ(moved.path(), path);
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(TempFolders::ReadFile(folders_.root() + "/outside/keep.txt"), "keep");
}

TEST_F(WorkFolders, StayInTheParentTheCallerNames) {
    const std::string parent = folders_.root() + "/install";
    fs::create_directories(parent);
    auto folder = PrivateWorkFolder("update", parent + "/");
    ASSERT_TRUE(folder);
    EXPECT_EQ(fs::path(folder->path()).parent_path(), parent);
    // A parent named by the caller must already exist, whereas the default one above is created on
    // demand.
    EXPECT_FALSE(PrivateWorkFolder("update", folders_.root() + "/missing"));
    // The prefix becomes part of the folder name, so one with a separator could lead out of the
    // parent.
    EXPECT_FALSE(PrivateWorkFolder("../escape", parent));
    EXPECT_FALSE(PrivateWorkFolder("", parent));
}

TEST_F(WorkFolders, FoldersOfEndedProcessesAreSweptWhenOlderThanADay) {
    const std::string parent = folders_.root() + "/sweep";
    const std::string dead = std::to_string(PidOfAnEndedProcess());
    // The parent process is running while the test does, which makes its id a live one.
    const std::string alive = std::to_string(::getppid());
    // Sweeping takes a matching name, an ended process and an age above 24 hours together. The
    // first case meets all three; each other case fails one, such as 23 hours or a tail of 8
    // characters in place of 6.
    const struct {
        std::string name;
        std::chrono::hours age;
        bool swept;
    } cases[] = {
        {"backup-" + dead + "-a1B2c3", std::chrono::hours(25), true},
        {"backup-" + dead + "-d4E5f6", std::chrono::hours(23), false},
        {"backup-" + alive + "-g7H8i9", std::chrono::hours(25), false},
        {"not-a-work-folder", std::chrono::hours(25), false},
        {"backup-" + dead + "-toolong7", std::chrono::hours(25), false},
    };
    folders_.WriteFile("outside/keep.txt", "keep");
    for (const auto& c : cases) {
        folders_.WriteFile("sweep/" + c.name + "/file.txt", "x");
        fs::create_directory_symlink(folders_.root() + "/outside", parent + "/" + c.name + "/l");
        // Comes last because adding entries to a folder renews its write time.
        MakeOld(parent + "/" + c.name, c.age);
    }

    // The returned folder is destroyed at once; the sweep that goes with its creation is what is
    // tested.
    ASSERT_TRUE(PrivateWorkFolder("backup", parent));
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(parent + "/" + c.name), !c.swept) << c.name;
    }
    EXPECT_EQ(TempFolders::ReadFile(folders_.root() + "/outside/keep.txt"), "keep");
}

}  // namespace
