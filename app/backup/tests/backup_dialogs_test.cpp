// The backup's choice and progress dialogs on real windows (offscreen) over the sample phone
// through a real Wi-Fi session.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/backup/backup_kind.h"
#include "app/backup/new_backup_dialog.h"
#include "app/backup/sel_backup_content_dlg.h"
#include "app/backup/tests/backup_phone.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "common/device_info_system.h"
#include "phonesim/modules/clock_section.h"
#include "platform/base/process.h"
#include "platform/base/text_convert.h"

namespace backup_test {
namespace {

using namespace vexa::backup;
using vexa::app::test::ClickNode;
using vexa::app::test::IsEnabled;
using vexa::app::test::IsShown;
using vexa::app::test::NodeOf;
using vexa::app::test::TextOf;
using vexa::app::test::WaitFor;
using vexa::app::test::WhenBoxOpens;
using vexa::app::test::WhenOpen;
using vexa::text::Utf8ToWide;

// The rows of the choice dialog in their order, by kind.
constexpr int kRowOfKind[kBackupKindCount] = {0, 1, 3, 2, 4, 5, 6, 7, 8};

// Adds to the base's phone session what a dialog needs to open: the ini naming the backup folder,
// the loaded skin and the guard state. The tests share one pattern: callbacks for the dialog or
// its message box are registered first, DoModal then blocks while they run, and results are
// checked after it returns.
class BackupDialogsTest : public BackupPhoneTest {
  protected:
    BackupDialogsTest() : BackupPhoneTest("127.0.64.12") {}

    void SetUp() override {
        BackupPhoneTest::SetUp();
        // A fatal assertion in the base's SetUp leaves only that function, so it has to be asked
        // for here; going on would use a session that may not have been set up.
        if (HasFatalFailure()) {
            return;
        }
        // The closing slash matters: the tests append bare file names to this, and the default
        // path is compared with it as a prefix.
        backups_ = folders_.root() + "/备份/";
        folders_.WriteFile("program/Mobivane.ini", "[backup]\nBackupPath=" + backups_ + "\n");
        ASSERT_TRUE(vexa::app::LoadAppSkin(vexa::app::test::ProductSkinPath()));
        guard_ = std::make_unique<DeviceGuardState>();
    }
    void TearDown() override {
        // Dropped while the base's session still stands, the reverse of the order in SetUp. After
        // a SetUp that stopped early the pointer is null and reset does nothing.
        guard_.reset();
        BackupPhoneTest::TearDown();
    }

    // One loader per list read from the phone, given by position, so their order must follow the
    // fields of KindLoaders. Each lambda copies the raw session pointer and can be called only
    // while that session lives.
    CSelBackUpContentDlg::KindLoaders Loaders() {
        vexa::TSession* session = session_;
        return {[session] { return session->GetContactSystem()->LoadSimpleAll(); },
                [session] { return session->GetShortMsgSystem()->ListAll(); },
                [session] { return session->GetCallRecordSystem()->ListAll(); },
                [session] { return session->GetAppakgSystem()->ListPackages(); },
                [session] { return session->GetMediaMsgSystem()->ListAll(); }};
    }
    // Node names count rows, not kinds, and two kinds swap places: kind 2 is found at item_check3
    // and kind 3 at item_check2.
    static std::wstring Box(int kind) { return L"item_check" + std::to_wstring(kRowOfKind[kind]); }
    static std::wstring Count(int kind) {
        return L"item_count" + std::to_wstring(kRowOfKind[kind]);
    }
    // The start button becoming enabled is taken as the sign that counting is over, so the tests
    // wait for this before they read counts or boxes.
    static bool CountsDone(CWnd& dialog) { return IsEnabled(dialog, L"start_backup_button"); }

    std::string backups_;
    std::unique_ptr<DeviceGuardState> guard_;
};

TEST_F(BackupDialogsTest, TheChoiceCountsEveryKindAndHandsOverTheCheckedKindsAndTheFile) {
    {
        // Clearing the alarms gives the test one empty kind. The lock must end with this block,
        // because the phone needs its store to answer the loaders later on.
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<vexa::phonesim::ClockSection>().alarms.clear();
    }
    // Takes the values out of a "key=value,key=value" list: from "a=12,b=5" come "12" and "5".
    // They are looked up by kind below, so the list has to be in kind order.
    const std::vector<std::string> counts = [&] {
        std::vector<std::string> values;
        std::string list = StoreKindList();
        for (std::size_t at = 0; at < list.size();) {
            const std::size_t equals = list.find('=', at);
            // For the last item find returns npos, and min turns that into the list's length, so
            // the next start lies past the end and the loop stops. Without it, npos + 1 would wrap
            // to 0 and the loop would begin again for ever.
            const std::size_t comma = std::min(list.find(',', at), list.size());
            values.push_back(list.substr(equals + 1, comma - equals - 1));
            at = comma + 1;
        }
        return values;
    }();
    CSelBackUpContentDlg dialog(Loaders());
    std::vector<std::wstring> boxes;
    WhenOpen<CSelBackUpContentDlg>([&](CSelBackUpContentDlg& open) {
        ASSERT_TRUE(WaitFor([&] { return CountsDone(open); }, 10000));
        for (int kind = 0; kind < kBackupKindCount; ++kind) {
            EXPECT_EQ(vexa::text::WideToUtf8(TextOf(open, Count(kind).c_str())), counts[kind])
                << kind;
            EXPECT_EQ(TextOf(open, Box(kind).c_str()), LoadResString(KindLabelId(kind)));
        }
        // Checked by default: contacts, messages, apps, call log, bookmarks; an empty kind
        // cannot be chosen.
        for (int kind = 0; kind < kBackupKindCount; ++kind) {
            EXPECT_EQ(NodeOf(open, Box(kind).c_str())->GetCheck(), kind <= 4 ? 1 : 0) << kind;
        }
        EXPECT_FALSE(IsEnabled(open, Box(BACKUP_KIND_ALARMS).c_str()));
        EXPECT_TRUE(IsEnabled(open, Box(BACKUP_KIND_CALENDAR).c_str()));
        vexa::app::test::SaveWindow(open, "backup_choice");

        // Nothing chosen: the dialog says so and stays open.
        NodeOf(open, L"type_checkbox")->SetCheck(1);
        // The click toggles the box: set to checked just before, it ends unchecked and takes the
        // check from every row with it.
        ClickNode(open, NodeOf(open, L"type_checkbox"));
        for (int kind = 0; kind < kBackupKindCount; ++kind) {
            EXPECT_EQ(NodeOf(open, Box(kind).c_str())->GetCheck(), 0) << kind;
        }
        // Registered before the click that brings the box up. It closes the box itself, since
        // nobody is there to answer it.
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            boxes.push_back(box.m_strText);
            box.EndDialog(IDOK);
        });
        ClickNode(open, NodeOf(open, L"start_backup_button"));
        ASSERT_TRUE(WaitFor([&] { return !boxes.empty(); }));
        EXPECT_FALSE(open.HasEnded());

        // A package file of another extension changes nothing; ".BKG" is taken.
        open.m_chooseFile = [&](CWnd*, const std::wstring& proposed, std::wstring& chosen) {
            // The chooser is offered the path currently in force, which at this point is still the
            // default one.
            EXPECT_EQ(proposed, open.GetBackupFilePath());
            chosen = Utf8ToWide(folders_.root() + "/other/phone.txt");
            return true;
        };
        const std::wstring before = open.GetBackupFilePath();
        ClickNode(open, NodeOf(open, L"change_path_button"));
        EXPECT_EQ(open.GetBackupFilePath(), before);
        open.m_chooseFile = [&](CWnd*, const std::wstring&, std::wstring& chosen) {
            // Neither the file nor its folder exists yet; choosing the path is enough, and the
            // folder is looked for only after the dialog has ended.
            chosen = Utf8ToWide(folders_.root() + "/new folder/Mine.BKG");
            return true;
        };
        ClickNode(open, NodeOf(open, L"change_path_button"));
        EXPECT_EQ(open.GetBackupFilePath(), Utf8ToWide(folders_.root() + "/new folder/Mine.BKG"));

        // All rows were cleared above, so these clicks check exactly messages and calendar. The
        // click on the disabled alarms box must have no effect, which the kind mask shows after
        // the dialog.
        ClickNode(open, NodeOf(open, Box(BACKUP_KIND_SMS).c_str()));
        ClickNode(open, NodeOf(open, Box(BACKUP_KIND_CALENDAR).c_str()));
        ClickNode(open, NodeOf(open, Box(BACKUP_KIND_ALARMS).c_str()));
        ClickNode(open, NodeOf(open, L"start_backup_button"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes, std::vector<std::wstring>{LoadResString(904)});
    EXPECT_EQ(dialog.GetKindMask(), KindBit(BACKUP_KIND_SMS) | KindBit(BACKUP_KIND_CALENDAR));
    // The target folder is made when the backup starts.
    EXPECT_TRUE(std::filesystem::is_directory(folders_.root() + "/new folder"));
}

TEST_F(BackupDialogsTest, AKindThatDoesNotLoadShowsItAndTheDefaultNameCarriesTheDeviceType) {
    CSelBackUpContentDlg::KindLoaders loaders = Loaders();
    // A nonzero result stands for a failed load. Contacts are otherwise checked by default, so the
    // unchecked box below comes from this failure.
    loaders.contacts = [] { return 1; };
    CSelBackUpContentDlg dialog(loaders);
    WhenOpen<CSelBackUpContentDlg>([&](CSelBackUpContentDlg& open) {
        ASSERT_TRUE(WaitFor([&] { return CountsDone(open); }, 10000));
        EXPECT_EQ(TextOf(open, Count(BACKUP_KIND_CONTACTS).c_str()), LoadResString(979));
        EXPECT_FALSE(IsEnabled(open, Box(BACKUP_KIND_CONTACTS).c_str()));
        EXPECT_EQ(NodeOf(open, Box(BACKUP_KIND_CONTACTS).c_str())->GetCheck(), 0);
        open.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const std::wstring path = dialog.GetBackupFilePath();
    const std::wstring type = session_->GetDeviceInfoSystem()->GetDeviceType();
    // rfind with position 0 looks only at the start of the path, which makes this a "starts with"
    // check. Together with the ending checked below it leaves only the date open, which depends on
    // the clock.
    EXPECT_EQ(path.rfind(Utf8ToWide(backups_) + type + L"(", 0), 0u)
        << vexa::text::WideToUtf8(path);
    EXPECT_EQ(path.substr(path.size() - 5), L").bkg");
}

TEST(BackupChoiceName, TheDateFollowsTheDeviceTypeOrStartsTheName) {
    // Month, day and minute have one digit here, so the expected names also show the zero padding:
    // 3 and 3 become "0303", 14 and 5 become "1405". Seconds are not part of the name.
    SYSTEMTIME at{};
    at.wYear = 2012;
    at.wMonth = 3;
    at.wDay = 3;
    at.wHour = 14;
    at.wMinute = 5;
    EXPECT_EQ(CSelBackUpContentDlg::DefaultPackageName(L"V9", at), L"V9(2012-0303-1405).bkg");
    EXPECT_EQ(CSelBackUpContentDlg::DefaultPackageName(L"", at), L"(2012-0303-1405).bkg");
}

TEST_F(BackupDialogsTest, TheProgressDialogBacksUpEveryKindAndShowsTheRowsDone) {
    LoadCaches();
    const std::string package = backups_ + "all.bkg";
    CNewBackUpDialog dialog(kAllBackupKinds, Utf8ToWide(package));
    // The staging folder's path is known only during the run, so the hook keeps it for the check
    // after the dialog has closed.
    std::string staging;
    dialog.m_onStaging = [&](const std::string& folder) { staging = folder; };
    std::vector<std::wstring> opened;
    // Stands in for opening the folder on the desktop and records what would have been opened.
    dialog.m_openFolder = [&](const std::wstring& folder) {
        opened.push_back(folder);
        return true;
    };
    WhenOpen<CNewBackUpDialog>([&](CNewBackUpDialog& open) {
        EXPECT_FALSE(IsEnabled(open, L"close_button"));
        ASSERT_TRUE(WaitFor([&] { return IsShown(open, L"finish_button"); }, 20000));
        EXPECT_EQ(TextOf(open, L"static_doing_backup"), LoadResString(776));
        EXPECT_TRUE(IsShown(open, L"open_back_up_path"));
        EXPECT_FALSE(IsShown(open, L"cancel_all_button"));
        EXPECT_TRUE(IsEnabled(open, L"close_button"));
        for (int row = 0; row < kBackupKindCount; ++row) {
            // Rows follow kBackupKindOrder, so the row number has to be turned into a kind before
            // its text is looked up.
            const int kind = kBackupKindOrder[row];
            EXPECT_EQ(TextOf(open, (L"item_label" + std::to_wstring(row)).c_str()),
                      LoadResString(BackupRowTextId(kind, kItemDone)));
            EXPECT_FALSE(IsShown(open, (L"item_cancel" + std::to_wstring(row)).c_str()));
        }
        EXPECT_EQ(TextOf(open, L"progress_rate"), L"100%");
        vexa::app::test::SaveWindow(open, "backup_progress");
        // This click also ends the dialog: the finish button is not pressed, yet DoModal returns
        // IDOK.
        ClickNode(open, NodeOf(open, L"open_back_up_path"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The folder opened is the package's parent, without the closing slash that backups_ carries.
    EXPECT_EQ(opened, std::vector<std::wstring>{Utf8ToWide(folders_.root() + "/备份")});
    // Needed before the next check, which would pass for an empty path even if the hook had never
    // been called.
    ASSERT_FALSE(staging.empty());
    EXPECT_FALSE(std::filesystem::exists(staging)) << "the staging folder goes with the run";
    ExpectPackageMatchesStore(package);
}

// While the test holds the phone's store, the contacts writer waits for its first contact's
// details: the rows are cancelled while it runs.
TEST_F(BackupDialogsTest, TwoRowsMakeTheDialog80PixelsTallerAndCancellingEveryRowWritesNothing) {
    LoadCaches();
    const std::string package = backups_ + "none.bkg";
    CNewBackUpDialog dialog(KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_MMS),
                            Utf8ToWide(package));
    // The lock sits in a unique_ptr so that the callback can let go of it at a chosen moment with
    // reset. Until then the contacts row cannot finish, which keeps the dialog running for the
    // checks.
    auto phoneHeld = std::make_unique<std::unique_lock<std::mutex>>(phone_.Store().Lock());
    WhenOpen<CNewBackUpDialog>([&](CNewBackUpDialog& open) {
        EXPECT_EQ(TextOf(open, L"item_label0"), LoadResString(267));
        EXPECT_EQ(TextOf(open, L"item_label1"), LoadResString(888));
        EXPECT_EQ(NodeOf(open, L"item_label2"), nullptr);
        RECT rect{};
        open.GetWindowRect(&rect);
        // The dialog is 170 pixels high without rows, and the two rows add 80, which makes 250.
        EXPECT_EQ(rect.bottom - rect.top, 170 + 80);
        ClickNode(open, NodeOf(open, L"cancel_all_button"));
        EXPECT_FALSE(IsEnabled(open, L"cancel_all_button"));
        EXPECT_FALSE(IsShown(open, L"item_cancel0"));
        // The checks above saw the dialog react while the writer was still blocked. Only now can
        // the writer go on, notice the cancel and let the dialog end.
        phoneHeld.reset();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(std::filesystem::exists(package));
}

TEST_F(BackupDialogsTest, ARowCancelledAloneEndsCancelledWhileTheOthersAreWritten) {
    LoadCaches();
    const std::string package = backups_ + "some.bkg";
    CNewBackUpDialog dialog(KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_ALARMS),
                            Utf8ToWide(package));
    int alarms = 0;
    {
        // Read in a block of its own because the same mutex is locked again right below; locking
        // it twice from one thread would hang or worse.
        auto lock = phone_.Store().Lock();
        alarms =
            static_cast<int>(phone_.Store().Section<vexa::phonesim::ClockSection>().alarms.size());
    }
    auto phoneHeld = std::make_unique<std::unique_lock<std::mutex>>(phone_.Store().Lock());
    WhenOpen<CNewBackUpDialog>([&](CNewBackUpDialog& open) {
        // Row 1 is the alarms. Contacts in row 0 are held up by the lock, so this cancel arrives
        // before any alarm has been written, hence the count of 0 below.
        ClickNode(open, NodeOf(open, L"item_cancel1"));
        EXPECT_EQ(TextOf(open, L"item_cancel1"), LoadResString(662));
        vexa::app::test::SaveWindow(open, "backup_progress_running");
        phoneHeld.reset();
        ASSERT_TRUE(WaitFor([&] { return IsShown(open, L"finish_button"); }, 20000));
        EXPECT_EQ(TextOf(open, L"item_label0"), LoadResString(943));
        EXPECT_EQ(TextOf(open, L"item_label1"), LoadResString(969));
        EXPECT_EQ(TextOf(open, L"item_count1"), L"0/" + std::to_wstring(alarms));
        ClickNode(open, NodeOf(open, L"finish_button"));
    });
    // One cancelled row does not cancel the run: the result is still IDOK, and the package holds
    // the contacts alone, with no member for the alarms.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const auto report = vexa::test::CheckPackageFile(package);
    ASSERT_EQ(report.members.size(), 1u);
    EXPECT_EQ(report.members[0].name, "contact.vcf");
}

TEST_F(BackupDialogsTest, ALostPhoneClosesTheProgressDialogCancelledWithoutAPackage) {
    LoadCaches();
    phone_.Stop();
    // Waits until the session itself has noticed the loss, so that the dialog starts without a
    // connection.
    ASSERT_TRUE(WaitFor([&] { return !session_->IsConnected(); }, 10000));
    const std::string package = backups_ + "lost.bkg";
    CNewBackUpDialog dialog(kAllBackupKinds, Utf8ToWide(package));
    // No callback is registered, so the dialog has to end by itself for DoModal to return.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(std::filesystem::exists(package));
}

// A package that cannot be written is no backup: the dialog says so and ends failed.
TEST_F(BackupDialogsTest, APackageOrStagingFolderThatCannotBeMadeEndsTheDialogFailed) {
    LoadCaches();
    // A regular file where the package's parent folder should be makes creating the package fail
    // whatever rights the test runs with.
    folders_.WriteFile("备份/plain", "a file where the folder should be");
    const std::string package = backups_ + "plain/none.bkg";
    CNewBackUpDialog dialog(KindBit(BACKUP_KIND_ALARMS), Utf8ToWide(package));
    std::vector<std::wstring> boxes;
    std::wstring row;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxes.push_back(box.m_strText);
        // Read while the message box is up, when the dialog behind it still has its rows.
        row = TextOf(dialog, L"item_label0");
        box.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), CKindProgressDialog::kFailedResult);
    EXPECT_EQ(boxes, std::vector<std::wstring>{LoadResString(903)});
    EXPECT_EQ(row, LoadResString(971)) << "the kind itself was done";
    EXPECT_TRUE(std::filesystem::is_regular_file(backups_ + "plain"));

    // No staging folder to be had: the same message and end, before any kind runs.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string savedCache = cache ? cache : "";
    ::setenv("XDG_CACHE_HOME", folders_.WriteFile("cache-file", "").c_str(), 1);
    CNewBackUpDialog unstaged(KindBit(BACKUP_KIND_ALARMS), Utf8ToWide(backups_ + "x.bkg"));
    boxes.clear();
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxes.push_back(box.m_strText);
        box.EndDialog(IDOK);
    });
    const INT_PTR result = unstaged.DoModal();
    // Put back before the checks, since the variable belongs to the whole process and later tests
    // would see it. One that was unset is removed again, as an empty value is not the same as
    // none.
    cache ? ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(result, CKindProgressDialog::kFailedResult);
    EXPECT_EQ(boxes, std::vector<std::wstring>{LoadResString(903)});
    EXPECT_FALSE(std::filesystem::exists(backups_ + "x.bkg"));
}

// A full disk while the package is written: in a child process of this test program whose
// files may not grow past the largest member (RLIMIT_FSIZE), the members are written, the
// package is not, and the dialog ends failed with its message.
TEST_F(BackupDialogsTest, AFullDiskEndsTheDialogFailedWithTheMessage) {
    constexpr const char* kInChild = "VEXA_BACKUP_FULL_DISK_CHILD";
    // The test runs in two roles: without the variable it starts this program again for this one
    // test and judges the outcome, with it it does the real work. The variable also keeps the
    // child from starting a child of its own.
    if (std::getenv(kInChild) == nullptr) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        vexa::platform::Process child;
        vexa::platform::ProcessOptions options;
        options.environment = {{kInChild, "1"}};
        options.output = vexa::platform::ProcessOptions::Output::Capture;
        ASSERT_TRUE(child.Start(
            {std::filesystem::read_symlink("/proc/self/exe").string(),
             std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
            options))
            << child.StartError();
        ASSERT_TRUE(child.Wait(180000)) << "the child did not end";
        EXPECT_EQ(child.ExitCode(), 0) << child.Output() << child.ErrorOutput();
        // A filter that matches no test can also end with exit code 0, so the output has to show
        // that one test really ran and passed.
        EXPECT_NE(child.Output().find("[  PASSED  ] 1 test"), std::string::npos) << child.Output();
        return;
    }
    LoadCaches();
    // With one app the package might fit under the limit as well. With two of, say, 40000 and
    // 30000 bytes the limit is 41024: each copy fits, a package holding both does not.
    ASSERT_GE(apkBytes_.size(), 2u);
    std::size_t largest = 0;
    for (const auto& [name, bytes] : apkBytes_) {
        largest = std::max(largest, bytes.size());
    }
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending us
    // The hard limit is lowered too, and an ordinary process cannot raise it again. It covers
    // every file this process writes, which is why the work is done in a child.
    const rlimit limit{largest + 1024, largest + 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const std::string package = backups_ + "full.bkg";
    CNewBackUpDialog dialog(KindBit(BACKUP_KIND_APPS), Utf8ToWide(package));
    std::vector<std::wstring> boxes;
    std::wstring row;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxes.push_back(box.m_strText);
        row = TextOf(dialog, L"item_label0");
        box.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), CKindProgressDialog::kFailedResult);
    EXPECT_EQ(boxes, std::vector<std::wstring>{LoadResString(903)});
    EXPECT_EQ(row, LoadResString(955)) << "the apps were copied";
    // The write breaks off part way, and no incomplete package may stay behind under the chosen
    // name.
    EXPECT_FALSE(std::filesystem::exists(package));
}

}  // namespace
}  // namespace backup_test
