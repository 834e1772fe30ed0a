/*
 * Runs the worker over firmware packages built in memory and checks its result code, its header
 * texts and the files it leaves. The fixture writes the bytes to a file, sets the worker's two
 * paths, runs it and reads the last result. One worker serves a whole test, so tests that unpack
 * more than once also show that a run does not depend on the one before.
 */
#include "app/files/backup/zip_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "app/files/backup/tests/package_bytes_builder.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::backup::TZipWorker;
using vexa::backup::test::FirmwareHeader;
using vexa::backup::test::PackageBytes;

// The target folder is made before each test and its path ends in a slash, because the worker
// joins folder and member name without adding one.
class ZipWorkerTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override { fs::create_directory(Out()); }
    std::string Out() const { return folders_.root() + "/out/"; }

    // Runs the worker over the bytes; the result of the reader.
    int Unpack(const std::string& bytes) {
        const std::string package = folders_.WriteFile("fw.pkg", bytes);
        worker_.m_strPackagePath = vexa::text::Utf8ToWide(package);
        worker_.m_strTargetFolder = vexa::text::Utf8ToWide(Out());
        const bool ran = worker_.Run();
        // The returned flag and the stored code must tell the same story after every run.
        EXPECT_EQ(ran, worker_.LastResult() == 0);
        return worker_.LastResult();
    }
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out())) {
            names.push_back(entry.path().filename().string());
        }
        // Directory order is unspecified; sorting lets a test compare against a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    TZipWorker worker_;
};

// The second member has size 0 and so no piece behind it; the package ends right after its size
// field.
PackageBytes TwoMembers() {
    return FirmwareHeader(2, "Z1", "b", "c", "d")
        .Block("update.zip")
        .Field(5)
        .Block("PK..z")
        .Block("empty.txt")
        .Field(0);
}

TEST_F(ZipWorkerTest, UnpacksEveryMemberAndHandsBackTheHeaderTexts) {
    ASSERT_EQ(Unpack(TwoMembers().Finish()), 0);
    EXPECT_EQ(Written(), (std::vector<std::string>{"empty.txt", "update.zip"}));
    EXPECT_EQ(folders_.ReadFile(Out() + "update.zip"), "PK..z");
    // A member without data still gets its file.
    EXPECT_EQ(fs::file_size(Out() + "empty.txt"), 0u);
    EXPECT_EQ(worker_.m_strHeader1, L"Z1");
    EXPECT_EQ(worker_.m_strHeader4, L"d");
}

TEST_F(ZipWorkerTest, AHeaderTextOfLengthZeroIsEmpty) {
    // The second and fourth texts are stored as a bare length of 0 with no zlib block, and the
    // text after such a gap must still be read from the right place.
    ASSERT_EQ(Unpack(FirmwareHeader(0, "Z1", "", "x", "").Finish()), 0);
    EXPECT_EQ(worker_.m_strHeader2, L"");
    EXPECT_EQ(worker_.m_strHeader3, L"x");
}

TEST_F(ZipWorkerTest, APackageWithoutUpdateZipUnpacks) {
    ASSERT_EQ(Unpack(FirmwareHeader(1).Block("readme.txt").Field(2).Block("hi").Finish()), 0);
    EXPECT_EQ(Written(), std::vector<std::string>{"readme.txt"});
}

// Folder parts in a name are refused here, whereas the backup reader's tests expect them to be
// stripped.
TEST_F(ZipWorkerTest, RefusesBrokenOrUnsafePackagesWithoutWritingOutsideTheFolder) {
    std::string changed = TwoMembers().Finish();
    // Offset 20 lies in the body, behind the magic (0 to 3) and the CRC (4 to 7), so the stored
    // CRC no longer matches.
    changed[20] ^= 0x01;
    // One member over the limit of 32, each of size 0 so that it needs no data.
    PackageBytes many = FirmwareHeader(33);
    for (int i = 0; i < 33; ++i) {
        many.Block("m" + std::to_string(i)).Field(0);
    }
    // The last column counts files left behind. The broken chunk leaves one, since its file is
    // created before the chunk is inflated; the other cases fail before a member is made.
    const struct {
        const char* what;
        std::string bytes;
        int result;
        std::size_t written;
    } cases[] = {
        {"wrong magic", "\x11\x06\x03\x01" + TwoMembers().Finish().substr(4), -10, 0},
        {"one changed byte after offset 8", changed, -11, 0},
        {"a broken chunk",
         FirmwareHeader(1).Block("update.zip").Field(3).RawBlock("\x78\x9c junk").Finish(), -999,
         1},
        {"a name with a folder", FirmwareHeader(1).Block("../update.zip").Field(0).Finish(), -12,
         0},
        {"a name with a backslash", FirmwareHeader(1).Block("a\\update.zip").Field(0).Finish(), -12,
         0},
        {"an absolute name", FirmwareHeader(1).Block("/tmp/update.zip").Field(0).Finish(), -12, 0},
        {"an empty name", FirmwareHeader(1).Block("").Field(0).Finish(), -12, 0},
        {"more than 32 members", many.Finish(), -12, 0},
        {"a header text over its limit", FirmwareHeader(0, "Z1", std::string(40, 'x')).Finish(),
         -12, 0},
        {"a member path longer than its field",
         FirmwareHeader(1).Block(std::string(250, 'n')).Field(0).Finish(), -12, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with an empty folder, or the count would include files of the case
        // before.
        fs::remove_all(Out());
        fs::create_directory(Out());
        EXPECT_EQ(Unpack(c.bytes), c.result);
        EXPECT_EQ(Written().size(), c.written);
        // This is where "../update.zip" would end up if it were followed.
        EXPECT_FALSE(fs::exists(folders_.root() + "/update.zip"));
    }
}

TEST_F(ZipWorkerTest, ABombIsRefusedBeforeItsMemberIsMadeAndACancelStopsTheUnpack) {
    // The blocks hold 8,192,000 bytes, against 4,294,967,295 declared.
    const std::string bomb = FirmwareHeader(1)
                                 .Block("update.zip")
                                 .Field(0xFFFFFFFF)
                                 .RepeatedBlock(std::string(20480, '\0'), 400)
                                 .Finish();
    EXPECT_EQ(Unpack(bomb), -13);
    EXPECT_TRUE(Written().empty());

    // Set before the run starts, so not even the first member may be created. The worker holds
    // just the address, so the flag must outlive every run that uses it.
    std::atomic<bool> cancel{true};
    worker_.m_pCancel = &cancel;
    EXPECT_EQ(Unpack(TwoMembers().Finish()), -14);
    EXPECT_TRUE(Written().empty());
    // Clearing the flag is enough to use the same worker again.
    cancel = false;
    EXPECT_EQ(Unpack(TwoMembers().Finish()), 0);
}

TEST_F(ZipWorkerTest, AMissingPackageOrAnOverlongPathIsRefused) {
    // A file that cannot be opened gives the same -10 as a wrong magic.
    worker_.m_strPackagePath = vexa::text::Utf8ToWide(folders_.root() + "/missing.pkg");
    worker_.m_strTargetFolder = vexa::text::Utf8ToWide(Out());
    EXPECT_FALSE(worker_.Run());
    EXPECT_EQ(worker_.LastResult(), -10);
    // The package is still missing, yet the code is now -12: both paths are measured before the
    // file is opened.
    worker_.m_strTargetFolder = L"/" + std::wstring(300, L'd') + L"/";
    EXPECT_FALSE(worker_.Run());
    EXPECT_EQ(worker_.LastResult(), -12);
}

}  // namespace
