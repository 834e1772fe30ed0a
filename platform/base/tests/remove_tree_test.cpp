/*
 * Runs RemoveTreeNoFollow on real files under a temporary root: a tree with links in it, a link
 * given as the path, a single file, a missing path and refused paths. Path makes absolute names
 * under that root, and files kept outside the removed tree show whether a link was followed.
 */
#include "platform/base/remove_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::platform::RemoveTreeNoFollow;
using vexa::test::TempFolders;

class RemoveTree : public vexa::test::TempFoldersTest {
  protected:
    std::string Path(const std::string& relative) const { return folders_.root() + "/" + relative; }
};

TEST_F(RemoveTree, RemovesLinksAsLinksAndLeavesTheirTargetsWhole) {
    folders_.WriteFile("outside/keep.txt", "keep");
    folders_.WriteFile("outside/deep/also.txt", "also");
    folders_.WriteFile("tree/a.txt", "a");
    folders_.WriteFile("tree/sub/b.txt", "b");
    fs::create_directory_symlink(Path("outside"), Path("tree/sub/folder-link"));
    fs::create_symlink(Path("outside/keep.txt"), Path("tree/file-link"));
    ::chmod(Path("tree/sub/b.txt").c_str(), 0444);
    ::chmod(Path("tree/sub").c_str(), 0555);

    // The path ends in a slash on purpose, and tree/sub is now mode 0555, so a user other than
    // root cannot unlink its entries until the folder's mode is changed.
    EXPECT_TRUE(RemoveTreeNoFollow(Path("tree/")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("tree"))));
    EXPECT_EQ(TempFolders::ReadFile(Path("outside/keep.txt")), "keep");
    EXPECT_EQ(TempFolders::ReadFile(Path("outside/deep/also.txt")), "also");
}

TEST_F(RemoveTree, ALinkGivenAsThePathIsRemovedItself) {
    folders_.WriteFile("outside/keep.txt", "keep");
    fs::create_directory_symlink(Path("outside"), Path("link"));

    EXPECT_TRUE(RemoveTreeNoFollow(Path("link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("link"))));
    EXPECT_EQ(TempFolders::ReadFile(Path("outside/keep.txt")), "keep");
}

TEST_F(RemoveTree, FilesMissingPathsAndRefusals) {
    folders_.WriteFile("single.txt", "x");
    EXPECT_TRUE(RemoveTreeNoFollow(Path("single.txt")));
    EXPECT_FALSE(fs::exists(Path("single.txt")));
    // A path that is already gone counts as success.
    EXPECT_TRUE(RemoveTreeNoFollow(Path("missing")));
    for (const char* refused : {"", "/", "//"}) {
        EXPECT_FALSE(RemoveTreeNoFollow(refused)) << refused;
    }
    // A final .. names a parent folder, here the root that holds the test's own files.
    EXPECT_FALSE(RemoveTreeNoFollow(Path("outside/..")));
}

}  // namespace
