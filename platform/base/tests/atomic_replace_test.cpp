/*
 * Checks that replacing a file leaves either the whole old content or the whole new one, for
 * single files and for batches. Each test starts from a fixture file with known old content,
 * drives a replacement to success, failure or sudden death, then reads the file back. Several also
 * count the folder's entries, since a leftover temporary file would show up there.
 */
#include "platform/base/atomic_replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::platform::AtomicReplaceFile;
using vexa::platform::AtomicReplaceFileBytes;
using vexa::platform::WriteAllBytes;
using vexa::test::TempFolders;

class AtomicReplace : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override { path_ = folders_.WriteFile("dir/list.ini", "old content"); }
    // Only the file itself is in its folder: no temporary file is left behind.
    void ExpectAloneInFolder() const {
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path_).parent_path()),
                                fs::directory_iterator()),
                  1);
    }
    std::string path_;
};

TEST_F(AtomicReplace, PutsTheNewContentInPlaceWithTheGivenMode) {
    ASSERT_TRUE(AtomicReplaceFileBytes(path_, "new 内容", 0644));
    EXPECT_EQ(TempFolders::ReadFile(path_), "new 内容");
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    ExpectAloneInFolder();

    const std::string created = folders_.root() + "/dir/created.bin";
    // Without a mode argument a new file gets 0600. The explicit length keeps the leading zero
    // byte in the content.
    ASSERT_TRUE(AtomicReplaceFileBytes(created, std::string("\0\1", 2)));
    ASSERT_EQ(::stat(created.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(AtomicReplace, AFailingWriterLeavesTheOldFile) {
    // The writer does put bytes into the file it is given before reporting failure, so partial
    // output must be discarded.
    EXPECT_FALSE(
        AtomicReplaceFile(path_, [](int fd) { return WriteAllBytes(fd, "half") && false; }));
    EXPECT_EQ(TempFolders::ReadFile(path_), "old content");
    ExpectAloneInFolder();
    // Neither a missing parent folder nor a path ending in a slash can be written.
    EXPECT_FALSE(AtomicReplaceFileBytes(folders_.root() + "/missing/x", "x"));
    EXPECT_FALSE(AtomicReplaceFileBytes(folders_.root() + "/dir/", "x"));
}

TEST_F(AtomicReplace, AProcessKilledHalfWayLeavesTheOldFile) {
    const pid_t child = ::fork();
    // SIGKILL cannot be caught, so no cleanup runs in the child; a temporary file may remain, and
    // the folder is not counted here.
    if (child == 0) {
        AtomicReplaceFile(path_, [](int fd) {
            WriteAllBytes(fd, "half of the new");
            ::raise(SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A death by signal shows that the child ended inside the writer and did not reach _exit(0).
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(TempFolders::ReadFile(path_), "old content");
}

TEST_F(AtomicReplace, ABatchReplacesEveryFileAtCommitAndNothingBefore) {
    const std::string other = folders_.WriteFile("dir/other.ini", "other old");
    const std::string fresh = folders_.root() + "/dir/fresh.ini";
    {
        vexa::platform::BatchedFileReplace batch(0644);
        ASSERT_TRUE(batch.Stage(path_, "new content"));
        ASSERT_TRUE(batch.Stage(other, "other new"));
        ASSERT_TRUE(batch.Stage(fresh, "fresh"));
        EXPECT_FALSE(batch.Stage(folders_.root() + "/missing/x", "x"));
        // Four calls, three staged: the refused path is not counted and does not spoil the batch.
        EXPECT_EQ(batch.Staged(), 3u);
        EXPECT_EQ(TempFolders::ReadFile(path_), "old content") << "nothing changes before Commit";
        ASSERT_TRUE(batch.Commit());
        EXPECT_EQ(batch.Staged(), 0u);
    }
    EXPECT_EQ(TempFolders::ReadFile(path_), "new content");
    EXPECT_EQ(TempFolders::ReadFile(other), "other new");
    EXPECT_EQ(TempFolders::ReadFile(fresh), "fresh");
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    {
        // Leaving the scope without Commit must drop the staged content.
        vexa::platform::BatchedFileReplace abandoned;
        ASSERT_TRUE(abandoned.Stage(path_, "never committed"));
    }
    EXPECT_EQ(TempFolders::ReadFile(path_), "new content");
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path_).parent_path()),
                            fs::directory_iterator()),
              3)
        << "no temporary file is left behind";
}

}  // namespace
