// The restore's package choice, kind choice and progress dialogs on real windows (offscreen)
// over the sample phone through a real Wi-Fi session.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/backup/backup_kind.h"
#include "app/backup/backup_run.h"
#include "app/backup/new_restore_dlg.h"
#include "app/backup/sel_restore_dialogs.h"
#include "app/backup/tests/backup_phone.h"
#include "app/files/backup/backup_package.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"

namespace backup_test {
namespace {

namespace fs = std::filesystem;
using namespace vexa::backup;
using vexa::app::test::ClickNode;
using vexa::app::test::IsShown;
using vexa::app::test::NodeOf;
using vexa::app::test::TextOf;
using vexa::app::test::WaitFor;
using vexa::app::test::WhenBoxOpens;
using vexa::app::test::WhenOpen;
using vexa::text::Utf8ToWide;

// BackupRun needs a sink even where, as in BackUp below, only the finished package matters.
struct NoSink : BackupRunSink {
    void KindStarted(int, int) override {}
    void KindProgress(int, int, int) override {}
    void KindEnded(int, int, int) override {}
    void PackingStarted() override {}
    void PackingProgress(int, int) override {}
};

// Fixture for dialogs that run modally on the test's own thread. While DoModal blocks, a timer
// answers message boxes and keeps their texts, so a test can compare the whole list of boxes
// afterwards.
class RestoreDialogsTest : public BackupPhoneTest {
  protected:
    RestoreDialogsTest() : BackupPhoneTest("127.0.64.15") {}

    void SetUp() override {
        BackupPhoneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The folder name is not ASCII, so every package path here has to survive the conversion
        // between UTF-8 and wide text.
        backups_ = fs::path(folders_.root()) / "备份";
        fs::create_directories(backups_);
        // Points the program's backup folder at the test's own and is written before any dialog is
        // built.
        folders_.WriteFile("program/Mobivane.ini",
                           "[backup]\nBackupPath=" + backups_.string() + "/\n");
        ASSERT_TRUE(vexa::app::LoadAppSkin(vexa::app::test::ProductSkinPath()));
        guard_ = std::make_unique<DeviceGuardState>();
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            // A box runs its own event loop, in which this timer keeps firing. The check for an
            // ended box keeps one that is still closing from being recorded twice. The text is
            // taken before the box is told to end.
            if (CVexaMessageBoxImpl* box = vexa::app::test::OpenBox(); box && !box->HasEnded()) {
                boxes_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }
    void TearDown() override {
        boxPoll_.stop();
        // The guard is dropped while the session still exists; the base TearDown comes after it.
        guard_.reset();
        BackupPhoneTest::TearDown();
    }

    // A package of the phone's kinds in the mask.
    fs::path BackUp(const std::string& name, int mask) {
        // The caches are loaded anew, so the package holds what the phone has at this moment and
        // not what it had in SetUp.
        LoadCaches();
        auto staging = vexa::platform::PrivateWorkFolder("b", folders_.root());
        BackupCancelFlags none;
        NoSink sink;
        BackupRun run(session_, mask, staging->path(), none, sink);
        run.WriteAll();
        const fs::path path = backups_ / name;
        // EXPECT and not ASSERT, because the function returns a value. The path is returned even
        // if packing failed.
        EXPECT_TRUE(run.Pack(Utf8ToWide(path.string())));
        return path;
    }
    // A package with the given counts and one small member.
    fs::path PackageWithCounts(const std::string& name, const std::map<int, int>& counts) {
        const std::string member = folders_.WriteFile("member/msg.csv", "x");
        BackupPackage* package = BackupPackage::Create();
        // The counts are simply declared and have no tie to the member, which is one byte long.
        // Such a package will do for the kind choice, which shows counts, but holds no real
        // records to restore.
        for (const auto& [kind, count] : counts) {
            package->SetCount(kind, count);
        }
        package->AddFile(Utf8ToWide(member).c_str());
        const fs::path path = backups_ / name;
        EXPECT_TRUE(package->Write(Utf8ToWide(path.string()).c_str()));
        package->Release();
        return path;
    }
    static void SetMinute(const fs::path& path, int minute) {
        utimbuf times{};
        // A fixed base plus whole minutes makes the order of the files independent of how fast
        // they were written. Minute 50 gives 1700003000, minute 8 gives 1700000480.
        times.actime = times.modtime = 1700000000 + minute * 60;
        ASSERT_EQ(utime(path.c_str(), &times), 0);
    }

    fs::path backups_;
    std::unique_ptr<DeviceGuardState> guard_;
    QTimer boxPoll_;
    // Texts of the answered boxes in the order they opened; a test that opens a second dialog
    // clears the list in between.
    std::vector<std::wstring> boxes_;
};

TEST_F(RestoreDialogsTest, TheFileChoiceListsPackagesNewestFirstAndRestoresTheSelectedOneWhole) {
    const fs::path real = BackUp("real.bkg", KindBit(BACKUP_KIND_SMS));
    // The original gets minute 50 and the copies 0 to 8, so it must come first, then copy8, and
    // copy0 last, although the copies were made later.
    SetMinute(real, 50);
    for (int i = 0; i < 9; ++i) {
        const fs::path copy = backups_ / ("copy" + std::to_string(i) + ".bkg");
        fs::copy_file(real, copy);
        SetMinute(copy, i);
    }
    // Lies in the same folder but must not be listed: the ten entries are the original and its
    // nine copies.
    std::ofstream(backups_ / "notes.txt") << "not a package";
    CSelRestoreFileDlg dialog;
    // Set up before DoModal, which does not return until the dialog ends; the steps run from
    // inside its event loop.
    WhenOpen<CSelRestoreFileDlg>([&](CSelRestoreFileDlg& open) {
        ASSERT_EQ(open.Packages().size(), 10u);
        EXPECT_EQ(open.Packages()[0], Utf8ToWide(real.string()));
        EXPECT_EQ(open.Packages()[1], Utf8ToWide((backups_ / "copy8.bkg").string()));
        EXPECT_EQ(open.Packages()[9], Utf8ToWide((backups_ / "copy0.bkg").string()));
        RECT rect{};
        open.GetWindowRect(&rect);
        // Ten packages are listed, but the window grows for eight rows of 40 only: 200 + 320 =
        // 520.
        EXPECT_EQ(rect.bottom - rect.top, 200 + 8 * 40);
        vexa::app::test::SaveWindow(open, "restore_choice");

        // Nothing is selected yet, so the first press brings up a box and leaves the dialog open.
        ClickNode(open, NodeOf(open, L"start_restore_button"));
        ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }));
        EXPECT_FALSE(open.HasEnded());
        ClickNode(open, NodeOf(open, L"item_check1"));
        // Checking the second item must clear the first, so the press that follows restores the
        // newest package.
        ClickNode(open, NodeOf(open, L"item_check0"));
        EXPECT_EQ(NodeOf(open, L"item_check1")->GetCheck(), 0) << "one item at a time";
        ClickNode(open, NodeOf(open, L"start_restore_button"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{LoadResString(134)});
    EXPECT_EQ(dialog.GetSelectedFile(), Utf8ToWide(real.string()));
    // This dialog offers no choice of kinds: the mask is all kinds even though the package was
    // made from SMS alone.
    EXPECT_EQ(dialog.GetKindMask(), kAllBackupKinds);
}

TEST_F(RestoreDialogsTest, BrowsingTakesOlderBackupsUncheckedAndRefusesUnreadableAndDamagedFiles) {
    // Both files hold plain text that is no package; what differs is the ending. The .bkp file is
    // accepted as it is, while the .bkg file is examined and refused.
    const fs::path older = folders_.root() + "/old.bkp";
    std::ofstream(older) << "checked by the phone";
    const fs::path damaged = folders_.root() + "/damaged.bkg";
    std::ofstream(damaged) << "no package at all";
    EXPECT_TRUE(CSelRestoreFileDlg::IsUsablePackage(Utf8ToWide(older.string())));
    EXPECT_FALSE(CSelRestoreFileDlg::IsUsablePackage(Utf8ToWide(damaged.string())));

    CSelRestoreFileDlg dialog;
    std::vector<fs::path> answers = {folders_.root() + "/gone.bkg", damaged, older};
    // Takes the place of the file picker and hands out the answers in turn. Each press of the
    // change button uses up one, so there must be as many answers as presses.
    dialog.m_chooseFile = [&](CWnd*, const std::wstring&, std::wstring& chosen) {
        chosen = Utf8ToWide(answers.front().string());
        answers.erase(answers.begin());
        return true;
    };
    WhenOpen<CSelRestoreFileDlg>([&](CSelRestoreFileDlg& open) {
        // The first answer does not exist, so a box says so and the file is not taken. The second
        // exists and is shown by name, and is refused only when the restore is started. The third
        // goes through and ends the dialog.
        ClickNode(open, NodeOf(open, L"change_path_button"));
        EXPECT_EQ(TextOf(open, L"static_path"), L"");
        ClickNode(open, NodeOf(open, L"change_path_button"));
        EXPECT_EQ(TextOf(open, L"static_path"), L"damaged.bkg");
        ClickNode(open, NodeOf(open, L"start_restore_button"));
        ClickNode(open, NodeOf(open, L"change_path_button"));
        EXPECT_EQ(TextOf(open, L"static_path"), L"old.bkp");
        ClickNode(open, NodeOf(open, L"start_restore_button"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes_, (std::vector<std::wstring>{LoadResString(276), LoadResString(663)}));
    EXPECT_EQ(dialog.GetSelectedFile(), Utf8ToWide(older.string()));
}

TEST_F(RestoreDialogsTest, TheKindChoiceShowsOnlyHeldKindsAndNeedsOneChecked) {
    // Contacts are listed with a count of 0 and get no row. Rows are numbered by what is shown, so
    // SMS, kind 1, is row 0 and there is no row 1.
    const fs::path path = PackageWithCounts("sms.bkg", {{0, 0}, {1, 3}});
    CSelRestoreModule kinds(Utf8ToWide(path.string()));
    WhenOpen<CSelRestoreModule>([&](CSelRestoreModule& open) {
        EXPECT_EQ(TextOf(open, L"item_check0"), LoadResString(727));
        EXPECT_EQ(TextOf(open, L"item_count0"), L"3");
        EXPECT_EQ(NodeOf(open, L"item_check1"), nullptr);
        EXPECT_EQ(NodeOf(open, L"type_checkbox")->GetCheck(), 1);
        vexa::app::test::SaveWindow(open, "restore_kinds");
        // The box above the list starts checked. Clearing it clears the rows too, so the first
        // press of the button is refused; checking the one row again lets the second press
        // through.
        ClickNode(open, NodeOf(open, L"type_checkbox"));
        ClickNode(open, NodeOf(open, L"start_restore_button"));
        ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }));
        ClickNode(open, NodeOf(open, L"item_check0"));
        ClickNode(open, NodeOf(open, L"start_restore_button"));
    });
    EXPECT_EQ(kinds.DoModal(), IDOK);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{LoadResString(901)});
    EXPECT_EQ(kinds.GetKindMask(), KindBit(BACKUP_KIND_SMS));

    boxes_.clear();
    CSelRestoreModule empty(Utf8ToWide(PackageWithCounts("empty.bkg", {{0, 0}}).string()));
    // No kind has items, so there is nothing to choose: a box opens and the dialog returns as
    // cancelled with no click from the test.
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{LoadResString(897)});
}

TEST_F(RestoreDialogsTest, TheProgressDialogRestoresTheChosenKindsAndShowsThemDone) {
    const fs::path path = BackUp("all.bkg", kAllBackupKinds);
    {
        auto lock = phone_.Store().Lock();
        auto& contacts = phone_.Store().Section<vexa::phonesim::ContactsSection>();
        // The backup was made before this, so the restore has contacts to bring back. The first
        // entry is looked up afresh on each pass because the one before it has been deleted.
        while (contacts.Contacts().size() > 3) {
            contacts.DeleteContact(contacts.Contacts().begin()->first);
        }
    }
    const int mask = KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_ALARMS);
    CNewRestoreDlg dialog(Utf8ToWide(path.string()), mask);
    std::string staging;
    // Reports the folder the dialog unpacks into, so that the test can see afterwards that it was
    // removed. It has to be set before DoModal.
    dialog.m_onStaging = [&](const std::string& folder) { staging = folder; };
    WhenOpen<CNewRestoreDlg>([&](CNewRestoreDlg& open) {
        // Two kinds were chosen, so the rows are 0 for contacts and 1 for alarms, and a third must
        // not exist.
        EXPECT_EQ(NodeOf(open, L"item_label2"), nullptr);
        ASSERT_TRUE(WaitFor([&] { return IsShown(open, L"finish_button"); }, 30000));
        EXPECT_EQ(TextOf(open, L"static_doing_backup"), LoadResString(775));
        EXPECT_EQ(TextOf(open, L"item_label0"), LoadResString(911));
        EXPECT_EQ(TextOf(open, L"item_label1"), LoadResString(939));
        EXPECT_FALSE(IsShown(open, L"cancel_all_button"));
        vexa::app::test::SaveWindow(open, "restore_progress");
        ClickNode(open, NodeOf(open, L"finish_button"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(boxes_.empty());
    // Without this check the next one would prove nothing if no folder had ever been reported.
    EXPECT_FALSE(staging.empty());
    EXPECT_FALSE(fs::exists(staging));
    BackupPackage* package = BackupPackage::Open(Utf8ToWide(path.string()).c_str());
    ASSERT_NE(package, nullptr);
    const int contacts = package->GetCount(BACKUP_KIND_CONTACTS);
    package->Release();
    auto lock = phone_.Store().Lock();
    // The result must equal the package's count, so the three contacts that stayed on the phone
    // are not doubled: with 10 packed, the phone ends with 10 and not 13.
    EXPECT_EQ(phone_.Store().Section<vexa::phonesim::ContactsSection>().Contacts().size(),
              static_cast<std::size_t>(contacts));
}

TEST_F(RestoreDialogsTest, APackageThatNoLongerUnpacksEndsWithTheFailureMessage) {
    const fs::path path = BackUp("late.bkg", KindBit(BACKUP_KIND_SMS));
    CNewRestoreDlg dialog(Utf8ToWide(path.string()), kAllBackupKinds);
    // Cut in half only after the dialog was built on the whole file, so the damage is met when the
    // package is unpacked and not when it is chosen.
    fs::resize_file(path, fs::file_size(path) / 2);
    // Even a failed restore ends with IDOK; the failure shows only in the text of the box.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes_, std::vector<std::wstring>{LoadResString(633)});
}

}  // namespace
}  // namespace backup_test
