// The backup run against the simulated sample phone through a real Wi-Fi session.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "app/backup/backup_kind.h"
#include "app/backup/backup_run.h"
#include "app/backup/tests/backup_phone.h"
#include "common/appakg.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "platform/base/process.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"
#include "testsupport/child_lifetime.h"
#include "testsupport/free_port.h"

namespace backup_test {
namespace {

using namespace vexa::backup;

// One entry of the sink's log. For a start, a is 0 and b the total; for an end, a is the state and
// b the total; packing has no kind and uses -1. Equality covers all four fields, and the output
// operator lets gtest print an entry that does not match.
struct Event {
    std::string what;
    int kind;
    int a;
    int b;
    bool operator==(const Event&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Event& e) {
        return out << e.what << " kind " << e.kind << " " << e.a << " " << e.b;
    }
};

// Starts, ends and the packing start are kept in order, while progress is folded into a count and
// the last pair for each kind. So after WriteAll the last event is the end of the last kind,
// however many items were posted. Nothing here is locked; the tests read the fields after the run
// has returned.
struct RecordingSink : BackupRunSink {
    void KindStarted(int kind, int total) override { events.push_back({"start", kind, 0, total}); }
    void KindProgress(int kind, int done, int total) override {
        // A map entry starts at 0 on first use, so a kind that never posted reads as 0 when a test
        // looks it up.
        ++progress[kind];
        last[kind] = {done, total};
    }
    void KindEnded(int kind, int state, int total) override {
        events.push_back({"end", kind, state, total});
    }
    void PackingStarted() override { events.push_back({"pack", -1, 0, 0}); }
    void PackingProgress(int, int) override { ++packPosts; }

    std::vector<Event> events;
    std::map<int, int> progress;
    std::map<int, std::pair<int, int>> last;
    int packPosts = 0;
};

// Waits up to 500 times 20 ms, about 10 seconds. The condition is asked once more for the result,
// so it must be harmless to call again after it has come true.
bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 500 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// Fixture for a whole run: the caches are loaded, and a staging folder, cancel flags and a
// recording sink are ready for the BackupRun that each test builds with its own mask.
class BackupRunTest : public BackupPhoneTest {
  protected:
    BackupRunTest() : BackupPhoneTest("127.0.64.11") {}

    void SetUp() override {
        BackupPhoneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        LoadCaches();
        staging_ = vexa::platform::PrivateWorkFolder("backup-test", folders_.root());
        ASSERT_TRUE(staging_);
    }
    // SetUp does not make the out folder; it is left to Pack to create it.
    std::wstring Target(const char* name) const {
        return vexa::text::Utf8ToWide(folders_.root() + "/out/" + name);
    }
    std::vector<int> EndStates(const RecordingSink& sink) const {
        std::vector<int> states;
        for (const Event& event : sink.events) {
            if (event.what == "end") {
                // Kind and state are packed into one number so that a whole run compares as a
                // list: kind 7 with state 4 gives 74. The states in the expectations are 2 for
                // done, 3 for failed and 4 for cancelled.
                states.push_back(event.kind * 10 + event.a);
            }
        }
        return states;
    }

    std::optional<vexa::platform::WorkFolder> staging_;
    // Passed to the run when it is built, yet a flag set afterwards still counts, as the test of
    // skipped kinds shows.
    BackupCancelFlags cancel_;
    RecordingSink sink_;
};

TEST_F(BackupRunTest, AllKindsInDisplayOrderMakeAPackageThatDecodesToThePhonesRecords) {
    BackupRun run(session_, kAllBackupKinds, staging_->path(), cancel_, sink_);
    run.WriteAll();
    // The run goes in display order, where apps (3) come before the call log (2). The kind list in
    // the package header is in number order instead, as StoreKindList builds it.
    EXPECT_EQ(EndStates(sink_),
              (std::vector<int>{0 * 10 + 2, 1 * 10 + 2, 3 * 10 + 2, 2 * 10 + 2, 4 * 10 + 2,
                                5 * 10 + 2, 6 * 10 + 2, 7 * 10 + 2, 8 * 10 + 2}));
    for (int kind = 0; kind < kBackupKindCount; ++kind) {
        // One post per item, ending at the kind's count.
        EXPECT_EQ(sink_.progress[kind], run.Count(kind)) << kind;
        // A kind without items posts no progress, so there is no last pair to compare.
        if (run.Count(kind) > 0) {
            EXPECT_EQ(sink_.last[kind], std::make_pair(run.Count(kind), run.Count(kind)));
        }
    }
    // Missing folders of the target are made.
    ASSERT_TRUE(run.Pack(Target("deep/phone(2012-0303-1405).bkg")));
    EXPECT_GT(sink_.packPosts, 0);
    // This compares against the store as it is now, which works because nothing has changed on the
    // phone since SetUp loaded the caches.
    ExpectPackageMatchesStore(folders_.root() + "/out/deep/phone(2012-0303-1405).bkg");
}

TEST_F(BackupRunTest, ACancelledKindStopsAloneAndTheOthersGoOn) {
    // Set before the run starts, so the alarms are cancelled from the beginning, between two kinds
    // that must still be done.
    cancel_.Set(BACKUP_KIND_ALARMS);
    BackupRun run(session_, KindBit(0) | KindBit(7) | KindBit(8), staging_->path(), cancel_, sink_);
    run.WriteAll();
    EXPECT_EQ(EndStates(sink_), (std::vector<int>{0 * 10 + 2, 7 * 10 + 4, 8 * 10 + 2}));
    // AllSet asks whether every kind of the mask is cancelled. Only 7 is, so 0 and 7 together give
    // false and 7 alone gives true. A mask of no kinds gives false too.
    EXPECT_FALSE(cancel_.AllSet(KindBit(0) | KindBit(7)));
    EXPECT_TRUE(cancel_.AllSet(KindBit(7)));
    EXPECT_FALSE(cancel_.AllSet(0));
    ASSERT_TRUE(run.Pack(Target("a.bkg")));
    const auto report = vexa::test::CheckPackageFile(folders_.root() + "/out/a.bkg");
    ASSERT_EQ(report.headerTexts.size(), 2u);
    // A cancelled kind is left out of the list and not given as zero. The search cannot hit a
    // count by mistake, since a count is followed by a comma or the end and never by an equals
    // sign.
    EXPECT_EQ(report.headerTexts[0].find("7="), std::string::npos) << report.headerTexts[0];
    ASSERT_EQ(report.members.size(), 2u);
    EXPECT_EQ(report.members[0].name, "contact.vcf");
    EXPECT_EQ(report.members[1].name, "Mms.bac");
}

TEST_F(BackupRunTest, AnAppWhosePackageNameIsNoPackageNameFailsTheKindAndTheOthersAreKept) {
    vexa::TAppakgSystem* apps = session_->GetAppakgSystem();
    int users = 0;
    std::wstring renamed;
    for (int i = 0; i < apps->GetCount(); ++i) {
        vexa::Appakg* app = apps->GetAt(i);
        // The counter is raised only for user apps, because the type is tested first. So the first
        // user app alone is renamed, and users ends up as the number of all user apps.
        if (app->GetType() == vexa::Appakg::kUser && users++ == 0) {
            renamed = app->GetPackage();
            // Used as a file name, this would lead out of the staging folder. Only the session's
            // cached entry changes; the phone keeps the real name, which is saved above for the
            // check of the staging folder.
            app->SetPackage(L"../../escaped");
        }
    }
    // At least one app with a proper name must remain, or the test could not show that the others
    // are kept.
    ASSERT_GE(users, 2);
    BackupRun run(session_, KindBit(BACKUP_KIND_APPS), staging_->path(), cancel_, sink_);
    // One bad item is enough to make the state of the kind failed, even though the other apps are
    // written.
    EXPECT_EQ(run.WriteKind(BACKUP_KIND_APPS), kItemFailed);
    // The refused app is posted as well, so progress still reaches the full number.
    EXPECT_EQ(sink_.progress[BACKUP_KIND_APPS], users);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folders_.root()) / "escaped.apk"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(staging_->path()) /
                                         (vexa::text::WideToUtf8(renamed) + ".apk")));
    ASSERT_TRUE(run.Pack(Target("apps.bkg")));
    const auto report = vexa::test::CheckPackageFile(folders_.root() + "/out/apps.bkg");
    // Pack takes what was written, whatever the state of the kind. With 5 user apps there are 4
    // members and the header says 3=4, which is the number written and not the number found.
    EXPECT_EQ(report.members.size(), static_cast<std::size_t>(users - 1));
    EXPECT_EQ(report.headerTexts.at(0), "3=" + std::to_string(users - 1));
}

TEST_F(BackupRunTest, KindsOutsideTheMaskAreSkippedAndNothingToPackFails) {
    BackupRun run(session_, KindBit(BACKUP_KIND_SMS), staging_->path(), cancel_, sink_);
    EXPECT_EQ(run.WriteKind(BACKUP_KIND_CONTACTS), kItemSkipped);
    cancel_.Set(BACKUP_KIND_SMS);
    EXPECT_EQ(run.WriteKind(BACKUP_KIND_SMS), kItemCancelled);
    // Called directly, WriteKind posts no event for a skipped or a cancelled kind. In a WriteAll
    // run the cancelled kind does get its end event, as the test of a cancelled kind shows.
    EXPECT_TRUE(sink_.events.empty());
    // An earlier package of that name stays as it was.
    folders_.WriteFile("out/kept.bkg", "earlier");
    // With nothing written there is nothing to pack, and Pack fails without touching the target.
    EXPECT_FALSE(run.Pack(Target("kept.bkg")));
    EXPECT_EQ(ReadBytes(folders_.root() + "/out/kept.bkg"), "earlier");
}

TEST_F(BackupRunTest, AContactWhoseDetailsDoNotLoadFailsContactsAndThePackageGoesWithoutThem) {
    {
        // The list still names the contact; the phone no longer has it.
        auto lock = phone_.Store().Lock();
        auto& contacts = phone_.Store().Section<vexa::phonesim::ContactsSection>();
        ASSERT_FALSE(contacts.Contacts().empty());
        // Removes the contact with the highest key from the store only; the list loaded in SetUp
        // still has it. The inner block ends the lock before the run asks the phone for details.
        contacts.DeleteContact(contacts.Contacts().rbegin()->first);
    }
    BackupRun run(session_, KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_BOOKMARKS),
                  staging_->path(), cancel_, sink_);
    run.WriteAll();
    // All contacts share one file, so one that cannot be read costs the whole kind. That differs
    // from apps, where each item is a file of its own and the rest can be kept.
    EXPECT_EQ(EndStates(sink_), (std::vector<int>{0 * 10 + 3, 4 * 10 + 2}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(staging_->path()) / "contact.vcf"));
    ASSERT_TRUE(run.Pack(Target("b.bkg")));
    const auto report = vexa::test::CheckPackageFile(folders_.root() + "/out/b.bkg");
    ASSERT_EQ(report.members.size(), 1u);
    EXPECT_EQ(report.members[0].name, "WebMark.bac");
    // Searching backwards from position 0 matches only at the start of the text. The list must
    // begin with bookmarks, so the lower kind 0 is not in it.
    EXPECT_EQ(report.headerTexts.at(0).rfind("4=", 0), 0u) << report.headerTexts.at(0);
}

TEST_F(BackupRunTest, ALostSessionFailsEveryKindLeft) {
    phone_.Stop();
    // The session notices the lost phone a little later, so the test waits for that before it
    // builds the run.
    ASSERT_TRUE(WaitUntil([&] { return !session_->IsConnected(); }));
    BackupRun run(session_, KindBit(BACKUP_KIND_SMS) | KindBit(BACKUP_KIND_MMS), staging_->path(),
                  cancel_, sink_);
    run.WriteAll();
    // The run does not stop at the first failure: each kind of the mask gets its own end with
    // state 3, although the caches are still filled.
    EXPECT_EQ(EndStates(sink_), (std::vector<int>{1 * 10 + 3, 8 * 10 + 3}));
    EXPECT_FALSE(run.Pack(Target("lost.bkg")));
    EXPECT_FALSE(std::filesystem::exists(folders_.root() + "/out/lost.bkg"));
}

// The sample phone in a phonesim process of the test's own, reached over Wi-Fi, so that it can
// stop answering for a while (SIGSTOP) and go on (SIGCONT) as a phone that hangs does.
class StoppablePhoneBackupTest : public vexa::test::TempFoldersTest {
  protected:
    static constexpr const char* kAddress = "127.0.64.17";

    void SetUp() override {
        const char* bin = std::getenv("VEXA_BIN_DIR");
        ASSERT_NE(bin, nullptr) << "run under CTest, which names the program folder";
        // Both ports are used twice, on the simulator's command line and in Korlib.ini, and the
        // two places must agree for the session to find the phone.
        const int port = vexa::test::FreeTcpPort(kAddress);
        const int discovery = vexa::test::FreeTcpPort(kAddress);  // the address is ours alone
        ASSERT_GT(port, 0);
        ASSERT_GT(discovery, 0);
        const std::string files = folders_.root() + "/phone";
        std::filesystem::create_directories(files);
        vexa::platform::ProcessOptions options;
        options.output = vexa::platform::ProcessOptions::Output::Discard;
        ASSERT_TRUE(phone_.Start(
            vexa::test::EndingWithThisProgram({std::string(bin) + "/phonesim", "--address",
                                               kAddress, "--port", std::to_string(port),
                                               "--discovery-port", std::to_string(discovery),
                                               "--files", files, "--sample-phone"}),
            options))
            << phone_.StartError();
        // Written before korInitialize is called. The bridge entry names a program in a folder
        // that does not exist, which leaves Wi-Fi as the way to the phone.
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                               std::to_string(port) + "\n[discovery]\nAddress=" + kAddress +
                               "\nPort=" + std::to_string(discovery) + "\n");
        vexa::IConnectionManager* bridge = korInitialize();
        ASSERT_NE(bridge, nullptr);
        // The phone answers once its program is up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Tries again every 50 ms until a session opens or the deadline passes. The steady clock
        // keeps a change of the system time from altering the wait. The error value is not looked
        // at; a null session is reason enough to try again.
        while (session_ == nullptr && std::chrono::steady_clock::now() < deadline) {
            int error = -1;
            session_ = bridge->OpenWifiSession(L"1234", &error);
            if (session_ == nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        ASSERT_NE(session_, nullptr);
        ASSERT_EQ(session_->GetMediaMsgSystem()->ListAll(), 0);
        // The phone is stopped after the first message, so there must be more whose bodies still
        // have to be fetched.
        ASSERT_GT(session_->GetMediaMsgSystem()->GetCount(), 2);
        staging_ = vexa::platform::PrivateWorkFolder("backup-test", folders_.root());
        ASSERT_TRUE(staging_);
    }
    void TearDown() override {
        korCleanup();
        // A stopped process does not act on SIGTERM until it is continued, so SIGCONT has to come
        // first or Wait could block. The order also covers a test that ended early, since gtest
        // runs TearDown even when SetUp failed.
        phone_.Signal(SIGCONT);
        phone_.Signal(SIGTERM);
        phone_.Wait();
    }

    vexa::platform::Process phone_;
    // Opened through the connection manager and not deleted here; korCleanup is called before the
    // phone's process is ended.
    vexa::TSession* session_ = nullptr;
    std::optional<vexa::platform::WorkFolder> staging_;
    BackupCancelFlags cancel_;
};

// Stops the phone after the first MMS is written, for longer than a request waits, and lets it
// go on after that.
struct StopAfterFirstMms : RecordingSink {
    explicit StopAfterFirstMms(vexa::platform::Process& phone) : phone(phone) {}
    ~StopAfterFirstMms() override {
        // Destroying a thread that is still joinable ends the program, so the destructor waits for
        // it. It also keeps the phone reference valid, because the sink goes out of scope in the
        // test body, before TearDown.
        if (resume.joinable()) {
            resume.join();
        }
    }
    void KindProgress(int kind, int done, int total) override {
        RecordingSink::KindProgress(kind, done, total);
        // The first message is posted once, so at most one thread is started; assigning to a
        // thread that is still running would end the program. If the signal cannot be sent there
        // is no thread, and the test notices that with its joinable check.
        if (kind == BACKUP_KIND_MMS && done == 1 && phone.Signal(SIGSTOP)) {
            resume = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::seconds(25));
                phone.Signal(SIGCONT);
            });
        }
    }
    vexa::platform::Process& phone;
    std::thread resume;
};

TEST_F(StoppablePhoneBackupTest, AnMmsWhoseBodyThePhoneNeverSentFailsTheKind) {
    // Declared before the run, so the run is destroyed first and the sink stays valid for as long
    // as the run exists.
    StopAfterFirstMms sink(phone_);
    BackupRun run(session_, KindBit(BACKUP_KIND_MMS), staging_->path(), cancel_, sink);
    run.WriteAll();
    ASSERT_TRUE(sink.resume.joinable()) << "the phone was never stopped";
    // The end event carries the full count of messages, not the number that was written.
    EXPECT_EQ(sink.events.back(),
              (Event{"end", BACKUP_KIND_MMS, kItemFailed, run.Count(BACKUP_KIND_MMS)}));
    // The posts stop short of the count: the kind ends at the message that could not be fetched,
    // while the app kind posts a refused item and goes on.
    EXPECT_LT(sink.last[BACKUP_KIND_MMS].first, run.Count(BACKUP_KIND_MMS));
    // The messages that did arrive are not left behind as a partial member, so Pack below has
    // nothing to take.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(staging_->path()) / "Mms.bac"));
    EXPECT_FALSE(run.Pack(vexa::text::Utf8ToWide(folders_.root() + "/out/mms.bkg")));
}

TEST(BackupKind, PackageNamesFollowTheAndroidGrammar) {
    // A name needs at least two parts joined by dots. Each part starts with an ASCII letter and
    // goes on with letters, digits or underscores. So com.1app fails on the digit that starts its
    // second part, _com.app on its first character, and single for want of a dot.
    const struct {
        const wchar_t* name;
        bool ok;
    } cases[] = {
        {L"com.example.app", true}, {L"a.b", true},       {L"A_1.b_2.C3", true},
        {L"single", false},         {L"", false},         {L"com..app", false},
        {L".com.app", false},       {L"com.app.", false}, {L"com.1app", false},
        {L"com/../app", false},     {L"../../x", false},  {L"com.app-x", false},
        {L"com.应用.app", false},   {L"_com.app", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAndroidPackageName(c.name), c.ok) << vexa::text::WideToUtf8(c.name);
    }
}

TEST(BackupKind, RowTextsAndMembersFollowTheKindTable) {
    EXPECT_EQ(BackupRowTextId(BACKUP_KIND_CONTACTS, kItemRunning), 940u);
    EXPECT_EQ(BackupRowTextId(BACKUP_KIND_CALL_LOG, kItemCancelled), 949u);
    EXPECT_EQ(BackupRowTextId(BACKUP_KIND_ALARMS, kItemDone), 971u);
    // The text ids for MMS lie apart from those of the other kinds, so an id cannot be worked out
    // by stepping on from the kind before.
    EXPECT_EQ(BackupRowTextId(BACKUP_KIND_MMS, kItemFailed), 1115u);
    // A skipped kind has no row text, which is given as id 0.
    EXPECT_EQ(BackupRowTextId(BACKUP_KIND_MMS, kItemSkipped), 0u);
    // Apps have no single member name, since each app is packed as a file of its own.
    EXPECT_EQ(KindMemberName(BACKUP_KIND_APPS), L"");
    EXPECT_EQ(KindMemberName(BACKUP_KIND_SETTINGS), L"SysSetting.bac");
}

}  // namespace
}  // namespace backup_test
