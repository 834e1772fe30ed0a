// The restore run against the simulated sample phone through a real Wi-Fi session: packages
// made by the backup run, the phone changed, then restored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "app/backup/backup_kind.h"
#include "app/backup/backup_run.h"
#include "app/backup/restore_run.h"
#include "app/backup/tests/backup_phone.h"
#include "app/files/backup/backup_package.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"

namespace backup_test {
namespace {

using namespace vexa::backup;
using namespace vexa::phonesim;

// Keeps what a run reports under the kind's number. Reading a map entry for a kind that never
// reported adds that entry as 0 or an empty list.
struct RecordingSink : BackupRunSink {
    void KindStarted(int kind, int total) override { starts[kind] = total; }
    // The text is stored before the hook runs, so a hook that sets a cancel flag still leaves the
    // batch it reacted to in the list. The hook runs on the run's own thread and has returned
    // before the next batch starts.
    void KindProgress(int kind, int done, int total) override {
        progress[kind].push_back(std::to_string(done) + "/" + std::to_string(total));
        if (onProgress) {
            onProgress(kind, done);
        }
    }
    void KindEnded(int kind, int state, int) override { ends[kind] = state; }
    void PackingStarted() override {}
    void PackingProgress(int, int) override {}

    std::map<int, int> starts;
    std::map<int, std::vector<std::string>> progress;
    std::map<int, int> ends;
    std::function<void(int kind, int done)> onProgress;
};

// BackUpAndUnpack must come before Restore, because it fills the staging folder the restore reads.
// The phone may be changed before it, to shape the package, or after it, to make the phone differ
// from the package.
class RestoreRunTest : public BackupPhoneTest {
  protected:
    RestoreRunTest() : BackupPhoneTest("127.0.64.14") {}

    // Backs the kinds of the mask up into "<root>/p.bkg" and unpacks it into a fresh staging
    // folder; the package's counts.
    std::map<int, int> BackUpAndUnpack(int mask) {
        // The backup reads the session's caches, so changes made to the phone before this call are
        // in the package and later ones are not.
        LoadCaches();
        // The backup's own members go into a folder apart from staging_, so the restore sees just
        // what came out of the package.
        auto backupStaging = vexa::platform::PrivateWorkFolder("b", folders_.root());
        BackupCancelFlags none;
        // The backup reports to a sink of its own. The tests compare exact progress lists in
        // sink_, and the backup's steps would mix with the restore's.
        RecordingSink quiet;
        BackupRun backup(session_, mask, backupStaging->path(), none, quiet);
        backup.WriteAll();
        const std::wstring path = vexa::text::Utf8ToWide(folders_.root() + "/p.bkg");
        EXPECT_TRUE(backup.Pack(path));
        std::map<int, int> counts;
        BackupPackage* package = BackupPackage::Open(path.c_str());
        EXPECT_NE(package, nullptr);
        if (!package) {
            return counts;
        }
        staging_ = vexa::platform::PrivateWorkFolder("r", folders_.root());
        EXPECT_TRUE(UnpackPackage(*package, staging_->path(), sink_));
        // A negative count means the package does not hold the kind. A count of 0 still gets an
        // entry, so the map's size is the number of kinds held.
        for (int kind = 0; kind < kBackupKindCount; ++kind) {
            if (package->GetCount(kind) >= 0) {
                counts[kind] = package->GetCount(kind);
            }
        }
        package->Release();
        return counts;
    }
    // Builds the run without starting it; the test calls ReadAll or ReadKind. The staging folder
    // must be filled by then, as its path is taken here.
    RestoreRun Restore(const std::map<int, int>& counts, int mask = kAllBackupKinds) {
        return RestoreRun(session_, mask, counts, staging_->path(), 0, cancel_, sink_);
    }

    // Each contact's name; a duplicate shows twice.
    std::multiset<std::string> ContactNames() {
        auto lock = phone_.Store().Lock();
        std::multiset<std::string> names;
        for (const auto& [id, contact] : phone_.Store().Section<ContactsSection>().Contacts()) {
            // A contact without a name row goes in as an empty string, so the size of the set is
            // still the number of contacts.
            const auto& name = contact.Rows(kRowName);
            names.insert(name.empty() ? "" : name[0].Data(1));
        }
        return names;
    }
    // Joins number and text and leaves the id out, so a restored message matches its original even
    // under a new id.
    std::multiset<std::string> Messages() {
        auto lock = phone_.Store().Lock();
        std::multiset<std::string> messages;
        for (const auto& [id, message] : phone_.Store().Section<SmsSection>().Messages()) {
            messages.insert(message.number + "|" + message.text);
        }
        return messages;
    }
    // The size function runs while the store is locked and hands back a plain number, so nothing
    // of the section is used after the lock is gone.
    template <class Section>
    std::size_t Count(std::size_t (*size)(Section&)) {
        auto lock = phone_.Store().Lock();
        return size(phone_.Store().Section<Section>());
    }

    std::optional<vexa::platform::WorkFolder> staging_;
    BackupCancelFlags cancel_;
    RecordingSink sink_;
};

// These small functions give Count one shape for sections that keep their items in different
// members.
std::size_t BookmarkCount(BookmarkSection& s) {
    return s.bookmarks.size();
}
std::size_t CallCount(CallLogSection& s) {
    return s.calls.size();
}
std::size_t MmsCount(MmsSection& s) {
    return s.Messages().size();
}
std::size_t AppCount(AppSection& s) {
    return s.apps.size();
}

TEST_F(RestoreRunTest, ReplacedKindsComeBackAsBackedUpAndAddedKindsJoinThePhones) {
    const std::map<int, int> counts = BackUpAndUnpack(kAllBackupKinds);
    ASSERT_EQ(counts.size(), 9u);
    // The expected contents are taken after the backup and before the phone is changed, so they
    // describe what the package holds.
    const std::multiset<std::string> contacts = ContactNames();
    const std::multiset<std::string> messages = Messages();
    const std::size_t calls = Count<CallLogSection>(&CallCount);
    const std::size_t bookmarks = Count<BookmarkSection>(&BookmarkCount);
    const std::size_t mms = Count<MmsSection>(&MmsCount);
    const std::size_t apps = Count<AppSection>(&AppCount);
    {
        // The inner block drops the store's lock before the restore starts to write to the phone.
        // The changes go both ways, with contacts and a call removed and a message and a bookmark
        // added, so the restore has to bring items back and also clear extra ones.
        auto lock = phone_.Store().Lock();
        auto& stored = phone_.Store().Section<ContactsSection>();
        for (int i = 0; i < 5; ++i) {
            stored.DeleteContact(stored.Contacts().begin()->first);
        }
        StoredSms extra;
        extra.number = "10086";
        extra.text = "added after the backup";
        phone_.Store().Section<SmsSection>().Store(extra);
        phone_.Store().Section<CallLogSection>().calls.pop_back();
        phone_.Store().Section<BookmarkSection>().bookmarks.push_back({});
    }
    RestoreRun run = Restore(counts);
    run.ReadAll();
    for (int kind = 0; kind < kBackupKindCount; ++kind) {
        EXPECT_EQ(sink_.ends[kind], kItemDone) << kind;
    }
    // Comparing multisets also catches an item restored twice, which a plain set would hide.
    EXPECT_EQ(ContactNames(), contacts);
    EXPECT_EQ(Messages(), messages);
    EXPECT_EQ(Count<CallLogSection>(&CallCount), calls);
    EXPECT_EQ(Count<BookmarkSection>(&BookmarkCount), bookmarks);
    // MMS are added to those the phone holds; apps replace their installed packages.
    EXPECT_EQ(Count<MmsSection>(&MmsCount), mms + static_cast<std::size_t>(counts.at(8)));
    EXPECT_EQ(Count<AppSection>(&AppCount), apps);
    ASSERT_FALSE(sink_.progress[BACKUP_KIND_APPS].empty());
    // The last progress report must reach the full total, so with three apps it reads "3/3".
    EXPECT_EQ(sink_.progress[BACKUP_KIND_APPS].back(),
              std::to_string(counts.at(3)) + "/" + std::to_string(counts.at(3)));
}

TEST_F(RestoreRunTest, ContactsGoInBatchesOfTenAndMessagesOfThirty) {
    {
        auto lock = phone_.Store().Lock();
        auto& stored = phone_.Store().Section<ContactsSection>();
        // Trimmed before the backup so that the package holds 25 contacts, which gives two full
        // batches of ten and a last one of five.
        while (stored.Contacts().size() > 25) {
            stored.DeleteContact(stored.Contacts().begin()->first);
        }
    }
    const std::map<int, int> counts =
        BackUpAndUnpack(KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_SMS));
    RestoreRun run = Restore(counts);
    run.ReadAll();
    EXPECT_EQ(sink_.progress[BACKUP_KIND_CONTACTS],
              (std::vector<std::string>{"10/25", "20/25", "25/25"}));
    const int sms = counts.at(BACKUP_KIND_SMS);
    // More than 60 messages make at least three batches, so the first report is a full batch of 30
    // and not the whole total.
    ASSERT_GT(sms, 60);
    EXPECT_EQ(sink_.progress[BACKUP_KIND_SMS].front(), "30/" + std::to_string(sms));
    // Adding 29 before dividing rounds up: 61 messages give 90 / 30 = 3 reports, and 91 give 120 /
    // 30 = 4.
    EXPECT_EQ(sink_.progress[BACKUP_KIND_SMS].size(), static_cast<std::size_t>((sms + 29) / 30));
    EXPECT_EQ(sink_.starts[BACKUP_KIND_CONTACTS], 25);
}

TEST_F(RestoreRunTest, ACancelEndsTheKindWithTheBatchesWrittenSoFar) {
    {
        auto lock = phone_.Store().Lock();
        auto& stored = phone_.Store().Section<ContactsSection>();
        while (stored.Contacts().size() > 25) {
            stored.DeleteContact(stored.Contacts().begin()->first);
        }
    }
    const std::map<int, int> counts =
        BackUpAndUnpack(KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_SMS));
    // Each flag is set from inside the report of a finished batch, so the run meets it before the
    // next batch. The flags belong to single kinds: cancelling the contacts must not keep the
    // messages from starting.
    sink_.onProgress = [this](int kind, int done) {
        if ((kind == BACKUP_KIND_CONTACTS && done == 20) ||
            (kind == BACKUP_KIND_SMS && done == 60)) {
            cancel_.Set(kind);
        }
    };
    RestoreRun run = Restore(counts);
    run.ReadAll();
    EXPECT_EQ(sink_.ends[BACKUP_KIND_CONTACTS], kItemCancelled);
    EXPECT_EQ(sink_.ends[BACKUP_KIND_SMS], kItemCancelled);
    // Just the 20 contacts written before the cancel remain, out of 25. The phone's earlier
    // contacts are already gone by then, since this kind replaces them.
    EXPECT_EQ(ContactNames().size(), 20u);
    EXPECT_EQ(Messages().size(), 60u);
}

// A member that is missing, damaged or empty fails its kind before the phone is touched.
TEST_F(RestoreRunTest, AnUnusableMemberFailsItsKindAndThePhoneKeepsItsItems) {
    const std::map<int, int> counts = BackUpAndUnpack(kAllBackupKinds);
    const std::filesystem::path staging(staging_->path());
    // Five members are spoiled, each in its own way: removed, emptied, cut in half, left without a
    // header, and given an impossible record count.
    std::filesystem::remove(staging / "contact.vcf");
    std::ofstream(staging / "msg.csv", std::ios::binary | std::ios::trunc) << "";
    std::filesystem::resize_file(staging / "WebMark.bac",
                                 std::filesystem::file_size(staging / "WebMark.bac") / 2);
    std::ofstream(staging / "CallRecord.csv", std::ios::binary | std::ios::trunc)
        << "no header\r\n";
    {
        // A record count far beyond the bytes that follow it.
        std::ofstream clock(staging / "Clock.bac", std::ios::binary | std::ios::trunc);
        // The stream closes at the end of this block, so the bytes are in the file before the run
        // reads it.
        clock.write("\x7f\xff\xff\xff", 4);
    }
    {
        // With one contact fewer the phone no longer equals the package, so an untouched phone can
        // be told from one that was restored.
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<ContactsSection>().DeleteContact(
            phone_.Store().Section<ContactsSection>().Contacts().begin()->first);
    }
    const std::multiset<std::string> contacts = ContactNames();
    const std::multiset<std::string> messages = Messages();
    const std::size_t calls = Count<CallLogSection>(&CallCount);
    const std::size_t bookmarks = Count<BookmarkSection>(&BookmarkCount);
    RestoreRun run = Restore(counts);
    run.ReadAll();
    // These are the five kinds with a spoiled member. An empty progress list shows that no batch
    // of theirs was written.
    for (const int kind : {0, 1, 2, 4, 7}) {
        EXPECT_EQ(sink_.ends[kind], kItemFailed) << kind;
        EXPECT_TRUE(sink_.progress[kind].empty()) << kind;
    }
    // The calendar's member is intact, so its success shows that failed kinds do not stop the
    // others.
    EXPECT_EQ(sink_.ends[BACKUP_KIND_CALENDAR], kItemDone);
    EXPECT_EQ(ContactNames(), contacts);
    EXPECT_EQ(Messages(), messages);
    EXPECT_EQ(Count<CallLogSection>(&CallCount), calls);
    EXPECT_EQ(Count<BookmarkSection>(&BookmarkCount), bookmarks);
}

TEST_F(RestoreRunTest, KindsNotChosenOrNotHeldAreSkippedAndACancelledKindChangesNothing) {
    const std::map<int, int> counts =
        BackUpAndUnpack(KindBit(BACKUP_KIND_SMS) | KindBit(BACKUP_KIND_BOOKMARKS));
    const std::multiset<std::string> messages = Messages();
    cancel_.Set(BACKUP_KIND_SMS);
    // The mask leaves out the bookmarks, which the package holds, and asks for contacts, which it
    // does not. Both must be skipped, for opposite reasons.
    RestoreRun run = Restore(counts, KindBit(BACKUP_KIND_SMS) | KindBit(BACKUP_KIND_CONTACTS));
    EXPECT_EQ(run.ReadKind(BACKUP_KIND_CONTACTS), kItemSkipped);
    EXPECT_EQ(run.ReadKind(BACKUP_KIND_BOOKMARKS), kItemSkipped);
    EXPECT_EQ(run.ReadKind(BACKUP_KIND_SMS), kItemCancelled);
    EXPECT_EQ(Messages(), messages);
    std::map<int, int> none = counts;
    // The cancel flag for messages is still set from above, yet a kind with no items is expected
    // to be skipped and not cancelled.
    none[BACKUP_KIND_SMS] = 0;
    RestoreRun empty = Restore(none);
    EXPECT_EQ(empty.ReadKind(BACKUP_KIND_SMS), kItemSkipped);
}

}  // namespace
}  // namespace backup_test
