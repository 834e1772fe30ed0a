// The phone's own backup and restore through a real Wi-Fi session with the simulated phone:
// a backup saved to a file brings a changed store back, refusals and damage fail with their
// codes, a cancel ends a running transfer, and only a silent phone runs out the quiet time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "common/contact_system.h"
#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/other_system.h"
#include "common/phone_modules.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "korlib/data/current_session_target.h"
#include "korlib/data/other_system.h"
#include "phonesim/modules/backup_codec.h"
#include "phonesim/modules/backup_module.h"
#include "phonesim/modules/call_log_section.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vexa::phonesim::BackupModuleSwitches;
using vexa::phonesim::CallLogSection;
using vexa::phonesim::ContactsSection;

// Runs Backup and Restore with plain callbacks whose user pointer leads to a SavedBackup or a
// RestoreProgress, which the test inspects afterwards. The usual path is BackUpTo, which writes a
// file, then ChangeTheStore, then RestoreFrom, with store snapshots compared to see whether the
// data came back or stayed untouched. SetSwitches makes the simulated phone refuse, slow down or
// fall silent. Results are checked together with korGetLastError, so the error is preset to a
// marker wherever an old code could be mistaken for a new one.
constexpr const char* kPhoneAddress = "127.0.0.124";
constexpr int kUntouched = 12345;

// What a backup's data callback saw; the pieces go to a file as the backup page saves them.
struct SavedBackup {
    // May stay unopened: tests that only count bytes never open it, and writing to a closed stream
    // merely sets its error state.
    std::ofstream file;
    std::int64_t bytes = 0;
    // -1 shows that no piece has arrived yet.
    std::int64_t total = -1;
    int pieces = 0;
    bool textEmpty = true;
    vexa::TOtherSystem* cancelFrom = nullptr;  // cancels on the first piece, when set
};

void SavePiece(std::int64_t length, std::int64_t total, const void* data, const wchar_t* text,
               void* user) {
    auto& saved = *static_cast<SavedBackup*>(user);
    saved.file.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
    saved.bytes += length;
    saved.total = total;
    ++saved.pieces;
    // Once false it stays false, so one piece with text is enough. A null text counts as a failure
    // and is not dereferenced.
    saved.textEmpty = saved.textEmpty && text && *text == L'\0';
    if (saved.cancelFrom) {
        // A CancelBackup that waited for this thread to finish would hang here.
        saved.cancelFrom->CancelBackup();  // on the channel's own reader thread
    }
}

struct RestoreProgress {
    // Atomic because one test polls done from a second thread while the restore is still
    // reporting.
    std::atomic<std::int64_t> total{-1};
    std::atomic<std::int64_t> done{0};
    // A plain bool is enough, since it is set before the restore starts and only read afterwards.
    bool keepGoing = true;
};

// Returning false asks the restore to stop. The total is stored before done, so a thread that sees
// progress also sees the total.
bool NoteProgress(std::int64_t total, std::int64_t done, void* user) {
    auto& progress = *static_cast<RestoreProgress*>(user);
    progress.total = total;
    progress.done = done;
    return progress.keepGoing;
}

class OtherSystemSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    OtherSystemSessionTest() : SimulatedWifiSessionTest(kPhoneAddress, 5) {}
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function. Without this check the next
        // line could use a session that was never opened.
        if (HasFatalFailure()) {
            return;
        }
        other_ = session_->GetOtherSystem();
        ASSERT_NE(other_, nullptr);
        // The backup holds the sections the phone has in use.
        auto lock = phone_.Store().Lock();
        // The returned sections are ignored; the calls are made for their effect of putting both
        // sections into use.
        phone_.Store().Section<ContactsSection>();
        phone_.Store().Section<CallLogSection>();
        lock.unlock();
        // Comes last, so that an error code set while connecting cannot pass for one from the
        // test.
        korSetLastError(kUntouched);
    }

    void SetSwitches(const BackupModuleSwitches& switches) {
        // Registering again replaces the earlier behaviour, so passing default switches returns
        // the phone to normal.
        vexa::phonesim::RegisterBackupModule(phone_.Handlers(), switches);
    }

    std::filesystem::path PathOf(const char* name) const {
        return std::filesystem::path(folders_.homeFolder()) / name;
    }

    // A backup of the phone saved to the file.
    void BackUpTo(const std::filesystem::path& path) {
        // Local to this method, so the file is flushed and closed on return, before a caller reads
        // or restores it.
        SavedBackup saved;
        saved.file.open(path, std::ios::binary);
        ASSERT_TRUE(other_->Backup(7, 0, &SavePiece, &saved));
        // More than four bytes, because a restore reports four fewer than the file holds; anything
        // shorter would carry no data.
        ASSERT_GT(saved.bytes, 4);
        EXPECT_EQ(saved.bytes, saved.total);
        EXPECT_TRUE(saved.textEmpty);
    }

    bool RestoreFrom(const std::filesystem::path& path, RestoreProgress& progress,
                     vexa::TOtherSystem* system = nullptr) {
        const std::wstring wide = vexa::text::Utf8ToWide(path.string());
        // Null stands for the session's own system, since a default argument cannot name the
        // member other_.
        return (system ? system : other_)->Restore(wide.c_str(), &NoteProgress, &progress);
    }

    void ChangeTheStore() {
        // Held across both changes, so the phone cannot work on a half-changed store.
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<ContactsSection>().DeleteAllContacts();
        phone_.Store().Section<CallLogSection>().calls.clear();
    }

    vexa::TOtherSystem* other_ = nullptr;
};

TEST_F(OtherSystemSessionTest, ABackupSavedToAFileBringsTheChangedStoreBack) {
    EXPECT_EQ(session_->GetOtherSystem(), other_);
    // Neither of the values expected here, so the 0 below must have been written by the query.
    int notSupported = -1;
    ASSERT_TRUE(other_->QueryBackupSupport(&notSupported));
    EXPECT_EQ(notSupported, 0);
    EXPECT_EQ(other_->GetBackupValue(), vexa::phonesim::kBackupFormatVersion);

    const Json::Value before = phone_.Store().Snapshot();
    // The space and the non-ASCII name also test the path's way through the wide-character
    // interface.
    const auto path = PathOf("手机 备份.bkp");
    BackUpTo(path);
    ChangeTheStore();
    // Without this check a restore that did nothing would pass the comparison further down.
    ASSERT_NE(phone_.Store().Snapshot(), before);

    // The flags are set by hand, without loading anything. The restore replaces the phone's data,
    // so it has to clear all three or the old lists would pass for current.
    session_->GetContactSystem()->SetLoaded(true);
    session_->GetShortMsgSystem()->SetLoaded(true);
    session_->GetMediaMsgSystem()->SetLoaded(true);
    RestoreProgress progress;
    ASSERT_TRUE(RestoreFrom(path, progress));
    EXPECT_EQ(phone_.Store().Snapshot(), before);
    // Progress leaves out four bytes of the file: one of 1004 bytes reports 1000.
    const auto restored = static_cast<std::int64_t>(std::filesystem::file_size(path)) - 4;
    EXPECT_EQ(progress.total, restored);
    EXPECT_EQ(progress.done, restored);
    EXPECT_FALSE(session_->GetContactSystem()->IsLoaded());
    EXPECT_FALSE(session_->GetShortMsgSystem()->IsLoaded());
    EXPECT_FALSE(session_->GetMediaMsgSystem()->IsLoaded());
    EXPECT_EQ(korGetLastError(), kUntouched);
}

TEST_F(OtherSystemSessionTest, APhoneWithoutBackupSupportLeavesTheValueAlone) {
    int notSupported = -1;
    // Succeeds first, so that there is a stored backup value for the refused query to leave in
    // place.
    ASSERT_TRUE(other_->QueryBackupSupport(&notSupported));
    phone_.Handlers().Register(module_system, kBackupSupportOperation,
                               [](const vexa::phonesim::Request&, vexa::phonesim::PhoneStore&) {
                                   return vexa::phonesim::Reply{0xF0, 0, {}};
                               });
    EXPECT_FALSE(other_->QueryBackupSupport(&notSupported));
    EXPECT_EQ(notSupported, 1);
    EXPECT_EQ(other_->GetBackupValue(), vexa::phonesim::kBackupFormatVersion);
}

TEST_F(OtherSystemSessionTest, ARefusedBackupFailsWithoutData) {
    BackupModuleSwitches switches;
    switches.refuseBackup = true;
    SetSwitches(switches);
    SavedBackup saved;
    EXPECT_FALSE(other_->Backup(7, 0, &SavePiece, &saved));
    EXPECT_EQ(korGetLastError(), err_socket_receive_failed);
    EXPECT_EQ(saved.pieces, 0);
}

TEST_F(OtherSystemSessionTest, ADamagedOrMissingBackupLeavesTheStoreAsItWas) {
    const auto path = PathOf("phone.bkp");
    BackUpTo(path);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        // The empty braces make an end-of-stream iterator, so the whole file is read.
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Flips one bit in the middle. The length stays the same, so only a check of the content can
    // notice.
    bytes[bytes.size() / 2] ^= 0x20;
    const auto damaged = PathOf("damaged.bkp");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is restored.
    std::ofstream(damaged, std::ios::binary) << bytes;
    // Changed after the backup, so the comparisons below can tell an untouched store from a
    // restored one.
    ChangeTheStore();
    const Json::Value changed = phone_.Store().Snapshot();

    RestoreProgress progress;
    EXPECT_FALSE(RestoreFrom(damaged, progress));
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);  // the phone did not say "OK"
    EXPECT_EQ(phone_.Store().Snapshot(), changed);

    // Resets the marker, so the next code must come from the missing file and not from the damaged
    // one.
    korSetLastError(kUntouched);
    EXPECT_FALSE(RestoreFrom(PathOf("missing.bkp"), progress));
    EXPECT_EQ(korGetLastError(), err_socket_send_failed);
    EXPECT_EQ(phone_.Store().Snapshot(), changed);
}

TEST_F(OtherSystemSessionTest, ACancelEndsARunningBackup) {
    other_->CancelBackup();  // nothing runs: nothing happens
    BackupModuleSwitches slow;
    // Small pieces with pauses between them leave time for the cancel to take effect before the
    // last byte.
    slow.pieceBytes = 512;
    slow.pauseMs = 50;
    SetSwitches(slow);
    SavedBackup saved;
    saved.cancelFrom = other_;
    EXPECT_FALSE(other_->Backup(7, 0, &SavePiece, &saved));
    EXPECT_EQ(korGetLastError(), err_user_cancelled);
    EXPECT_LT(saved.bytes, saved.total) << "the backup ended before its last byte";

    // The system serves the next backup as before.
    SetSwitches({});
    BackUpTo(PathOf("after cancel.bkp"));
}

TEST_F(OtherSystemSessionTest, ACancelOrTheProgressCallbackEndsARunningRestore) {
    // A file the slowed phone would take seconds to read.
    const auto path = PathOf("large.bkp");
    // Four mebibytes of one letter are no valid backup, so this restore could not succeed anyway;
    // the error code is what shows that it was cancelled.
    std::ofstream(path, std::ios::binary) << std::string(4 << 20, 'x');
    BackupModuleSwitches slow;
    slow.restorePauseMs = 50;
    SetSwitches(slow);
    const Json::Value before = phone_.Store().Snapshot();

    RestoreProgress progress;
    std::thread canceller([&] {
        // Cancelling before the restore runs would do nothing, so the thread waits for the first
        // reported progress. Restore itself blocks the test thread, which is why the cancel needs
        // another one.
        while (progress.done == 0) {
            std::this_thread::sleep_for(1ms);
        }
        other_->CancelBackup();
    });
    EXPECT_FALSE(RestoreFrom(path, progress));
    canceller.join();
    EXPECT_EQ(korGetLastError(), err_user_cancelled);
    EXPECT_LT(progress.done, progress.total) << "the restore ended before its last byte";

    korSetLastError(kUntouched);
    RestoreProgress refusing;
    refusing.keepGoing = false;
    EXPECT_FALSE(RestoreFrom(path, refusing));
    EXPECT_EQ(korGetLastError(), err_user_cancelled);
    EXPECT_EQ(phone_.Store().Snapshot(), before);
}

TEST_F(OtherSystemSessionTest, OnlyASilentPhoneRunsOutTheQuietTime) {
    // Generous beside the pauses, so that a slow sanitizer build packing the store before
    // its first byte stays inside it.
    OtherSystemWaits waits;
    waits.backupQuietMs = 1000;
    // A separate instance takes the short quiet time, while the session's own system keeps its
    // normal waits.
    TOtherSystemImpl other(TheCurrentSessionTarget(), waits);
    // A small store, which the phone packs at once even in a slow build.
    ChangeTheStore();

    // A backup that keeps moving outlasts the quiet time twice over.
    const std::size_t size = vexa::phonesim::EncodeBackup(phone_.Store().Snapshot()).size();
    // The silent phone further down stops after 100 bytes, which must be before the end.
    ASSERT_GT(size, 100u);
    BackupModuleSwitches paced;
    // Gives eight pieces: a size of 1000 makes pieces of 126, seven full ones and a last one of
    // 118. Even seven pauses of 300 ms come to 2100 ms, past twice the quiet time, while each
    // pause stays well below it.
    paced.pieceBytes = size / 8 + 1;
    paced.pauseMs = 300;
    SetSwitches(paced);
    SavedBackup saved;
    auto start = Clock::now();
    EXPECT_TRUE(other.Backup(7, 0, &SavePiece, &saved));
    EXPECT_GT(Clock::now() - start, 2000ms);
    EXPECT_EQ(saved.bytes, saved.total);

    BackupModuleSwitches silent;
    silent.silentAfter = 100;
    SetSwitches(silent);
    SavedBackup cut;
    start = Clock::now();
    EXPECT_FALSE(other.Backup(7, 0, &SavePiece, &cut));
    // The call must wait out the full quiet time after the last data before it gives up.
    EXPECT_GE(Clock::now() - start, 1000ms);
    EXPECT_EQ(korGetLastError(), err_socket_receive_failed);
    // What arrived before the silence was still delivered to the callback.
    EXPECT_EQ(cut.bytes, 100);
}

}  // namespace
