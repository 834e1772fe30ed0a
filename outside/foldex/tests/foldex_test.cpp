/*
 * Runs the extraction against zip files written into a temporary folder, checking both the result
 * code and the state of the buffer. Successful reads are released with ZipFreeBuffer; failed ones
 * must leave nothing to release.
 */
#include "outside/foldex/foldex.h"

#include <gtest/gtest.h>

#include <string>

#include "outside/apsis/tools/test_apk.h"
#include "testsupport/temp_folders.h"

namespace {

class FoldexTest : public vexa::test::TempFoldersTest {
  protected:
    std::string Zip(const std::vector<vexa::apsis::ZipFile>& files) {
        const std::string path = folders_.root() + "/update.zip";
        EXPECT_TRUE(vexa::apsis::WriteZip(path, files));
        return path;
    }
};

TEST_F(FoldexTest, ReadsOneEntryAsTerminatedText) {
    const std::string zip = Zip({{"META-INF/com/android/metadata", "post-build=Z1_V2.2.0\nx=y\n"},
                                 {"system/image.bin", std::string(100, 'z'), true}});
    char* buffer = nullptr;
    // The length leaves out the terminator: 11 for "post-build=", 9 for the version, 1 for the
    // line break and 4 for "x=y" with its own.
    ASSERT_EQ(ZipExtractItem(zip.c_str(), "META-INF/com/android/metadata", &buffer), 25);
    EXPECT_STREQ(buffer, "post-build=Z1_V2.2.0\nx=y\n");
    ZipFreeBuffer(buffer);
}

TEST_F(FoldexTest, FailsWithoutAnythingToFree) {
    const std::string zip =
        Zip({{"big", std::string(kFoldexMaxItemBytes + 1, 'b')}, {"empty", ""}});
    const std::string notZip = folders_.WriteFile("plain.zip", "not a zip at all");
    const struct {
        const char* what;
        std::string path;
        const char* entry;
        int result;
    } cases[] = {
        {"a missing entry", zip, "META-INF/com/android/metadata", -3},
        {"an entry over the limit", zip, "big", -4},
        {"no zip", notZip, "big", -2},
        {"no file", folders_.root() + "/none.zip", "big", -2},
        {"no entry name", zip, "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A non-null start value that is never dereferenced; it shows that the call itself clears
        // the pointer, also when it fails on its arguments.
        char* buffer = reinterpret_cast<char*>(1);
        EXPECT_EQ(ZipExtractItem(c.path.c_str(), c.entry, &buffer), c.result);
        EXPECT_EQ(buffer, nullptr);
    }
    char* buffer = nullptr;
    // An empty entry is a success, unlike a missing one, and still hands out a buffer to release.
    EXPECT_EQ(ZipExtractItem(zip.c_str(), "empty", &buffer), 0);
    EXPECT_STREQ(buffer, "");
    ZipFreeBuffer(buffer);
    ZipFreeBuffer(nullptr);
}

}  // namespace
