// Backup and restore end to end, in this process on the offscreen screen: the main window
// with Debian's adb server and the simulated sample phone attached over USB, the home page's
// backup running the choice and progress dialogs, first into a folder that became a file (the
// failure shown, the last-backup time kept), then for all nine kinds, the package checked
// against the phone's store and the home page's last-backup time updated; then the phone
// changed and the home page's restore bringing the package back.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "app/backup/backup_kind.h"
#include "app/backup/new_backup_dialog.h"
#include "app/backup/new_restore_dlg.h"
#include "app/backup/sel_backup_content_dlg.h"
#include "app/backup/sel_restore_dialogs.h"
#include "app/backup/tests/backup_phone.h"
#include "app/shell/home_page.h"
#include "app/shell/home_page_messages.h"
#include "app/shell/main_frame.h"
#include "app/shell/tests/main_frame_session_fixture.h"
#include "app/ui/message_box.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "common/korlib.h"
#include "common/session.h"
#include "phonesim/device/simulated_device.h"
#include "platform/base/text_convert.h"

namespace vexa::shell {
namespace {

namespace fs = std::filesystem;
using app::test::ClickNode;
using app::test::IsEnabled;
using app::test::IsShown;
using app::test::NodeOf;
using app::test::OpenWindowOf;
using app::test::WhenOpen;

constexpr int kConnectWaitMs = 60000;

class BackupEndToEndTest : public MainFrameSessionTest {
  protected:
    BackupEndToEndTest() : MainFrameSessionTest("127.0.64.13") {}

    void SetUp() override {
        BridgeTest::SetUp();
        backups_ = fs::path(folders_.root()) / "备份";
        fs::create_directories(backups_);
        folders_.WriteFile("program/Mobivane.ini",
                           "[config]\nEverConnectedToPhone=1\n[backup]\n"
                           "BackupPath=" +
                               backups_.string() + "/\n");
        PrepareMainFrame();
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = app::test::OpenBox(); box && !box->HasEnded()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }

    fs::path backups_;
    QTimer boxPoll_;
    std::vector<std::wstring> boxTexts_;
};

// Each contact's name and each message's number and text; duplicates show twice.
std::multiset<std::string> StoredContactsAndMessages(phonesim::PhoneStore& store) {
    auto lock = store.Lock();
    std::multiset<std::string> items;
    for (const auto& [id, contact] : store.Section<phonesim::ContactsSection>().Contacts()) {
        const auto& name = contact.Rows(phonesim::kRowName);
        items.insert("contact " + (name.empty() ? std::string() : name[0].Data(1)));
    }
    for (const auto& [id, message] : store.Section<phonesim::SmsSection>().Messages()) {
        items.insert("sms " + message.number + "|" + message.text);
    }
    return items;
}

TEST_F(BackupEndToEndTest, TheHomePageRecordsOnlyAWrittenBackupAndRestoresItAfterThePhoneChanged) {
    const auto apkBytes = backup_test::WriteAppPackages(Phone().Companion());
    OpenFrame();
    ASSERT_TRUE(Phone().AttachTo(server_.Endpoint()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame_->IsDeviceConnected(); }, kConnectWaitMs));
    auto* home = dynamic_cast<CHomePage*>(frame_->Page(Tab::Home));
    ASSERT_NE(home, nullptr);
    const std::wstring before = app::test::TextOf(*home, home_page_skin::kBackupTime);

    // A backup whose package cannot be written (its folder became a file while the kinds
    // were read) says so and is not recorded.
    WhenOpen<CSelBackUpContentDlg>([&](CSelBackUpContentDlg& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return IsEnabled(dialog, L"start_backup_button"); },
                                    kConnectWaitMs));
        ClickNode(dialog, NodeOf(dialog, L"start_backup_button"));
        WhenOpen<CNewBackUpDialog>([&](CNewBackUpDialog&) {
            fs::remove_all(backups_);
            std::ofstream(backups_) << "not a folder";
            ASSERT_TRUE(QTest::qWaitFor([&] { return !boxTexts_.empty(); }, 60000));
        });
    });
    home->PostMessage(VM_HOME_BACKUP, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !boxTexts_.empty() && OpenWindowOf<CNewBackUpDialog>() == nullptr &&
                   OpenWindowOf<CSelBackUpContentDlg>() == nullptr;
        },
        90000));
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"创建备份文件失败"});
    EXPECT_EQ(app::test::TextOf(*home, home_page_skin::kBackupTime), before);
    fs::remove(backups_);
    fs::create_directories(backups_);
    boxTexts_.clear();

    bool chose = false;
    bool finished = false;
    WhenOpen<CSelBackUpContentDlg>([&](CSelBackUpContentDlg& dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return IsEnabled(dialog, L"start_backup_button"); },
                                    kConnectWaitMs));
        ClickNode(dialog, NodeOf(dialog, L"type_checkbox"));
        for (int row = 0; row < backup::kBackupKindCount; ++row) {
            EXPECT_EQ(NodeOf(dialog, (L"item_check" + std::to_wstring(row)).c_str())->GetCheck(), 1)
                << row;
        }
        ClickNode(dialog, NodeOf(dialog, L"start_backup_button"));
        chose = true;
        WhenOpen<CNewBackUpDialog>([&](CNewBackUpDialog& progress) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return IsShown(progress, L"finish_button"); }, 60000));
            ClickNode(progress, NodeOf(progress, L"finish_button"));
            finished = true;
        });
    });
    home->PostMessage(VM_HOME_BACKUP, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return finished && OpenWindowOf<CNewBackUpDialog>() == nullptr; }, 90000));
    EXPECT_TRUE(chose);
    EXPECT_TRUE(boxTexts_.empty());

    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(backups_)) {
        packages.push_back(entry.path());
    }
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(packages[0].extension(), ".bkg");
    backup_test::ExpectPackageMatchesStore(Phone().Companion(), korGetBridge()->GetSession(),
                                           apkBytes, packages[0].string(),
                                           folders_.root() + "/unpacked");
    EXPECT_NE(app::test::TextOf(*home, home_page_skin::kBackupTime), before);

    // The phone changes: contacts go, a message arrives. The restore of everything brings
    // back what was backed up, once.
    phonesim::PhoneStore& store = Phone().Companion().Store();
    const std::multiset<std::string> backedUp = StoredContactsAndMessages(store);
    std::size_t mms = 0;
    std::size_t apps = 0;
    {
        auto lock = store.Lock();
        auto& contacts = store.Section<phonesim::ContactsSection>();
        for (int i = 0; i < 5; ++i) {
            contacts.DeleteContact(contacts.Contacts().begin()->first);
        }
        phonesim::StoredSms extra;
        extra.number = "10086";
        extra.text = "arrived after the backup";
        store.Section<phonesim::SmsSection>().Store(extra);
        mms = store.Section<phonesim::MmsSection>().Messages().size();
        apps = store.Section<phonesim::AppSection>().apps.size();
    }
    bool restored = false;
    WhenOpen<CSelRestoreFileDlg>([&](CSelRestoreFileDlg& dialog) {
        ASSERT_EQ(dialog.Packages().size(), 1u);
        ClickNode(dialog, NodeOf(dialog, L"item_check0"));
        ClickNode(dialog, NodeOf(dialog, L"start_restore_button"));
        WhenOpen<CNewRestoreDlg>([&](CNewRestoreDlg& progress) {
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return IsShown(progress, L"finish_button"); }, 90000));
            ClickNode(progress, NodeOf(progress, L"finish_button"));
            restored = true;
        });
    });
    home->PostMessage(VM_HOME_RESTORE_CLICKED, 0, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return restored && OpenWindowOf<CNewRestoreDlg>() == nullptr; }, 120000));
    EXPECT_TRUE(boxTexts_.empty());
    EXPECT_EQ(StoredContactsAndMessages(store), backedUp);
    auto lock = store.Lock();
    // MMS are added to those the phone holds; apps replace their installed packages.
    EXPECT_EQ(store.Section<phonesim::MmsSection>().Messages().size(), 2 * mms);
    EXPECT_EQ(store.Section<phonesim::AppSection>().apps.size(), apps);
}

}  // namespace
}  // namespace vexa::shell
