// The phone's files through a real Wi-Fi session against the simulated phone: storage
// areas, listings, changes to the tree, and file transfers on the bulk channels.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/file_system.h"
#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "common/session.h"
#include "korlib/data/file_system.h"
#include "korlib/data/tests/file_test_support.h"
#include "outside/jotter/jotter.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "testsupport/open_wifi_session.h"
#include "testsupport/temp_folders.h"
#include "testsupport/wait_until.h"

namespace {

using namespace std::chrono_literals;
using file_test::Progress;
using file_test::RecordProgress;
using vexa::phonesim::PhoneSimulator;
using vexa::phonesim::PhoneStore;
using vexa::phonesim::Reply;
using vexa::phonesim::Request;
using vexa::phonesim::SimulatorOptions;
using vexa::phonesim::StorageKind;
using vexa::phonesim::WireWriter;
namespace fs = std::filesystem;

constexpr const char* kPhoneAddress = "127.0.0.171";
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

std::wstring Wide(const std::string& utf8) {
    return vexa::text::Utf8ToWide(utf8);
}

class FileSystemWifiTest : public vexa::test::TempFoldersTest {
  protected:
    // The order matters. The discovery port is asked for as 0 and read back once it runs, and the
    // protocol port is read back too, so both Start calls come before the ini file is written. The
    // file in turn has to exist before korInitialize, or the library would start without these
    // ports and addresses.
    void SetUp() override {
        fs::create_directories(PhoneRoot());
        fs::create_directories(Local());
        phone_.Store().UseSamplePhone(5);
        ASSERT_TRUE(phone_.Start());
        ASSERT_TRUE(phone_.Discovery().Start(kPhoneAddress, 0));
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                               std::to_string(phone_.ProtocolPort()) +
                               "\n[discovery]\nAddress=" + kPhoneAddress +
                               "\nPort=" + std::to_string(phone_.Discovery().Port()) +
                               "\n[bulk]\nPauseMs=0\n");  // large files, unpaced
        vexa::IConnectionManager* bridge = korInitialize();
        ASSERT_NE(bridge, nullptr);
        int error = -1;
        vexa::TSession* session = vexa::test::OpenWifiSessionWithin(bridge, L"1234", &error);
        ASSERT_NE(session, nullptr);
        files_ = session->GetFileSystem();
        ASSERT_NE(files_, nullptr);
    }
    // GoogleTest calls this even when an ASSERT in SetUp failed. It runs before the fixture's
    // members are destroyed, so the library is shut down while phone_ still exists.
    void TearDown() override { korCleanup(); }

    fs::path PhoneRoot() const { return fs::path(folders_.root()) / "phone"; }
    fs::path Local() const { return fs::path(folders_.root()) / "local"; }
    // Where a phone path lies on the host.
    fs::path OnPhone(const std::string& phonePath) const {
        // The leading slash has to go, because joining a path with an absolute one discards the
        // left side. With relative_path, /mnt/sdcard/a.txt becomes phone/mnt/sdcard/a.txt under
        // the test's root instead of a path on the host itself.
        return PhoneRoot() / fs::path(phonePath).relative_path();
    }
    // The names of the listing.
    std::set<std::string> Listed() const {
        // A set makes the comparison independent of the order in which the phone lists entries. It
        // also merges equal names, so a test that cares about duplicates has to check GetCount as
        // well.
        std::set<std::string> names;
        for (int i = 0; i < files_->GetCount(); ++i) {
            wchar_t name[256];
            EXPECT_TRUE(files_->GetAt(i)->GetFileName(name, 256));
            names.insert(vexa::text::WideToUtf8(name));
        }
        return names;
    }
    // Puts a fixed reply in place of the simulator's own handling of one operation, whatever the
    // request holds. The reply is captured by value because the handler outlives this call. It
    // stays in force until the same operation is registered again, so a test that needs the real
    // answer first has to ask for it before calling this.
    void Answer(std::uint8_t module, std::uint8_t operation, Reply reply) {
        phone_.Handlers().Register(module, operation,
                                   [reply](const Request&, PhoneStore&) { return reply; });
    }

    PhoneSimulator phone_{SimulatorOptions{kPhoneAddress, 0, PhoneRoot()}};
    vexa::TFileSystem* files_ = nullptr;
};

TEST_F(FileSystemWifiTest, StorageAreasAsThePhoneReportsThem) {
    EXPECT_FALSE(files_->IsSdCardMounted());  // nothing known before the first refresh
    EXPECT_STREQ(files_->GetPhoneStoragePath(), L"");

    // The listing is filled first so that the zero count after the refresh shows it being cleared,
    // not a list that never had entries.
    ASSERT_TRUE(files_->ListFolder(L"/mnt/sdcard", L""));
    ASSERT_GT(files_->GetCount(), 0);
    ASSERT_TRUE(files_->RefreshStorage());
    EXPECT_EQ(files_->GetCount(), 0);  // a refresh empties the listing
    EXPECT_TRUE(files_->IsPhoneStorageMounted());
    EXPECT_STREQ(files_->GetPhoneStoragePath(), L"/mnt/sdcard");
    EXPECT_EQ(files_->GetPhoneStorageTotal(), static_cast<std::int64_t>(8 * kGiB));
    EXPECT_TRUE(files_->IsSdCardMounted());
    EXPECT_STREQ(files_->GetSdCardPath(), L"/mnt/sdcard/external_sd");
    EXPECT_EQ(files_->GetSdCardTotal(), static_cast<std::int64_t>(16 * kGiB));
    vexa::SdCardDetail detail;
    files_->GetSdCardDetail(&detail);
    EXPECT_GT(detail.figures[1], 0);  // the pictures of the sample card

    // Free space follows what the files take.
    const std::int64_t freeBefore = files_->GetPhoneStorageFree();
    EXPECT_LT(freeBefore, files_->GetPhoneStorageTotal());
    // 3 << 20 is 3,145,728 bytes, and the free figure must drop by exactly that. Nothing else may
    // write to the phone's tree between the two readings, or the exact comparison fails.
    file_test::WritePatternFile(OnPhone("/mnt/sdcard/big.bin"), 3 << 20);
    ASSERT_TRUE(files_->RefreshPhoneStorage());
    EXPECT_EQ(files_->GetPhoneStorageFree(), freeBefore - (3 << 20));

    ASSERT_TRUE(files_->RefreshDataPartition());
    EXPECT_EQ(files_->GetDataPartitionTotal(), static_cast<std::int64_t>(4 * kGiB));
    EXPECT_GT(files_->GetDataPartitionFree(), 0);

    // An unmounted card has no path; the state is compared without regard to case.
    phone_.Files().SetState(StorageKind::kSdCard, "unmounted");
    ASSERT_TRUE(files_->RefreshSdCard());
    EXPECT_FALSE(files_->IsSdCardMounted());
    EXPECT_STREQ(files_->GetSdCardPath(), L"");
    phone_.Files().SetState(StorageKind::kSdCard, "MOUNTED");
    ASSERT_TRUE(files_->RefreshSdCard());
    EXPECT_TRUE(files_->IsSdCardMounted());
}

TEST_F(FileSystemWifiTest, StorageFiguresAsTextsReadLeniently) {
    WireWriter body;
    body.Text("mounted").Text("/sdcard");
    // After the state and the path come seven figures: total, free, then the five details in
    // order. \"5000000000\" is therefore the total, \"-1\" the free space and \"12abc\"
    // figures[1]. Digits are read up to the first other character, a leading space is skipped, and
    // empty or negative text counts as 0.
    for (const char* figure : {"5000000000", "-1", "", "12abc", " 7", "0", "9"}) {
        body.Text(figure);
    }
    // The 9 is the record count that goes with the body: two texts for state and path plus the
    // seven figures.
    Answer(module_system, 12, Reply{1, 9, body.Take()});
    ASSERT_TRUE(files_->RefreshPhoneStorage());
    EXPECT_EQ(files_->GetPhoneStorageTotal(), 5000000000);  // above 2^32, read whole
    EXPECT_EQ(files_->GetPhoneStorageFree(), 0);            // "-1"
    vexa::PhoneStorageDetail detail;
    files_->GetPhoneStorageDetail(&detail);
    EXPECT_EQ(detail.figures[0], 0);   // ""
    EXPECT_EQ(detail.figures[1], 12);  // "12abc"
    EXPECT_EQ(detail.figures[2], 7);
    EXPECT_EQ(detail.figures[4], 9);

    // A data-partition reply whose status is neither 0 nor 1 changes nothing.
    ASSERT_TRUE(files_->RefreshDataPartition());
    const std::int64_t total = files_->GetDataPartitionTotal();
    // The body holds two readable numbers on purpose. If the status 2 were ignored, the total
    // would turn into one of them, so the unchanged total proves that the reply was dropped as a
    // whole.
    Answer(module_system, 53, Reply{2, 2, WireWriter().Text("1").Text("2").Take()});
    EXPECT_FALSE(files_->RefreshDataPartition());
    EXPECT_EQ(files_->GetDataPartitionTotal(), total);
}

TEST_F(FileSystemWifiTest, ListsAFolderWithoutHiddenEntries) {
    ASSERT_TRUE(files_->ListFolder(L"/mnt/sdcard", L""));
    EXPECT_EQ(Listed(), (std::set<std::string>{"DCIM", "Documents", "Download", "Music", "Pictures",
                                               "external_sd"}));  // no .nomedia
    ASSERT_TRUE(files_->ListFolder(L"/mnt/sdcard/Download", L""));
    ASSERT_EQ(files_->GetCount(), 1);
    const vexa::FileItem* item = files_->GetAt(0);
    EXPECT_STREQ(item->GetPathName(), L"/mnt/sdcard/Download/会议记录 2014.txt");
    const fs::path host = OnPhone("/mnt/sdcard/Download/会议记录 2014.txt");
    EXPECT_EQ(item->GetFileSize(), fs::file_size(host));
    EXPECT_FALSE(item->IsDirecotry());
    // The epoch of file_clock is left to the implementation, so the host's time is first converted
    // to the system clock. The cast then cuts it to whole milliseconds since 1970, the unit in
    // which the item gives its date.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(fs::last_write_time(host)).time_since_epoch());
    EXPECT_EQ(item->GetFileDateLong(), sinceEpoch.count());
    // One entry was listed, so index 1 is just past the end. GetAt answers that with null instead
    // of reading beyond the list.
    EXPECT_EQ(files_->GetAt(1), nullptr);

    // What the phone lists is kept only when it names a shown entry.
    WireWriter body;
    // Appends one record in the field order a listing reply uses: path, three 64-bit numbers of
    // which the last holds the attribute bits, and a closing text.
    const auto record = [&](const char* path, std::int64_t attributes) {
        body.Text(path).Int64(1).Int64(2).Int64(attributes).Text("");
    };
    // The first four records are dropped for different reasons. .hidden starts with a dot though
    // its bits do not say hidden, flagged has the hidden bit 0x2 within 0x22, /f/dir/ has nothing
    // after its last slash, and noslash has no slash, so neither of the last two yields a name.
    // That leaves kept, whose 0x10 marks it as a folder.
    record("/f/.hidden", 0x20);
    record("/f/flagged", 0x22);
    record("/f/dir/", 0x10);
    record("noslash", 0x20);
    record("/f/kept", 0x10);
    Answer(module_file, 1, Reply{1, 5, body.Take()});
    ASSERT_TRUE(files_->ListFolder(L"/f", L""));
    EXPECT_EQ(Listed(), std::set<std::string>{"kept"});
    EXPECT_TRUE(files_->GetAt(0)->IsDirecotry());
}

TEST_F(FileSystemWifiTest, ExistenceIsAnsweredFromTheFoldersListing) {
    fs::create_directories(OnPhone("/mnt/sdcard/共享 folder/inner"));
    std::ofstream(OnPhone("/mnt/sdcard/共享 folder/照片 1.jpg")) << "jpeg";
    std::ofstream(OnPhone("/mnt/sdcard/共享 folder/.hidden")) << "dot";
    ASSERT_TRUE(files_->ListFolder(L"/mnt/sdcard/Download", L""));
    const int listed = files_->GetCount();
    // A trailing slash does not matter, and the root exists although no parent folder could list
    // it. The match is on the full name with case counted: the same name cut short before \"
    // 1.jpg\", or ending in .JPG, is not found. A missing parent folder means false, not an error
    // of its own.
    const struct {
        const wchar_t* path;
        bool exists;
    } cases[] = {
        {L"/mnt/sdcard/共享 folder/照片 1.jpg", true},
        {L"/mnt/sdcard/共享 folder/inner", true},
        {L"/mnt/sdcard/共享 folder/inner/", true},
        {L"/mnt/sdcard/共享 folder/.hidden", true},  // hidden entries exist too
        {L"/mnt/sdcard/共享 folder", true},
        {L"/mnt", true},
        {L"/", true},
        {L"/mnt/sdcard/共享 folder/照片", false},
        {L"/mnt/sdcard/共享 folder/照片 1.JPG", false},
        {L"/mnt/sdcard/nothing here/照片 1.jpg", false},
        {L"/nothing", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files_->PhoneFileExists(c.path), c.exists) << vexa::text::WideToUtf8(c.path);
    }
    EXPECT_FALSE(files_->PhoneFileExists(nullptr));
    // The caller's listing stays.
    EXPECT_EQ(files_->GetCount(), listed);
}

TEST_F(FileSystemWifiTest, ChangesTheTree) {
    ASSERT_TRUE(files_->CreateFolder(L"/mnt/sdcard/New"));
    ASSERT_TRUE(files_->CreateSubFolder(L"/mnt/sdcard/New", L"内部"));
    EXPECT_TRUE(fs::is_directory(OnPhone("/mnt/sdcard/New/内部")));

    // Copies: a file, and a folder with what it holds; never onto something that exists.
    EXPECT_TRUE(files_->CopyFile(L"/mnt/sdcard/Documents/readme.txt", L"/mnt/sdcard/New/r.txt"));
    EXPECT_TRUE(file_test::SameBytes(OnPhone("/mnt/sdcard/Documents/readme.txt"),
                                     OnPhone("/mnt/sdcard/New/r.txt")));
    EXPECT_TRUE(files_->CopyFile(L"/mnt/sdcard/Documents", L"/mnt/sdcard/New/Docs"));
    EXPECT_TRUE(fs::exists(OnPhone("/mnt/sdcard/New/Docs/shopping list.txt")));
    EXPECT_FALSE(files_->CopyFile(L"/mnt/sdcard/Documents/readme.txt", L"/mnt/sdcard/New/r.txt"));
    // New/Docs exists by now, from the copy above, and New/Docs/again does not. The refusal
    // therefore comes from the target lying inside the folder being copied, and not from a taken
    // name or a missing parent.
    EXPECT_FALSE(files_->CopyFile(L"/mnt/sdcard/New", L"/mnt/sdcard/New/Docs/again"));

    // A move, then a delete of a whole folder.
    EXPECT_TRUE(files_->RenameFile(L"/mnt/sdcard/New/r.txt", L"/mnt/sdcard/Music/r.txt"));
    EXPECT_FALSE(fs::exists(OnPhone("/mnt/sdcard/New/r.txt")));
    EXPECT_TRUE(fs::exists(OnPhone("/mnt/sdcard/Music/r.txt")));
    EXPECT_TRUE(files_->DeleteFile(L"/mnt/sdcard/New"));
    EXPECT_FALSE(fs::exists(OnPhone("/mnt/sdcard/New")));
    // Nothing outside the phone's folder is reachable.
    EXPECT_FALSE(files_->CopyFile(L"/mnt/sdcard/Music/r.txt", L"/../outside.txt"));
    // Joined to the phone's root on the host, /../outside.txt would land beside the phone folder,
    // directly under the test's root. That is the place looked at here.
    EXPECT_FALSE(fs::exists(fs::path(folders_.root()) / "outside.txt"));
}

TEST_F(FileSystemWifiTest, CreateFolderWantsTheExactPathBack) {
    struct Case {
        Reply reply;
        int error;
    };
    // An empty reply fails on its record count. A reply that names another path is not accepted as
    // the answer, and the call ends as a timeout; NEW instead of New is enough for that, since
    // case counts.
    const Case cases[] = {
        {Reply{1, 0, {}}, err_record_count_mismatch},
        {Reply{1, 1, WireWriter().Text("/mnt/sdcard/other").Take()}, err_reply_timeout},
        {Reply{1, 1, WireWriter().Text("/mnt/sdcard/NEW").Take()}, err_reply_timeout},
    };
    for (const Case& c : cases) {
        Answer(module_file, 2, c.reply);
        // Cleared on each pass because two cases in a row expect the same error, and a value left
        // by the earlier one would hide a call that sets none.
        korSetLastError(0);
        EXPECT_FALSE(files_->CreateFolder(L"/mnt/sdcard/New"));
        EXPECT_EQ(korGetLastError(), c.error);
    }
}

TEST_F(FileSystemWifiTest, CancelEndsAWaitingCopyAsDone) {
    vexa::phonesim::FaultSwitches silent;
    silent.noReply = true;
    // The fault is switched on after SetUp has opened the session, so the silence affects the copy
    // and not the handshake.
    phone_.SetFaults(silent);
    std::atomic<bool> finished{false};
    bool copied = false;
    std::thread copy([&] {
        // CopyFile blocks until a reply or a cancel, so it runs on its own thread. The loop reads
        // finished while that thread runs, which is why it is atomic; copied is a plain bool
        // because it is read after join.
        copied = files_->CopyFile(L"/mnt/sdcard/Documents/readme.txt", L"/mnt/sdcard/x.txt");
        finished = true;
    });
    // One cancel might come before the copy has begun to wait, so it is repeated every 10 ms, for
    // about 3 seconds at most. The phone never answers, yet the cancelled call returns true:
    // callers cannot take true here as proof that the copy was made.
    for (int i = 0; i < 300 && !finished; ++i) {
        files_->CancelTransfer();
        std::this_thread::sleep_for(10ms);
    }
    copy.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(copied);
}

TEST_F(FileSystemWifiTest, UploadTakesAFreeNameAndKeepsTheListing) {
    for (const char* name : {"a.txt", "a_1.txt", "README", ".hidden"}) {
        fs::create_directories(OnPhone("/mnt/sdcard/up"));
        std::ofstream(OnPhone(std::string("/mnt/sdcard/up/") + name)) << "old";
    }
    const fs::path local = Local() / "new.txt";
    std::ofstream(local) << "new bytes";
    ASSERT_TRUE(files_->ListFolder(L"/mnt/sdcard", L""));
    const int listed = files_->GetCount();

    struct Case {
        std::wstring asked;
        std::wstring used;
    };
    const Case cases[] = {{L"/mnt/sdcard/up/a.txt", L"/mnt/sdcard/up/a_2.txt"},
                          {L"/mnt/sdcard/up/README", L"/mnt/sdcard/up/README_1"},
                          // A hidden file is never written over either.
                          {L"/mnt/sdcard/up/.hidden", L"/mnt/sdcard/up/.hidden_1"},
                          {L"/mnt/sdcard/up/fresh.txt", L"/mnt/sdcard/up/fresh.txt"}};
    for (const Case& c : cases) {
        // UploadFile takes the path by reference and writes back the name it really used. The
        // checks below read the file through that returned name, so the case table itself stays
        // unchanged.
        std::wstring path = c.asked;
        ASSERT_TRUE(files_->UploadFile(Wide(local.string()).c_str(), path, nullptr, nullptr));
        EXPECT_EQ(path, c.used);
        EXPECT_EQ(file_test::ReadAll(OnPhone(vexa::text::WideToUtf8(path))), "new bytes");
    }
    EXPECT_EQ(file_test::ReadAll(OnPhone("/mnt/sdcard/up/a.txt")), "old");
    EXPECT_EQ(file_test::ReadAll(OnPhone("/mnt/sdcard/up/.hidden")), "old");
    EXPECT_EQ(files_->GetCount(), listed);
    // Finding a free name means looking into the target folder, which must not replace what the
    // caller listed. An equal count could be chance, so the first entry is checked to be from
    // /mnt/sdcard too.
    EXPECT_STREQ(files_->GetAt(0)->GetPathName(), L"/mnt/sdcard/DCIM");
}

TEST_F(FileSystemWifiTest, LargeRoundTripWithAChineseNameAndSpaces) {
    const std::string name = "大文件 测试 one.bin";
    const fs::path local = Local() / name;
    file_test::WritePatternFile(local, file_test::kRoundTripBytes);

    std::wstring phonePath = Wide("/mnt/sdcard/Download/" + name);
    Progress sent;
    ASSERT_TRUE(files_->UploadFile(Wide(local.string()).c_str(), phonePath, RecordProgress, &sent));
    EXPECT_EQ(phonePath, Wide("/mnt/sdcard/Download/" + name));
    EXPECT_EQ(sent.total, static_cast<std::int64_t>(file_test::kRoundTripBytes));
    EXPECT_EQ(sent.done, sent.total);

    // The size comes from a fresh listing by the phone, so it confirms the upload from the phone's
    // side and not from the sender's own progress figures.
    EXPECT_EQ(file_test::ListedFileSize(*files_, L"/mnt/sdcard/Download", phonePath),
              file_test::kRoundTripBytes);

    // The download goes to a separate folder because it has the same name as the source. Written
    // next to it, it would replace the file it is compared with below.
    const fs::path back = Local() / "back" / name;
    fs::create_directories(back.parent_path());
    Progress received;
    ASSERT_TRUE(files_->DownloadFile(phonePath.c_str(), Wide(back.string()).c_str(), RecordProgress,
                                     &received));
    EXPECT_TRUE(file_test::SameBytes(local, back));
    EXPECT_EQ(received.total, static_cast<std::int64_t>(file_test::kRoundTripBytes));
    EXPECT_EQ(fs::status(back).permissions(), file_test::UserFileMode());  // as on the other path
    // More than one call shows that progress is reported along the way and not just once at the
    // end.
    EXPECT_GT(received.calls, 1);
}

// A loaded PC may stop sending for a while in the middle of a file; the phone must not take
// the pause for the end of the file.
TEST_F(FileSystemWifiTest, AnUploadThatPausesMidFileLandsWhole) {
    const fs::path local = Local() / "paused.bin";
    file_test::WritePatternFile(local, 1 << 20);
    struct Pause {
        bool paused = false;
    } pause;
    // The lambda captures nothing and gets its state through the user pointer. For this file of
    // 1,048,576 bytes the pause comes at the first report of 524,288 bytes or more, and the flag
    // keeps later reports from sleeping again.
    const auto pauseOnceHalfway = [](std::int64_t total, std::int64_t done, void* user) {
        auto* state = static_cast<Pause*>(user);
        if (!state->paused && done >= total / 2) {
            state->paused = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        }
        return true;
    };
    std::wstring phonePath = L"/mnt/sdcard/Download/paused.bin";
    ASSERT_TRUE(
        files_->UploadFile(Wide(local.string()).c_str(), phonePath, pauseOnceHalfway, &pause));
    EXPECT_TRUE(pause.paused);
    EXPECT_TRUE(file_test::SameBytes(local, OnPhone("/mnt/sdcard/Download/paused.bin")));
}

TEST_F(FileSystemWifiTest, AFailedOrStoppedDownloadLeavesNoFileUnderItsName) {
    file_test::WritePatternFile(OnPhone("/mnt/sdcard/Download/four.bin"), 4 << 20);
    const fs::path target = Local() / "four.bin";
    struct Case {
        const char* phonePath;
        std::int64_t stopAt;
        bool existedBefore;
    };
    const Case cases[] = {
        {"/mnt/sdcard/Download/missing.bin", -1, false},
        {"/mnt/sdcard/Download/four.bin", 1, false},
        {"/mnt/sdcard/Download/four.bin", 1, true},  // the older file stays as it was
        {"/mnt/sdcard/Download/missing.bin", -1, true},
    };
    for (const Case& c : cases) {
        // Emptied for each case, since the directory check at the end of the loop would otherwise
        // count what an earlier case left behind.
        fs::remove_all(Local());
        fs::create_directories(Local());
        if (c.existedBefore) {
            std::ofstream(target) << "older";
        }
        Progress progress;
        progress.stopAt = c.stopAt;
        EXPECT_FALSE(files_->DownloadFile(Wide(c.phonePath).c_str(), Wide(target.string()).c_str(),
                                          RecordProgress, &progress))
            << c.phonePath;
        // The whole folder is listed instead of testing the target alone, so partly received data
        // under some other name would be noticed as well.
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(Local())) {
            left.push_back(entry.path());
        }
        if (c.existedBefore) {
            EXPECT_EQ(left, std::vector<fs::path>{target});
            EXPECT_EQ(file_test::ReadAll(target), "older");
        } else {
            // Calling front on an empty vector would be undefined, but GoogleTest evaluates the
            // streamed message just when the check fails, and then there is an entry.
            EXPECT_TRUE(left.empty()) << left.front();
        }
    }
}

TEST_F(FileSystemWifiTest, AHeaderOnlyRefusalIsNoFileAndKeepsTheOlderOne) {
    file_test::WritePatternFile(OnPhone("/mnt/sdcard/Download/four.bin"), 4096);
    const fs::path target = Local() / "four.bin";
    struct Case {
        bool statusNotOffered;
        bool wrongModule;
        int lastError;
    };
    // One fault per pass, with a new FaultSwitches each time so that the first is not still set in
    // the second. The requested file does exist on the phone, which means the failure comes from
    // the reply's header. A refusing status and a wrong module must stay apart in the last error.
    for (const Case& c :
         {Case{true, false, err_reply_not_ok}, Case{false, true, err_protocol_decode_failed}}) {
        std::ofstream(target) << "older";
        vexa::phonesim::FaultSwitches header;
        header.statusNotOffered = c.statusNotOffered;
        header.wrongModule = c.wrongModule;
        phone_.SetFaults(header);
        korSetLastError(0);
        EXPECT_FALSE(files_->DownloadFile(L"/mnt/sdcard/Download/four.bin",
                                          Wide(target.string()).c_str(), nullptr, nullptr));
        EXPECT_EQ(korGetLastError(), c.lastError);
        EXPECT_EQ(file_test::ReadAll(target), "older");
        // Exactly one entry means the older file is there and no temporary file was left beside
        // it.
        EXPECT_EQ(std::distance(fs::directory_iterator(Local()), fs::directory_iterator()), 1);
    }
}

TEST_F(FileSystemWifiTest, AStoppedUploadLeavesNothingOnThePhone) {
    const fs::path local = Local() / "eight.bin";
    file_test::WritePatternFile(local, 8 << 20);
    // The folder starts out empty so that is_empty can stand for the whole check. It counts names
    // with a leading dot too, so the phone's hidden part is not missed.
    fs::create_directories(OnPhone("/mnt/sdcard/stop"));
    std::wstring phonePath = L"/mnt/sdcard/stop/eight.bin";
    Progress progress;
    // The stop is asked for almost at once, while the file has 8,388,608 bytes, so the upload is
    // broken off and does not simply finish.
    progress.stopAt = 1;
    EXPECT_FALSE(
        files_->UploadFile(Wide(local.string()).c_str(), phonePath, RecordProgress, &progress));
    // The phone drops its hidden part once it sees the connection end.
    EXPECT_TRUE(vexa::test::WaitUntil([&] { return fs::is_empty(OnPhone("/mnt/sdcard/stop")); }));
}

TEST_F(FileSystemWifiTest, TheFolderPasswordGoesToThePhoneButNeverToTheLog) {
    const std::string password = "pw-7f3a9-secret";
    ASSERT_EQ(LOG_Init(), 1);
    // The most talkative level is set so that detailed messages are searched as well; at a quieter
    // one a password in them would go unnoticed.
    LOG_Level(LOG_SEVERITY_VERBOSE);
    LOG_Info("[FileSystemTest] marker.%s:%d", __FILE__, __LINE__);
    EXPECT_TRUE(files_->ListFolder(L"/mnt/sdcard", Wide(password).c_str()));
    vexa::phonesim::FaultSwitches closing;
    // The second listing is made to fail because error paths write log lines that the successful
    // call never reaches.
    closing.end = vexa::phonesim::ConnectionEnd::kCloseBeforeReply;
    phone_.SetFaults(closing);
    EXPECT_FALSE(files_->ListFolder(L"/mnt/sdcard", Wide(password).c_str()));
    // The log is closed before its files are read, so that the search below works on finished
    // files.
    LOG_Free();

    // The last request recorded is that of the failed listing: the phone notes it although it
    // closes the connection before replying. Finding the password in its body shows that it was
    // really sent, without which its absence from the log would prove nothing.
    const Request asked = phone_.Requests().All().back();
    EXPECT_NE(asked.body.find(password), std::string::npos);
    std::string logged;
    for (const auto& entry : fs::recursive_directory_iterator(folders_.programFolder())) {
        if (entry.path().extension() == ".log") {
            logged += file_test::ReadAll(entry.path());
        }
    }
    EXPECT_NE(logged.find("[FileSystemTest] marker"), std::string::npos);  // the right log
    EXPECT_EQ(logged.find(password), std::string::npos);
}

TEST(LocalPathInFolder, ThePhoneNameNeverLeavesTheChosenFolder) {
    struct Case {
        std::wstring phonePath;
        bool accepted;
        std::wstring local;
    };
    // Just the part after the last slash is used, so a .. earlier in the path has no effect:
    // /mnt/sdcard/../x gives x in the chosen folder. If that last part is empty, . or .., the path
    // is refused and the output stays empty.
    const Case cases[] = {
        {L"/mnt/sdcard/a.txt", true, L"/home/u/dl/a.txt"},
        {L"/mnt/sdcard/../x", true, L"/home/u/dl/x"},
        {L"a/b", true, L"/home/u/dl/b"},
        {L"/mnt/sdcard/..", false, L""},
        {L"/mnt/sdcard/.", false, L""},
        {L"..", false, L""},
        {L"/mnt/sdcard/", false, L""},
        {L"", false, L""},
        {L"/mnt/会议 记录.txt", true, L"/home/u/dl/会议 记录.txt"},
    };
    for (const Case& c : cases) {
        std::wstring out;
        EXPECT_EQ(vexa::LocalPathInFolder(L"/home/u/dl", c.phonePath, out), c.accepted)
            << vexa::text::WideToUtf8(c.phonePath);
        EXPECT_EQ(out, c.local);
    }
    std::wstring out;
    // A folder that already ends in a slash gets no second one.
    ASSERT_TRUE(vexa::LocalPathInFolder(L"/home/u/dl/", L"/p/n", out));
    EXPECT_EQ(out, L"/home/u/dl/n");
}

}  // namespace
