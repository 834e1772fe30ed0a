/*
 * Checks which folders EnsurePrivateFolder accepts and where RuntimeFolder puts its own. A table
 * of small set-up functions prepares one path per case, and ModeOf reads back the permissions of
 * what was accepted. The last test changes XDG_RUNTIME_DIR step by step, so its order matters.
 */
#include "platform/base/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "testsupport/temp_folders.h"

namespace vexa::platform {
namespace {

namespace fs = std::filesystem;
using RuntimeFolderTest = vexa::test::TempFoldersTest;

mode_t ModeOf(const std::string& path) {
    // Zeroed so that a failed lstat gives mode 0, which cannot pass for the expected 0700. As
    // lstat does not follow links, a link reports its own mode.
    struct stat info {};
    lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_F(RuntimeFolderTest, OnlyAPrivateDirectoryOfThisUserIsAccepted) {
    const std::string root = folders_.root();
    struct Case {
        const char* what;
        std::function<void(const std::string&)> prepare;
        bool accepted;
    };
    const Case cases[] = {
        {"missing folder is created", [](const std::string&) {}, true},
        {"existing private folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, true},
        {"folder open to others",
         [](const std::string& p) {
             mkdir(p.c_str(), 0700);
             // A separate chmod is needed because the umask can clear bits from the mode given to
             // mkdir, but not from chmod's.
             chmod(p.c_str(), 0755);
         },
         false},
        {"folder open to the group",
         [](const std::string& p) {
             mkdir(p.c_str(), 0700);
             chmod(p.c_str(), 0770);
         },
         false},
        {"symbolic link to a private folder",
         [&](const std::string& p) {
             mkdir((p + "-target").c_str(), 0700);
             fs::create_directory_symlink(p + "-target", p);
         },
         false},
        {"regular file", [](const std::string& p) { std::ofstream(p) << "x"; }, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each case gets a path of its own, so what one leaves behind cannot affect the next.
        const std::string path = root + "/case" + std::to_string(index++);
        c.prepare(path);
        EXPECT_EQ(EnsurePrivateFolder(path), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(ModeOf(path), 0700u) << c.what;
        }
    }
    EXPECT_FALSE(EnsurePrivateFolder(root + "/no/such/parent"));
    EXPECT_FALSE(EnsurePrivateFolder(""));
}

TEST_F(RuntimeFolderTest, AFolderOfAnotherUserIsRefused) {
    // Giving a folder to another owner takes privilege, so an ordinary user skips this test.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a folder away";
    }
    const std::string path = folders_.root() + "/foreign";
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(EnsurePrivateFolder(path));
}

TEST_F(RuntimeFolderTest, LivesInTheUsersRuntimeFolderElseInTmp) {
    EXPECT_EQ(RuntimeFolder(), folders_.runtimeFolder() + "/VexaPhoneZunari");
    EXPECT_EQ(ModeOf(RuntimeFolder()), 0700u);

    const std::string fallback = "/tmp/VexaPhoneZunari-" + std::to_string(geteuid());
    // A relative value is treated like an unset one: both lead to the folder in /tmp, whose name
    // carries the user id to keep users apart.
    setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
    EXPECT_EQ(RuntimeFolder(), fallback);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeFolder(), fallback);
    EXPECT_EQ(ModeOf(fallback), 0700u);

    setenv("XDG_RUNTIME_DIR", folders_.runtimeFolder().c_str(), 1);
    chmod((folders_.runtimeFolder() + "/VexaPhoneZunari").c_str(), 0755);
    // A folder that exists but is open to others gives an empty result, not the /tmp fallback.
    EXPECT_EQ(RuntimeFolder(), "");
}

}  // namespace
}  // namespace vexa::platform
