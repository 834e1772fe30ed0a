/*
 * Feeds built packages to the extraction code and compares both the result code and what is left
 * on disk. The basic fixture writes the bytes to a file under a temporary root, unpacks it into a
 * folder below that root and keeps the extracted paths. The bomb fixture builds on it and adds a
 * second way in, where the test itself supplies the free space, the cancel flag and the progress
 * callback. Refused packages matter as much as good ones here, since several tests check exactly
 * how much was written before the refusal.
 */
#include "app/files/backup/package_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <random>

#include "app/files/backup/backup_package.h"
#include "app/files/backup/tests/package_bytes_builder.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "testsupport/package_conformance.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::backup::BackupPackageReadState;
using vexa::backup::test::BackupHeader;
using vexa::backup::test::Compressed;
using vexa::backup::test::PackageBytes;
using vexa::test::TempFolders;

// Keeps the package file beside the target folder, not in it, so a listing of the folder shows
// unpacked members only.
class PackageReader : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override { fs::create_directory(Out()); }
    std::string Out() const { return folders_.root() + "/out/"; }

    // Each call overwrites p.bkg, but the target folder keeps what earlier calls in the same test
    // unpacked. The paths are copied out after a failure too.
    int Extract(const std::string& bytes) {
        folders_.WriteFile("p.bkg", bytes);
        BackupPackageReadState state;
        state.packagePath = folders_.root() + "/p.bkg";
        state.targetFolder = Out();
        const int result = vexa::backup::ExtractBackupPackageFile(state);
        extracted_ = state.extractedPaths;
        return result;
    }
    std::vector<std::string> extracted_;
};

// The code depends on where the damage sits: a member's chunk that does not inflate gives -999,
// while a header text that does not inflate gives -12, like the breaches of structure. An empty
// file gives -10, but one holding just the magic gives -12.
TEST_F(PackageReader, RefusesWhatBreaksTheContainer) {
    // Matches Field(100) in the cases below, so a case that pairs it with another size is wrong in
    // that one respect: with Field(50) the piece overshoots by 50 bytes, with Field(300) the file
    // ends 200 bytes early.
    const std::string piece(100, 'p');
    // One byte over the block limit once inflated. A single repeated letter compresses to very
    // little, so only the inflated size crosses the limit; the case with 20481 raw bytes crosses
    // it on the compressed side.
    const std::string big(20481, 'b');
    const struct {
        const char* what;
        std::string bytes;
        int result;
    } cases[] = {
        {"a well-formed package", BackupHeader(1).Block("a").Field(100).Block(piece).Finish(), 0},
        {"no member", BackupHeader(0).Finish(), 0},
        {"a chunk that does not inflate",
         BackupHeader(1).Block("a").Field(3).RawBlock("\x78\x9c garbage").Finish(), -999},
        {"a chunk cut short",
         BackupHeader(1).Block("a").Field(100).RawBlock(Compressed(piece).substr(0, 8)).Finish(),
         -999},
        {"a block over 20480 bytes compressed",
         BackupHeader(1).Block("a").Field(100).RawBlock(std::string(20481, 'x')).Finish(), -12},
        {"a chunk inflating over 20480 bytes",
         BackupHeader(1).Block("a").Field(20481).Block(big).Finish(), -12},
        {"a name inflating over 20480 bytes", BackupHeader(1).Block(big).Field(0).Finish(), -12},
        {"a kind list over 255 bytes",
         PackageBytes().Block(std::string(256, '1')).Block("2").Field(0).Finish(), -12},
        {"a version over 39 bytes",
         PackageBytes().Block("").Block(std::string(40, '2')).Field(0).Finish(), -12},
        {"a header text that does not inflate",
         PackageBytes().RawBlock("nonsense").Block("2").Field(0).Finish(), -12},
        {"the end of the file inside a header", PackageBytes().Block("0=1").Finish(), -12},
        {"the end of the file inside a member",
         BackupHeader(1).Block("a").Field(300).Block(piece).Finish(), -12},
        {"the end of the file inside a block",
         BackupHeader(1).Block("a").Field(100).Field(50).Raw("short").Finish(), -12},
        {"pieces overshooting the member size",
         BackupHeader(1).Block("a").Field(50).Block(piece).Finish(), -12},
        {"an empty piece while bytes remain",
         BackupHeader(1).Block("a").Field(100).Block("").Block(piece).Finish(), -12},
        {"a member count the file cannot hold", BackupHeader(0xFFFFFFFF).Finish(), -12},
        {"bytes behind the stream of a block",
         BackupHeader(1).Block("a").Field(100).RawBlock(Compressed(piece) + "tail").Finish(), -12},
        {"a name that is no plain name", BackupHeader(1).Block("..").Field(0).Finish(), -12},
        {"an empty name", BackupHeader(1).Block("").Field(0).Finish(), -12},
        {"a name with a control character", BackupHeader(1).Block("a\x01").Field(0).Finish(), -12},
        {"a member count but no members", BackupHeader(2).Block("a").Field(0).Finish(), -12},
        {"nothing but the magic", std::string("\x10\x06\x03\x01", 4), -12},
        {"an empty file", "", -10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Extract(c.bytes), c.result) << c.what;
        // The independent check agrees on which files keep the rules.
        EXPECT_EQ(vexa::test::CheckPackageFile(folders_.root() + "/p.bkg").faults.empty(),
                  c.result == 0)
            << c.what;
    }
}

// The part after the last slash or backslash becomes the local name, so "C:\Windows\z.ini" is
// unpacked as "z.ini". A name made only of dots has no such part to fall back on and is refused,
// as the test above expects.
TEST_F(PackageReader, NamesBecomePlainNamesInsideTheTargetFolder) {
    const std::string gbkName = vexa::text::WideToAnsi(L"联系人.vcf");
    // The second byte of "俓" in the code page is that of a backslash.
    const std::string backslashByte = vexa::text::WideToAnsi(L"俓.txt");
    const struct {
        std::string stored;
        std::string local;
    } cases[] = {
        {"..\\x.txt", "x.txt"},    {"../../y.txt", "y.txt"}, {"C:\\Windows\\z.ini", "z.ini"},
        {"/etc/w.conf", "w.conf"}, {gbkName, "联系人.vcf"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Extract(BackupHeader(1).Block(c.stored).Field(2).Block("ok").Finish()), 0)
            << c.stored;
        // Comparing the whole list also shows that the paths of the previous case are not carried
        // over.
        EXPECT_EQ(extracted_, std::vector<std::string>{Out() + c.local});
        EXPECT_EQ(TempFolders::ReadFile(Out() + c.local), "ok");
    }
    // The root is the parent of the target folder, which is where "..\x.txt" would land if its
    // folder part were followed.
    EXPECT_FALSE(fs::exists(folders_.root() + "/x.txt"));
    EXPECT_FALSE(fs::exists(folders_.root() + "/y.txt"));
}

// Opening the existing path for writing would follow the link and overwrite the file outside. The
// reader therefore has to put a new file in the link's place, and the checks look at both ends:
// the name in the folder and the old target.
TEST_F(PackageReader, APlantedLinkIsReplacedAndItsTargetStaysWhole) {
    const std::string outside = folders_.WriteFile("outside/secret.txt", "secret");
    fs::create_symlink(outside, Out() + "m.txt");
    // The second half needs a folder where a member wants to go; unlike the link it is not
    // replaced, and the unpack fails instead.
    fs::create_directory(Out() + "d.txt");
    ASSERT_EQ(Extract(BackupHeader(1).Block("m.txt").Field(3).Block("new").Finish()), 0);
    EXPECT_FALSE(fs::is_symlink(Out() + "m.txt"));
    EXPECT_EQ(TempFolders::ReadFile(Out() + "m.txt"), "new");
    EXPECT_EQ(TempFolders::ReadFile(outside), "secret");
    // A folder of the member's name is never removed.
    EXPECT_EQ(Extract(BackupHeader(1).Block("d.txt").Field(3).Block("new").Finish()), -12);
    EXPECT_TRUE(fs::is_directory(Out() + "d.txt"));
}

// Calls the reader with the firmware layout directly, without the state object used by the backup
// tests, so the header texts and the member count can be looked at.
TEST_F(PackageReader, FirmwarePackagesCarryFourTextsAndAtMost32Members) {
    // Every member holds one byte under a name of its own (m0, m1 and so on), so the count is the
    // only thing that differs between the packages.
    const auto firmware = [](std::uint32_t members) {
        PackageBytes bytes;
        bytes.Block("V1.0 firmware").Block("t2").Block("t3").Block("t4").Field(members);
        for (std::uint32_t i = 0; i < members; ++i) {
            bytes.Block("m" + std::to_string(i)).Field(1).Block("x");
        }
        return bytes.Finish();
    };
    // One member, the last count accepted and the first one refused.
    for (const std::uint32_t members : {1u, 32u, 33u}) {
        folders_.WriteFile("f.pkg", firmware(members));
        const vexa::platform::UniqueFd fd(
            ::open((folders_.root() + "/f.pkg").c_str(), O_RDONLY | O_CLOEXEC));
        std::vector<std::string> texts;
        std::uint32_t count = 0;
        vexa::backup::FolderSink sink(Out());
        // The guard is given the sink's folder descriptor, so the sink has to be made first and
        // outlive it.
        vexa::platform::UnpackGuard guard(sink.folderFd());
        const int result =
            vexa::backup::ExtractPackage(fd.get(), vexa::backup::kFirmwarePackageLayout, texts,
                                         count, sink, guard, nullptr, nullptr);
        EXPECT_EQ(result, members <= 32 ? 0 : -12) << members;
        // Holds for 33 members too: the texts are handed back although the package is refused,
        // while the next check shows that no member was begun.
        EXPECT_EQ(texts, (std::vector<std::string>{"V1.0 firmware", "t2", "t3", "t4"}));
        EXPECT_EQ(sink.paths().size(), members <= 32 ? members : 0u);
    }
}

// Package bombs, made here: a member that declares far more than its package can hold, one
// that inflates at a bomb's ratio although it declares its size, one that grows past its
// declared size, one beyond the free space, and an unpack cancelled half way.
class PackageBombs : public PackageReader {
  protected:
    // A full block of one repeated byte deflates to a tiny fraction of its size, which gives the
    // bombs their ratio.
    static std::string Zeros() { return std::string(vexa::backup::kMaxBlockSize, '\0'); }
    // The fixed seed yields the same bytes on every run, so package sizes and ratios do not vary.
    // Random bytes do not deflate, so a package of them is about as large as what it unpacks to.
    static std::string RandomBytes(std::size_t size) {
        std::mt19937 random(5);
        std::string bytes(size, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        return bytes;
    }
    // The order of a directory listing is unspecified, so the result suits checks for an empty
    // folder or a single name.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // Unpacks through a guard that sees `free` bytes free and an optional cancel flag.
    int ExtractGuarded(const std::string& bytes, std::uint64_t free,
                       const std::atomic<bool>* cancel = nullptr,
                       vexa::backup::PackageProgress progress = nullptr, void* context = nullptr) {
        folders_.WriteFile("p.bkg", bytes);
        const vexa::platform::UniqueFd fd(
            ::open((folders_.root() + "/p.bkg").c_str(), O_RDONLY | O_CLOEXEC));
        vexa::backup::FolderSink sink(Out());
        // The guard asks this function for the free space instead of the disk, so a test can sit
        // just below or above a limit on any machine.
        vexa::platform::UnpackGuard guard([free] { return std::optional<std::uint64_t>(free); },
                                          cancel);
        std::vector<std::string> texts;
        std::uint32_t count = 0;
        return vexa::backup::ExtractPackage(fd.get(), vexa::backup::kBackupPackageLayout, texts,
                                            count, sink, guard, progress, context);
    }
};

// The 400 blocks inflate to 400 * 20480 = 8,192,000 bytes, far short of the 4,294,967,295
// declared. The refusal has to come from the declared size, before the file is created, which is
// why the folder must still be empty.
TEST_F(PackageBombs, A4GiBMemberInASmallPackageIsRefusedBeforeAnythingIsWritten) {
    const std::string bomb = BackupHeader(1, "1=1")
                                 .Block("msg.csv")
                                 .Field(0xFFFFFFFF)
                                 .RepeatedBlock(Zeros(), 400)
                                 .Finish();
    ASSERT_LT(bomb.size(), 64u << 10);
    EXPECT_EQ(Extract(bomb), vexa::backup::kPackageTooLarge);
    EXPECT_TRUE(Written().empty());
    // The restore's way in says no as well.
    vexa::backup::BackupPackage* package = vexa::backup::BackupPackage::Open(
        vexa::text::Utf8ToWide(folders_.root() + "/p.bkg").c_str());
    // Opening succeeds for this package, so the refusal below comes from the extraction itself.
    ASSERT_NE(package, nullptr);
    EXPECT_FALSE(package->ExtractAll(vexa::text::Utf8ToWide(Out()).c_str()));
    package->Release();
    EXPECT_TRUE(Written().empty());
}

TEST_F(PackageBombs, AMemberInflatingAtABombsRatioIsStoppedEarly) {
    // 8 MiB of zeros, with enough incompressible bytes behind it to pass the first check.
    constexpr std::uint32_t kPieces = 410;
    // The declared size is honest: 410 * 20480 = 8,396,800 bytes, just what the pieces inflate to.
    // Only the ratio gives this member away, and the 102,400 random bytes of the second member
    // hide it from a look at the package as a whole.
    const std::string bomb = BackupHeader(2, "1=1")
                                 .Block("zeros.csv")
                                 .Field(kPieces * vexa::backup::kMaxBlockSize)
                                 .RepeatedBlock(Zeros(), kPieces)
                                 .Block("pad.bin")
                                 .Field(10 * 10240)
                                 .RepeatedBlock(RandomBytes(10240), 10)
                                 .Finish();
    EXPECT_EQ(Extract(bomb), vexa::backup::kPackageTooLarge);
    // The first member was begun and cut off, and what it had so far stays on disk; the second was
    // never reached.
    EXPECT_EQ(Written(), std::vector<std::string>{"zeros.csv"});
    // Under 2 MiB of the 8 MiB, so the ratio is watched while the member is being written and not
    // just at its end.
    EXPECT_LT(fs::file_size(Out() + "zeros.csv"), 2u << 20);
}

TEST_F(PackageBombs, AMemberNeverGrowsPastItsDeclaredSize) {
    const std::string piece(10240, 'p');
    // Three pieces make 30720 bytes against 30000 declared. The first two fit, at 20480; the third
    // would overshoot.
    EXPECT_EQ(Extract(BackupHeader(1).Block("a").Field(30000).RepeatedBlock(piece, 3).Finish()),
              vexa::backup::kPackageMalformed);
    // The overshooting piece is dropped whole and not trimmed to fit: the file stops at 20480
    // bytes, not at 30000.
    EXPECT_EQ(fs::file_size(Out() + "a"), 20480u);
}

TEST_F(PackageBombs, AMemberBeyondTheFreeSpaceIsNotMade) {
    // 5 MiB that do not compress; 32 MiB stay free beside what is unpacked.
    const std::string package =
        BackupHeader(1).Block("a").Field(5 << 20).RepeatedBlock(RandomBytes(10240), 512).Finish();
    // 36 MiB less the 5 MiB member leaves 31, under the 32 to be kept free.
    EXPECT_EQ(ExtractGuarded(package, 36u << 20), vexa::backup::kPackageTooLarge);
    EXPECT_TRUE(Written().empty());
    // The same package with 38 MiB leaves 33, which is enough, so the free space alone decided the
    // first result.
    EXPECT_EQ(ExtractGuarded(package, 38u << 20), vexa::backup::kPackageOk);
    EXPECT_EQ(fs::file_size(Out() + "a"), 5u << 20);
}

TEST_F(PackageBombs, ACancelStopsTheUnpackBetweenTwoPieces) {
    struct Job {
        std::atomic<bool> cancel{false};
    } job;
    // Three pieces of 10240 bytes make up the declared 30720, so without the cancel the package
    // would unpack in full.
    const std::string package =
        BackupHeader(1).Block("a").Field(30720).RepeatedBlock(std::string(10240, 'c'), 3).Finish();
    // Captures nothing and reaches the flag through the context pointer. It runs inside the
    // unpack, on the same flag the guard watches.
    const auto cancelAfterFirstPiece = [](void* context, std::uint32_t, std::uint32_t,
                                          std::uint32_t, std::uint32_t) {
        static_cast<Job*>(context)->cancel = true;
    };
    // The huge free space of 1 TiB keeps the space limit out of this test.
    EXPECT_EQ(ExtractGuarded(package, 1ULL << 40, &job.cancel, cancelAfterFirstPiece, &job),
              vexa::backup::kPackageCancelled);
    // Exactly one piece: the flag is seen before the second is written, and the part already on
    // disk is left there.
    EXPECT_EQ(fs::file_size(Out() + "a"), 10240u);
}

}  // namespace
