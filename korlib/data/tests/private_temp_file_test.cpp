// Temporary files on the way between the phone and a library of paths: where they are made,
// who may read them, and that they go with their object.
#include "korlib/data/private_temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "korlib/data/tests/scoped_temp_folder.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::test::ScopedTempFolder;

TEST(PrivateTempFile, IsTheUsersAloneAndGoesWithItsObject) {
    vexa::test::TempFolders folders;
    ScopedTempFolder temp(folders.root() + "/temp");
    std::string path;
    {
        const auto file = PrivateTempFile::Create(".mms");
        ASSERT_TRUE(file);
        path = file->Path();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(temp.Path()));
        EXPECT_EQ(fs::path(path).extension(), ".mms");
        struct stat status {};
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(status.st_size, 0);

        const auto second = PrivateTempFile::Create(".mms");
        ASSERT_TRUE(second);
        EXPECT_NE(second->Path(), path);

        const std::uint8_t bytes[] = {1, 2, 3};
        ASSERT_TRUE(file->Write(bytes, sizeof bytes));
        EXPECT_EQ(file->ReadAll(16), std::string("\1\2\3"));
        // What another writer puts there through the path is what is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "rewritten";
        EXPECT_EQ(file->ReadAll(16), std::string("rewritten"));
        EXPECT_FALSE(file->ReadAll(8));  // more than allowed
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(temp.IsEmpty());
}

TEST(PrivateTempFile, FallsBackToTheNextFolderWhenTempIsUnusable) {
    vexa::test::TempFolders folders;  // TMPDIR is its root
    ScopedTempFolder temp(folders.root() + "/temp");
    setenv("TEMP", (folders.root() + "/missing").c_str(), 1);
    const auto file = PrivateTempFile::Create(".mms");
    ASSERT_TRUE(file);
    EXPECT_EQ(fs::path(file->Path()).parent_path(), fs::path(folders.root()));
}

}  // namespace
