// The transfer engine: the progress figures and remaining time against an injected clock,
// the checks of a new name, and whole runs of the file manager window over the sample phone
// through a real Wi-Fi session: import and export byte for byte, the replace answers, copy
// into its own folder, cut with the emptied source folders removed, the free-space refusal
// and a cancelled import that leaves no partial file.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <fstream>

#include "app/files/tests/transfer_support.h"
#include "app/files/tests/window_support.h"
#include "app/files/ui/file_progress_dlg.h"
#include "app/files/ui/file_texts.h"
#include "app/files/ui/transfer_meter.h"
#include "phonesim/modules/file_tree.h"

namespace {

namespace fs = std::filesystem;
using files_test::Responder;
using files_test::Text;

// Part seconds are cut off, not rounded: 59999 ms gives 59 seconds. Seconds are shown even when
// zero, while zero minutes are left out after hours, so 3605000 ms reads as 1 hour 5 seconds.
TEST(RemainingTime, FormatsHoursMinutesAndSeconds) {
    const struct {
        std::uint32_t ms;
        const wchar_t* text;
    } cases[] = {{59999, L"59秒"},
                 {60000, L"1分0秒"},
                 {3725000, L"1小时2分5秒"},
                 {3605000, L"1小时5秒"},
                 {3600000, L"1小时0秒"},
                 {4000, L"4秒"},
                 {0, L"0秒"}};
    for (const auto& c : cases)
        EXPECT_EQ(RemainingTimeText(c.ms), c.text) << c.ms;
}

// Start takes the total in units of 1000 bytes, while OnProgress takes the current file's size and
// sent bytes. Each clock reading moves time on by one second, so speed depends on how often the
// meter reads the clock and not on the machine.
TEST(TransferMeter, PostsOncePerWholePercentAndMeasuresEveryNthCall) {
    std::uint64_t now = 1'000'000'000;
    TransferMeter meter([&] { return now += 1'000'000'000; });  // one second per reading
    // 10 files of 1,000,000 bytes: 10,000,000 bytes, so a sample every 3 calls.
    meter.Start(10, 10000, TransferMeter::kBatchBytesPerSample);
    EXPECT_EQ(meter.SamplePeriod(), 3u);
    int posts = 0;
    unsigned last = 0;
    for (int file = 0; file < 10; ++file) {
        // A step is 25,000 of 10,000,000 bytes, or a quarter percent. The 400 calls therefore
        // cross 100 whole percents, and three of four calls post nothing.
        for (int step = 1; step <= 40; ++step) {
            if (meter.OnProgress(1'000'000, step * 25'000)) {
                ++posts;
                EXPECT_GT(meter.Percent(), last);
                last = meter.Percent();
            }
            if (file == 0 && step == 3) {
                // 75 KB between the clock readings of the first and the third call.
                EXPECT_DOUBLE_EQ(meter.Speed(), 75);
                // 10000 - 75 = 9925 KB remain; at 75 KB per second that is 132.3 seconds, shown as
                // 2 minutes 12 seconds.
                EXPECT_EQ(meter.TimeLeft(), L"2分12秒");
            }
        }
        // OnProgress counts from zero again for the next file, so the finished file has to be
        // booked here for the percentage to keep rising.
        meter.ItemDone();
    }
    EXPECT_EQ(meter.Percent(), 100u);
    EXPECT_EQ(posts, 100) << "one post per whole percent, never more";
    EXPECT_EQ(meter.DoneItems(), 10);

    // Small runs sample every call; 2^32 bytes wrap to a period of 1 as well.
    meter.Start(1, 5000, TransferMeter::kBatchBytesPerSample);
    EXPECT_EQ(meter.SamplePeriod(), 1u);
    // 4294968 * 1000 is 4,294,968,000, which is 704 more than 2^32. In 32 bits just 704 bytes are
    // left, hence the period of 1.
    meter.Start(1, 4294968, TransferMeter::kFileBytesPerSample);
    EXPECT_EQ(meter.SamplePeriod(), 1u);
    EXPECT_TRUE(meter.TimeLeft().empty()) << "a new run starts without a text";
    // A run of empty files posts nothing.
    meter.Start(2, 0, TransferMeter::kBatchBytesPerSample);
    EXPECT_FALSE(meter.OnProgress(0, 0));
}

// Covers trimming, the length limit, forbidden characters and dots at either end. The trimmed name
// is handed back on refusal too, as the all-blank case shows with its empty result. A null in the
// third column means the trimmed text is not compared.
TEST(NewName, ChecksAsTheWindowRefusesThem) {
    const std::wstring longest(49, L'n');
    const struct {
        const wchar_t* text;
        unsigned refusal;
        const wchar_t* trimmed;
    } cases[] = {
        {L"  a.txt  ", 0, L"a.txt"},
        {L"   ", files_text::kNameEmpty, L""},
        {longest.c_str(), 0, nullptr},
        {L"a:b", files_text::kNameBadCharacters, L"a:b"},
        {L"a|b", files_text::kNameBadCharacters, L"a|b"},
        {L"a\"b", files_text::kNameBadCharacters, L"a\"b"},
        {L".hidden", files_text::kBadName, L".hidden"},
        {L"name.", files_text::kBadName, L"name."},
        {L"名字.jpg", 0, L"名字.jpg"},
    };
    for (const auto& c : cases) {
        std::wstring trimmed;
        EXPECT_EQ(CheckNewName(c.text, trimmed), c.refusal) << c.text;
        if (c.trimmed) {
            EXPECT_EQ(trimmed, c.trimmed);
        }
    }
    std::wstring trimmed;
    // The limit lies between the 49 characters accepted above and these 50.
    EXPECT_EQ(CheckNewName(std::wstring(50, L'n'), trimmed), files_text::kNameTooLong);
}

class FileTransferTest : public files_test::FileWindowTest {
  protected:
    FileTransferTest() : FileWindowTest("127.0.61.5") {}
};

// A folder with a subfolder, an empty file and names with spaces goes to the phone and back. Both
// copies are compared with the PC original, and neither run may open a message box.
TEST_F(FileTransferTest, ImportAndExportLandByteIdenticalWithoutReport) {
    files_test::WritePattern(pc_ / "导入 文件夹" / "照片 一.jpg", 300'000, 1);
    files_test::WritePattern(pc_ / "导入 文件夹" / "子" / "b.bin", 2'500'000, 2);
    { std::ofstream(pc_ / "导入 文件夹" / "empty.txt"); }
    Show(L"/mnt/sdcard");
    // Must exist before a transfer starts: the transfer blocks, and this object answers its
    // prompts and collects its message boxes meanwhile.
    Responder responder;
    window_->ImportPcFiles({Pc("导入 文件夹")});
    EXPECT_TRUE(responder.boxes.empty()) << "a run that succeeded reports nothing";
    EXPECT_EQ(files_test::TreeDifference(pc_ / "导入 文件夹", Host(L"/mnt/sdcard/导入 文件夹")),
              "");
    // Folders count as items too: two folders and three files make five.
    EXPECT_EQ(window_->Meter().DoneItems(), 5);
    EXPECT_GT(window_->ProgressPosts(), 0);
    // The whole percents from 0 to 100 are 101 values, the upper bound for posts in one run.
    EXPECT_LE(window_->ProgressPosts(), 101);

    FsItem* imported = Child(Phone(), L"导入 文件夹");
    ASSERT_NE(imported, nullptr);
    const int row = RowOf(imported);
    ASSERT_GE(row, 0) << "the imported folder is listed";
    // The folder the window's export will use; it is set before ExportSelection is called.
    exportFolder_ = pc_ / "out";
    fs::create_directories(exportFolder_);
    window_->ExportSelection({row});
    EXPECT_TRUE(responder.boxes.empty());
    EXPECT_EQ(files_test::TreeDifference(pc_ / "导入 文件夹", exportFolder_ / "导入 文件夹"), "");

    // An empty queue (no row behind the index) ends at once, reporting nothing.
    window_->ExportSelection({100000});
    EXPECT_TRUE(responder.boxes.empty());
    // A PC file that went away fails its record: the import reports its failure.
    window_->ImportPcFiles({Pc("gone")});
    ASSERT_EQ(responder.boxes.size(), 1u);
    EXPECT_EQ(responder.boxes[0], Text(files_text::kImportFailed));
    EXPECT_FALSE(fs::exists(Host(L"/mnt/sdcard/gone")));
}

// Follows one name clash through three runs. The first two keep both files, with a prefix on the
// phone and a number before the extension on the PC; the third cancels.
TEST_F(FileTransferTest, KeepingBothNamesTheNewOneAsideAndCancelEndsTheRun) {
    files_test::WritePattern(pc_ / "readme.txt", 1000, 3);
    Show(L"/mnt/sdcard/Documents");
    Responder responder;
    // Import onto an existing phone file, answer No: 复件1_ before its name.
    window_->ImportPcFiles({Pc("readme.txt")});
    EXPECT_EQ(responder.prompts, 1);
    EXPECT_EQ(files_test::ReadBytes(Host(L"/mnt/sdcard/Documents/复件1_readme.txt")),
              files_test::ReadBytes(pc_ / "readme.txt"));
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Documents/readme.txt")));

    // Export onto an existing PC file, answer No: "(1)" before its extension.
    FsItem* readme = Child(Folder(L"/mnt/sdcard/Documents"), L"readme.txt");
    ASSERT_NE(readme, nullptr);
    exportFolder_ = pc_;
    window_->ExportSelection({RowOf(readme)});
    // The count runs on across both transfers: one prompt for the import, one for the export.
    EXPECT_EQ(responder.prompts, 2);
    // Compared with the phone's readme.txt, not the PC's, because the export must have brought
    // over the phone's content.
    EXPECT_EQ(files_test::ReadBytes(pc_ / "readme(1).txt"),
              files_test::ReadBytes(Host(L"/mnt/sdcard/Documents/readme.txt")));
    EXPECT_TRUE(responder.boxes.empty());

    // Cancel in the prompt ends the whole run as cancelled.
    responder.promptAnswers = {kAnswerCancel};
    window_->ImportPcFiles({Pc("readme.txt")});
    ASSERT_EQ(responder.boxes.size(), 1u);
    EXPECT_EQ(responder.boxes[0], Text(files_text::kImportCancelled));
    // The copy numbered 1 exists since the first import, so a run that wrongly went on would have
    // created number 2.
    EXPECT_FALSE(fs::exists(Host(L"/mnt/sdcard/Documents/复件2_readme.txt")));
}

// Pasting into the folder the file already lies in is no clash to ask about: the copy gets the
// numbered prefix at once and the original stays.
TEST_F(FileTransferTest, CopyIntoItsOwnFolderAsksNothing) {
    Show(L"/mnt/sdcard/Documents");
    FsItem* readme = Child(Folder(L"/mnt/sdcard/Documents"), L"readme.txt");
    ASSERT_NE(readme, nullptr);
    Responder responder;
    std::vector<FsItem*> items{readme};
    // The message parameters carry plain pointers, to the item list and to the target folder. The
    // handler is called directly, so the local vector outlives the whole run.
    window_->OnPasteCopy(reinterpret_cast<WPARAM>(&items),
                         reinterpret_cast<LPARAM>(Folder(L"/mnt/sdcard/Documents")));
    EXPECT_EQ(responder.prompts, 0);
    EXPECT_TRUE(responder.boxes.empty());
    EXPECT_EQ(files_test::ReadBytes(Host(L"/mnt/sdcard/Documents/复件1_readme.txt")),
              files_test::ReadBytes(Host(L"/mnt/sdcard/Documents/readme.txt")));
}

// Moves a tree in which one file refuses to go. Folder a can be removed only after its subfolder
// b, while keep still holds its file, so keep and CutSrc above it have to stay.
TEST_F(FileTransferTest, CutRemovesEmptiedSourceFoldersInnermostFirst) {
    files_test::WritePattern(Host(L"/mnt/sdcard/CutSrc/a/b/1.txt"), 10, 1);
    files_test::WritePattern(Host(L"/mnt/sdcard/CutSrc/a/2.txt"), 10, 2);
    files_test::WritePattern(Host(L"/mnt/sdcard/CutSrc/keep/3.txt"), 10, 3);
    fs::create_directories(Host(L"/mnt/sdcard/CutDst"));
    Show(L"/mnt/sdcard");
    // The folders were written straight to the phone's host directory, so the window has to list
    // again before its items can be looked up.
    window_->Refresh();
    FsItem* source = Child(Phone(), L"CutSrc");
    FsItem* target = Child(Phone(), L"CutDst");
    ASSERT_TRUE(source && target);
    // Armed before the paste, so that the move of this one file fails and the others go through.
    FailNextChange(L"/mnt/sdcard/CutSrc/keep/3.txt");
    Responder responder;
    std::vector<FsItem*> items{source};
    window_->OnPasteCut(reinterpret_cast<WPARAM>(&items), reinterpret_cast<LPARAM>(target));
    EXPECT_TRUE(responder.boxes.empty()) << "a cut reports no failure";
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/CutDst/CutSrc/a/b/1.txt")));
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/CutDst/CutSrc/a/2.txt")));
    EXPECT_FALSE(fs::exists(Host(L"/mnt/sdcard/CutSrc/a"))) << "emptied folders go";
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/CutSrc/keep/3.txt"))) << "the refused file stays";
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/CutSrc"))) << "and every folder above it";
}

TEST_F(FileTransferTest, TooLittleSpaceRefusesTheImport) {
    files_test::WritePattern(pc_ / "big.bin", 3'000'000, 4);
    const auto used = phone_.Files().Report(vexa::phonesim::StorageKind::kPhoneStorage).used;
    // Leaves 1,000,000 bytes free for a file of 3,000,000. The total is set relative to the used
    // space, so the test does not depend on how full the sample phone is.
    phone_.Files().SetTotal(vexa::phonesim::StorageKind::kPhoneStorage, used + 1'000'000);
    // Has the session read the storage figures again, so the import is judged by the new total.
    ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
    Show(L"/mnt/sdcard");
    Responder responder;
    window_->ImportPcFiles({Pc("big.bin")});
    // The order matters: first the reason, then the general failure of the run.
    ASSERT_EQ(responder.boxes.size(), 2u);
    EXPECT_EQ(responder.boxes[0], Text(files_text::kNoSpace));
    EXPECT_EQ(responder.boxes[1], Text(files_text::kImportFailed));
    EXPECT_FALSE(fs::exists(Host(L"/mnt/sdcard/big.bin")));
}

// Two records in one run: a 100-byte file that replaces an existing one, then a 48 MiB file that
// is cancelled. It shows that cancelling removes the unfinished file and leaves the finished one.
TEST_F(FileTransferTest, CancelledImportLeavesNoPartialFile) {
    files_test::WritePattern(pc_ / "large.bin", 48u << 20, 5);
    files_test::WritePattern(pc_ / "exists.bin", 100, 6);
    fs::copy_file(pc_ / "exists.bin", Host(L"/mnt/sdcard/exists.bin"));
    Show(L"/mnt/sdcard");
    window_->Refresh();
    Responder responder;
    // One answer is enough: exists.bin is the clash, and the for-all part covers further ones
    // without another prompt.
    responder.promptAnswers = {kAnswerForAll + kAnswerReplace};
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        auto* dlg = vexa::app::test::OpenWindowOf<CFileProgressDlg>();
        // 20 percent of the run is about 10 MB, far beyond the 100 bytes of exists.bin, so the
        // first record is complete and large.bin is under way when the click comes.
        if (dlg && window_->Meter().Percent() >= 20 && dlg->m_pCancelButton) {
            // Stopped before the click, so events handled during the click cannot trigger a second
            // one.
            cancel.stop();
            vexa::app::test::ClickNode(*dlg, dlg->m_pCancelButton);
        }
    });
    cancel.start(2);
    window_->ImportPcFiles({Pc("exists.bin"), Pc("large.bin")});
    ASSERT_EQ(responder.boxes.size(), 1u);
    EXPECT_EQ(responder.boxes[0], Text(files_text::kImportCancelled));
    EXPECT_FALSE(fs::exists(Host(L"/mnt/sdcard/large.bin"))) << "the partial file is gone";
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/exists.bin"))) << "the finished record stays";
}

}  // namespace
