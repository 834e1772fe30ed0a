/*
 * Runs packages through writing and reading in temporary folders and holds the results against
 * CheckPackageFile, a reader separate from BackupPackage. The fixture's WritePackage creates
 * member files under in/, packs them and checks the result, so the tests that use it start from a
 * package known to conform. Some tests fill BackupPackageReadState or BackupPackageWriteState
 * themselves to reach result codes and raw header texts. Objects from Create and Open are given
 * back with Release, and a progress callback set by a test is cleared before it ends, because its
 * context lives on that test's stack.
 */
#include "app/files/backup/backup_package.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "app/files/backup/package_writer.h"
#include "app/files/backup/tests/package_bytes_builder.h"
#include "platform/base/text_convert.h"
#include "testsupport/package_conformance.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::backup::BackupPackage;
using vexa::backup::BackupPackageReadState;
using vexa::backup::BackupPackageWriteState;
using vexa::test::CheckPackageFile;
using vexa::test::TempFolders;
using vexa::text::Utf8ToWide;

// The same seed gives the same bytes on each run, as the output of mt19937 is fixed by the C++
// standard. Seven different letters keep the text compressible.
std::string Bytes(std::size_t size, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>('a' + random() % 7);
    }
    return bytes;
}

class BackupPackages : public vexa::test::TempFoldersTest {
  protected:
    std::string Path(const std::string& relative) const { return folders_.root() + "/" + relative; }
    std::wstring WidePath(const std::string& relative) const { return Utf8ToWide(Path(relative)); }

    // Writes a package of the given member files (created under "in/").
    void WritePackage(const std::string& package,
                      const std::vector<std::pair<std::string, std::string>>& members,
                      const std::map<int, int>& counts = {}) {
        BackupPackage* writer = BackupPackage::Create();
        // counts is a map, so the kinds reach SetCount in rising order whatever order a test lists
        // them in.
        for (const auto& [kind, count] : counts) {
            writer->SetCount(kind, count);
        }
        for (const auto& [name, content] : members) {
            writer->AddFile(Utf8ToWide(folders_.WriteFile("in/" + name, content)).c_str());
        }
        // A fatal assertion needs a function returning void, and it leaves this helper rather than
        // the calling test.
        ASSERT_TRUE(writer->Write(WidePath(package).c_str()));
        writer->Release();
        ExpectConforms(package);
    }

    void ExpectConforms(const std::string& package) {
        const auto report = CheckPackageFile(Path(package));
        // Each fault becomes a failure of its own, so one run shows them all.
        for (const std::string& fault : report.faults) {
            ADD_FAILURE() << package << ": " << fault;
        }
    }
};

TEST_F(BackupPackages, StoreMembersInPiecesAndExtractThemWhole) {
    const std::string csv = Bytes(25000);
    // The second member needs three pieces: 25000 = 2 * 10240 + 4520. The second header text
    // expected below is the version, which the writer set to 2 without being told.
    WritePackage("two.bkg", {{"a.vcf", ""}, {"b.csv", csv}}, {{3, 12}, {0, 120}, {1, 356}});

    const auto report = CheckPackageFile(Path("two.bkg"));
    EXPECT_EQ(report.headerTexts, (std::vector<std::string>{"0=120,1=356,3=12", "2"}));
    ASSERT_EQ(report.members.size(), 2u);
    EXPECT_EQ(report.members[0].name, "a.vcf");
    EXPECT_EQ(report.members[0].size, 0u);
    EXPECT_TRUE(report.members[0].pieces.empty());
    EXPECT_EQ(report.members[1].name, "b.csv");
    EXPECT_EQ(report.members[1].pieces, (std::vector<std::uint32_t>{10240, 10240, 4520}));

    BackupPackage* reader = BackupPackage::Open(WidePath("two.bkg").c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->version(), 2);
    EXPECT_EQ(reader->GetCount(1), 356);
    // Kind 2 was not among the counts, and -1 tells that apart from a count of 0.
    EXPECT_EQ(reader->GetCount(2), -1);
    fs::create_directory(Path("out"));
    ASSERT_TRUE(reader->ExtractAll(WidePath("out").c_str()));  // no trailing separator
    EXPECT_EQ(reader->ExtractedFiles(),
              (std::vector<std::wstring>{WidePath("out/a.vcf"), WidePath("out/b.csv")}));
    EXPECT_EQ(TempFolders::ReadFile(Path("out/a.vcf")), "");
    EXPECT_EQ(TempFolders::ReadFile(Path("out/b.csv")), csv);
    reader->Release();
}

TEST_F(BackupPackages, ChineseMemberNamesKeepTheirCodePageBytes) {
    // The second byte of 乗 in the code page is 0x5C, the backslash. Writer and reader must both
    // treat it as part of the name, or the name would shrink to .csv.
    WritePackage("cn.bkg", {{"联系人.vcf", "v"}, {"乗.csv", "c"}});
    const auto report = CheckPackageFile(Path("cn.bkg"));
    ASSERT_EQ(report.members.size(), 2u);
    EXPECT_EQ(report.members[1].name, "\x81\x5c.csv");
    BackupPackage* reader = BackupPackage::Open(WidePath("cn.bkg").c_str());
    fs::create_directory(Path("out"));
    ASSERT_TRUE(reader->ExtractAll(WidePath("out").c_str()));
    reader->Release();
    EXPECT_EQ(TempFolders::ReadFile(Path("out/联系人.vcf")), "v");
    EXPECT_EQ(TempFolders::ReadFile(Path("out/乗.csv")), "c");
}

TEST_F(BackupPackages, AnyChangedByteIsFoundByBothReaders) {
    WritePackage("p.bkg", {{"a.txt", Bytes(3000)}});
    const std::string good = TempFolders::ReadFile(Path("p.bkg"));
    fs::create_directory(Path("out"));
    // Offsets 0 and 3 lie in the magic and give -10. Offset 4 damages the stored CRC itself, and
    // 8, 20 and the last byte damage what it covers, all giving -11.
    const struct {
        std::size_t offset;
        int result;
    } cases[] = {{0, -10}, {3, -10}, {4, -11}, {8, -11}, {20, -11}, {good.size() - 1, -11}};
    for (const auto& c : cases) {
        std::string bad = good;
        // Flipping one bit makes the byte differ from the original whatever its value.
        bad[c.offset] = static_cast<char>(bad[c.offset] ^ 0x01);
        folders_.WriteFile("bad.bkg", bad);
        BackupPackageReadState state;
        state.packagePath = Path("bad.bkg");
        state.targetFolder = Path("out/");
        EXPECT_EQ(vexa::backup::ReadBackupPackageHeader(state), c.result) << c.offset;
        EXPECT_EQ(vexa::backup::ExtractBackupPackageFile(state), c.result) << c.offset;
        // The checksum is verified before a member reaches the sink, so a damaged package leaves
        // no file behind.
        EXPECT_TRUE(fs::is_empty(Path("out"))) << c.offset;
        EXPECT_EQ(BackupPackage::Open(Utf8ToWide(state.packagePath).c_str()), nullptr);
    }
    EXPECT_EQ(BackupPackage::Open(WidePath("missing.bkg").c_str()), nullptr);
    EXPECT_EQ(BackupPackage::Open(L""), nullptr);
    EXPECT_EQ(BackupPackage::Open(nullptr), nullptr);
}

TEST_F(BackupPackages, AnsiPathsOpenTheirFiles) {
    const std::string path = folders_.WriteFile("备份.bkg", "x");
    vexa::platform::UniqueFd file;
    EXPECT_TRUE(
        vexa::backup::OpenFileByAnsiPath(file, vexa::text::WideToAnsi(Utf8ToWide(path)), O_RDONLY));
    // The descriptor from the first call must not survive a failed second one.
    EXPECT_FALSE(vexa::backup::OpenFileByAnsiPath(file, Path("missing.bkg"), O_RDONLY));
    EXPECT_FALSE(file.valid());
}

TEST_F(BackupPackages, HeaderTextsFollowTheCounts) {
    WritePackage("none.bkg", {{"a.txt", "a"}});
    const auto report = CheckPackageFile(Path("none.bkg"));
    EXPECT_EQ(report.headerTexts[0], "");
    EXPECT_EQ(report.headerBlockLengths[0], 8u);  // the block of zero bytes, not an absent text

    // The state takes the kind list as raw text, which allows kind 0 to appear twice. GetCount
    // returns the first entry, 5.
    BackupPackageWriteState state;
    state.packagePath = Path("twice.bkg");
    state.kindList = "0=5,0=7";
    state.versionText = "3";
    state.memberPaths = {folders_.WriteFile("in/x", "x")};
    ASSERT_TRUE(vexa::backup::WriteBackupPackageFile(state));
    BackupPackage* reader = BackupPackage::Open(WidePath("twice.bkg").c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetCount(0), 5);
    EXPECT_EQ(reader->version(), 3);  // read the same way whatever the version
    reader->Release();
}

TEST_F(BackupPackages, ManyMembersAndRepeatedNames) {
    std::vector<std::pair<std::string, std::string>> members;
    for (int i = 0; i < 300; ++i) {
        // Each content is the member's own index, so reading 299 from m299.bac shows that names
        // and contents stayed paired to the end.
        members.emplace_back("m" + std::to_string(i) + ".bac", std::to_string(i));
    }
    WritePackage("many.bkg", members);
    BackupPackage* reader = BackupPackage::Open(WidePath("many.bkg").c_str());
    ASSERT_NE(reader, nullptr);
    fs::create_directory(Path("out"));
    ASSERT_TRUE(reader->ExtractAll(WidePath("out/").c_str()));
    EXPECT_EQ(reader->ExtractedFiles().size(), 300u);
    EXPECT_EQ(TempFolders::ReadFile(Path("out/m299.bac")), "299");
    reader->Release();

    // The same path added twice is stored twice; the later member wins on extraction.
    BackupPackage* writer = BackupPackage::Create();
    const std::wstring member = Utf8ToWide(folders_.WriteFile("in/same.txt", "same"));
    EXPECT_TRUE(writer->AddFile(member.c_str()));
    EXPECT_TRUE(writer->AddFile(member.c_str()));
    EXPECT_FALSE(writer->AddFile(L""));
    EXPECT_FALSE(writer->AddFile(nullptr));
    ASSERT_TRUE(writer->Write(WidePath("same.bkg").c_str()));
    writer->Release();
    EXPECT_EQ(CheckPackageFile(Path("same.bkg")).members.size(), 2u);
    reader = BackupPackage::Open(WidePath("same.bkg").c_str());
    // The folder out already holds the 300 files of the first extraction; a folder in use is
    // accepted.
    ASSERT_TRUE(reader->ExtractAll(WidePath("out").c_str()));
    EXPECT_EQ(TempFolders::ReadFile(Path("out/same.txt")), "same");
    reader->Release();
}

TEST_F(BackupPackages, WritingFailsWithoutLosingTheOldPackage) {
    BackupPackage* empty = BackupPackage::Create();
    // A count alone does not make a package: without a member Write refuses before a file is
    // created.
    empty->SetCount(0, 1);
    EXPECT_FALSE(empty->Write(WidePath("empty.bkg").c_str()));
    EXPECT_FALSE(fs::exists(Path("empty.bkg")));
    empty->Release();

    WritePackage("keep.bkg", {{"a.txt", "old"}});
    const std::string old = TempFolders::ReadFile(Path("keep.bkg"));

    BackupPackage* writer = BackupPackage::Create();
    // The good member comes first, so the failure at the missing one strikes when part of the new
    // package has been written.
    writer->AddFile(Utf8ToWide(folders_.WriteFile("in/b.txt", "b")).c_str());
    writer->AddFile(WidePath("in/missing.txt").c_str());
    EXPECT_FALSE(writer->Write(WidePath("keep.bkg").c_str()));
    writer->Release();
    EXPECT_EQ(TempFolders::ReadFile(Path("keep.bkg")), old);
    for (const auto& entry : fs::directory_iterator(folders_.root())) {
        // rfind with position 0 tests for a prefix. The trailing dot lets keep.bkg itself pass
        // while a temporary file named after it would be caught.
        EXPECT_EQ(entry.path().filename().string().rfind("keep.bkg.", 0), std::string::npos)
            << "left behind: " << entry.path();
    }

    writer = BackupPackage::Create();
    // open succeeds on a folder with O_RDONLY, so it is the S_ISREG test in WriteMember that
    // refuses it.
    fs::create_directory(Path("in/folder"));
    writer->AddFile(WidePath("in/folder").c_str());
    EXPECT_FALSE(writer->Write(WidePath("keep.bkg").c_str()));
    EXPECT_FALSE(writer->Write(L""));
    writer->Release();
    EXPECT_EQ(TempFolders::ReadFile(Path("keep.bkg")), old);
}

// Context of the progress callback: the file to cut, and the done values seen.
struct ShrinkOnFirstPiece {
    std::string path;
    std::vector<std::uint32_t> calls;
};

TEST_F(BackupPackages, AMemberThatShrinksWhilePackedFailsThePackage) {
    ShrinkOnFirstPiece shrink{folders_.WriteFile("in/big.bin", Bytes(30000)), {}};
    vexa::backup::SetBackupPackageProgress(
        [](void* context, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t done) {
            auto* job = static_cast<ShrinkOnFirstPiece*>(context);
            job->calls.push_back(done);
            // The size 30000 is already recorded when the first piece is reported. After the cut,
            // 12000 - 10240 = 1760 bytes remain where the second piece wants 10240, so WriteMember
            // fails and no second call comes.
            fs::resize_file(job->path, 12000);
        },
        &shrink);
    BackupPackage* writer = BackupPackage::Create();
    writer->AddFile(Utf8ToWide(shrink.path).c_str());
    EXPECT_FALSE(writer->Write(WidePath("shrunk.bkg").c_str()));
    writer->Release();
    // Cleared because shrink goes out of scope with this test.
    vexa::backup::SetBackupPackageProgress(nullptr, nullptr);
    EXPECT_EQ(shrink.calls, (std::vector<std::uint32_t>{10240}));
    EXPECT_FALSE(fs::exists(Path("shrunk.bkg")));
}

TEST_F(BackupPackages, ProgressReportsEveryPieceOfEveryMember) {
    struct Call {
        std::uint32_t count, index, size, done;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    vexa::backup::SetBackupPackageProgress(
        [](void* context, std::uint32_t count, std::uint32_t index, std::uint32_t size,
           std::uint32_t done) {
            static_cast<std::vector<Call>*>(context)->push_back({count, index, size, done});
        },
        &calls);
    // One byte over a piece makes two reports for f, at 10240 and at 10241. The empty e still gets
    // one while packing.
    WritePackage("p.bkg", {{"e", ""}, {"f", Bytes(10241)}});
    const std::vector<Call> expected = {{2, 0, 0, 0}, {2, 1, 10241, 10240}, {2, 1, 10241, 10241}};
    EXPECT_EQ(calls, expected);
    calls.clear();
    BackupPackage* reader = BackupPackage::Open(WidePath("p.bkg").c_str());
    fs::create_directory(Path("out"));
    EXPECT_TRUE(reader->ExtractAll(WidePath("out").c_str()));
    reader->Release();
    vexa::backup::SetBackupPackageProgress(nullptr, nullptr);
    // Unpacking reports written pieces only: an empty member has none.
    EXPECT_EQ(calls, std::vector<Call>(expected.begin() + 1, expected.end()));
}

}  // namespace
