// The backup and restore runs over a USB session whose phone stops answering (the phone
// simulator as a process of its own, stopped with SIGSTOP): each ends with failed kinds
// within a minute instead of waiting out every request, and a cancel ends the request in
// flight.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "app/backup/backup_kind.h"
#include "app/backup/backup_run.h"
#include "app/backup/restore_run.h"
#include "common/bookmark_system.h"
#include "common/calendar_system.h"
#include "common/call_record_system.h"
#include "common/clock_system.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/setting_system.h"
#include "common/short_msg_system.h"
#include "korlib/connect/tests/phone_process_session.h"
#include "platform/base/work_folder.h"

namespace backup_test {
namespace {

using namespace std::chrono_literals;
using namespace vexa::backup;

// What the runs tell: each kind's end.
struct EndSink : BackupRunSink {
    void KindStarted(int, int) override { ++started; }
    void KindProgress(int, int, int) override {}
    void KindEnded(int kind, int state, int) override { ended[kind] = state; }
    void PackingStarted() override {}
    void PackingProgress(int, int) override {}

    std::atomic<int> started{0};
    std::map<int, int> ended;
};

// The kinds whose items the sample phone keeps in the caches the runs read.
constexpr int kCachedKinds = KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_SMS) |
                             KindBit(BACKUP_KIND_CALL_LOG) | KindBit(BACKUP_KIND_BOOKMARKS) |
                             KindBit(BACKUP_KIND_CALENDAR) | KindBit(BACKUP_KIND_SETTINGS) |
                             KindBit(BACKUP_KIND_ALARMS) | KindBit(BACKUP_KIND_MMS);

class StoppedPhoneRunTest : public korlib_test::PhoneProcessSessionTest {
  protected:
    void SetUp() override {
        PhoneProcessSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // What the backup choice dialog's count thread loads.
        ASSERT_EQ(session_->GetContactSystem()->LoadSimpleAll(), 0);
        ASSERT_EQ(session_->GetShortMsgSystem()->ListAll(), 0);
        ASSERT_EQ(session_->GetCallRecordSystem()->ListAll(), 0);
        ASSERT_EQ(session_->GetMediaMsgSystem()->ListAll(), 0);
        ASSERT_TRUE(session_->GetBookmarkSystem()->ListAll());
        ASSERT_TRUE(session_->GetCalendarSystem()->ListAll());
        ASSERT_TRUE(session_->GetSettingSystem()->ListAll());
        ASSERT_TRUE(session_->GetClockSystem()->ListAll());
        staging_ = vexa::platform::PrivateWorkFolder("stopped-phone", folders_.root());
        ASSERT_TRUE(staging_);
    }

    std::optional<vexa::platform::WorkFolder> staging_;
};

TEST_F(StoppedPhoneRunTest, ABackupEndsWithFailedKindsWithinAMinute) {
    BackupCancelFlags cancel;
    EndSink sink;
    BackupRun run(session_, kCachedKinds, staging_->path(), cancel, sink);
    ASSERT_TRUE(phone_.Pause());
    korSetLastError(0);
    ASSERT_TRUE(EndsWithin([&] { run.WriteAll(); }, 60s))
        << "the backup still waited on the stopped phone after a minute";
    // The contacts' details are the first thing asked of the phone: that kind and every one
    // after it fail; none is reported done with items missing.
    EXPECT_EQ(sink.ended[BACKUP_KIND_CONTACTS], kItemFailed);
    for (const auto& [kind, state] : sink.ended) {
        EXPECT_NE(state, kItemCancelled) << kind;
    }
    EXPECT_EQ(sink.ended[BACKUP_KIND_MMS], kItemFailed);
    EXPECT_FALSE(run.IsConnected());
    EXPECT_EQ(korGetLastError(), err_reply_timeout);
}

TEST_F(StoppedPhoneRunTest, ARestoreEndsWithFailedKindsWithinAMinute) {
    // A package's members of the phone as it was, then a restore of them once it stopped.
    const int kinds = KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_SMS) |
                      KindBit(BACKUP_KIND_CALL_LOG) | KindBit(BACKUP_KIND_BOOKMARKS);
    BackupCancelFlags cancel;
    EndSink written;
    BackupRun backup(session_, kinds, staging_->path(), cancel, written);
    backup.WriteAll();
    std::map<int, int> counts;
    for (const int kind :
         {BACKUP_KIND_CONTACTS, BACKUP_KIND_SMS, BACKUP_KIND_CALL_LOG, BACKUP_KIND_BOOKMARKS}) {
        ASSERT_EQ(written.ended[kind], kItemDone) << kind;
        counts[kind] = backup.Count(kind);
    }

    EndSink sink;
    RestoreRun restore(session_, kinds, counts, staging_->path(), 0, cancel, sink);
    ASSERT_TRUE(phone_.Pause());
    korSetLastError(0);
    ASSERT_TRUE(EndsWithin([&] { restore.ReadAll(); }, 60s))
        << "the restore still waited on the stopped phone after a minute";
    ASSERT_EQ(sink.ended.size(), 4u);
    for (const auto& [kind, state] : sink.ended) {
        EXPECT_EQ(state, kItemFailed) << kind;
    }
    EXPECT_FALSE(restore.IsConnected());
    EXPECT_EQ(korGetLastError(), err_reply_timeout);
}

TEST_F(StoppedPhoneRunTest, ACancelEndsTheRequestInFlight) {
    BackupCancelFlags cancel;
    EndSink sink;
    BackupRun run(session_, KindBit(BACKUP_KIND_CONTACTS), staging_->path(), cancel, sink);
    ASSERT_TRUE(phone_.Pause());
    std::thread canceller([&] {
        // Once the kind has started, its first detail request waits on the stopped phone.
        while (sink.started == 0) {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(500ms);
        cancel.Set(BACKUP_KIND_CONTACTS);
    });
    ASSERT_TRUE(EndsWithin([&] { run.WriteAll(); }, 60s));
    canceller.join();
    EXPECT_EQ(sink.ended[BACKUP_KIND_CONTACTS], kItemCancelled);
    // The request ended by the cancel, not by its time-out: the session still stands.
    EXPECT_TRUE(run.IsConnected());
}

}  // namespace
}  // namespace backup_test
