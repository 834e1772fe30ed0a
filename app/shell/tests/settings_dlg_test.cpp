// The settings dialog on the offscreen screen with the product skin: every setting read when
// it opens and written on OK, the install place with and without a phone and SD card, the
// in-place edit, the folder checks and browsers, the proxy fields, starting with the desktop
// session and the ".apk" association through Kestrine. A picture of each tab is left as a
// test artefact.
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/autostart_entry.h"
#include "app/shell/settings_dlg.h"
#include "app/ui/message_box.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "outside/kestrine/apk_default_handler.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"
#include "testsupport/temp_folders.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using app::test::WhenBoxOpens;
using app::test::WhenOpen;
using ui::test::FlushDeletes;
using ui::test::WaitFor;

namespace fs = std::filesystem;

// Each test gets a new fixture and with it new folders_, so settings written by one test are not
// seen by the next. The static helpers look up skin nodes by name in an open dialog.
class SettingsDlgTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath())); }
    // Runs while folders_ still exists, as members are destroyed only after TearDown.
    void TearDown() override { FlushDeletes(); }

    std::wstring Folder(const std::string& relative) const {
        return text::Utf8ToWide(folders_.root() + "/" + relative);
    }
    // The path is relative to the root of the test folders and names the same file that
    // programFolder() + "/Mobivane.ini" reaches. Call this before the dialog opens, because the
    // dialog reads its settings then.
    void WriteSettings(const std::string& lines) {
        folders_.WriteFile("program/Mobivane.ini", lines);
    }
    // Reads one stored setting through its getter and ignores the getter's return code. If the
    // getter writes nothing the result stays -1, which matches none of the expected values.
    static int Option(int (*getter)(int*)) {
        int value = -1;
        getter(&value);
        return value;
    }
    // Gives the text as drawn, which for the password is the row of dots; FieldText() gives the
    // real value. A missing node or null text reads as an empty string.
    static std::wstring Text(const CSettingsDlg& dialog, const wchar_t* name) {
        IPlugin* node = dialog.Node(name);
        return node && node->GetText() ? node->GetText() : L"";
    }
    // False means unchecked or no such node.
    static bool Checked(const CSettingsDlg& dialog, const wchar_t* name) {
        IPlugin* node = dialog.Node(name);
        return node && node->GetCheck();
    }
    // As with Checked(), a missing node also gives false.
    static bool Disabled(const CSettingsDlg& dialog, const wchar_t* name) {
        IPlugin* node = dialog.Node(name);
        return node && node->IsDisabled();
    }
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    static void Click(CSettingsDlg& dialog, const wchar_t* name) {
        IPlugin* node = dialog.Node(name);
        ASSERT_NE(node, nullptr) << text::WideToUtf8(name);
        ClickNode(dialog, node);
    }
    // Types into the in-place edit of a field and moves the focus away, which commits it.
    static void EditField(CSettingsDlg& dialog, const wchar_t* name, const std::wstring& text) {
        Click(dialog, name);
        // The click must have opened the edit on this very field, or the typing below would land
        // elsewhere.
        ASSERT_EQ(dialog.EditedNode(), dialog.Node(name));
        QWidget* edit = dialog.Edit().GetWidget();
        ASSERT_TRUE(edit->isVisible());
        // A widget gets the keyboard focus only in an active window, so the dialog is activated
        // and waited for before the focus is checked.
        dialog.GetWidget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.GetWidget()));
        EXPECT_TRUE(WaitFor([&] { return edit->hasFocus(); })) << "the edit takes the focus";
        // Selects and deletes the old text, so the typed text replaces it and is not added to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdWString(text));
        // Moving the focus to the dialog is what commits the text. The commit arrives through
        // events, so the code waits until no node is being edited.
        dialog.GetWidget()->setFocus();
        EXPECT_TRUE(WaitFor([&] { return dialog.EditedNode() == nullptr; }))
            << "focus loss commits";
        EXPECT_FALSE(edit->isVisible());
    }

    test::TempFolders folders_;
};

TEST_F(SettingsDlgTest, ShowsTheStoredSettingsAndWritesEveryOneOnOk) {
    fs::create_directories(folders_.root() + "/downloads");
    fs::create_directories(folders_.root() + "/backups");
    // The download folder ends with a slash and the backup folder does not, so both ways of
    // storing a path are covered. The options differ from what the clicks below select, so each
    // must really be written to pass.
    WriteSettings(
        "[options]\nCloseOption=1\nEnquiryCloseOption=1\nInstallPlaceOption=1\n"
        "[notify]\ncall=1\nmessage=0\n[config]\nFirmwareUpdateOption=2\n"
        "[app]\nDownloadPath=" +
        folders_.root() +
        "/downloads/\n"
        "[backup]\nBackupPath=" +
        folders_.root() + "/backups\n");
    InternetSettings proxy{};
    // Usage 1 goes with the "IE_proxy_radio" button; the test further down stores 0 for no proxy.
    proxy.proxyUsage = 1;
    // copy() writes no terminating null. The counts are the exact lengths of the two texts, and
    // the zeroed structure supplies the end.
    std::wstring(L"walter").copy(proxy.proxyAccount, 6);
    std::wstring(L"s3cret&pw").copy(proxy.proxyPassword, 9);
    ASSERT_TRUE(QLM_SetInternetSettings(&proxy));
    // Kestrine beside the program, as the build puts it.
    fs::create_symlink(std::string(std::getenv("VEXA_BIN_DIR")) + "/Kestrine",
                       folders_.programFolder() + "/Kestrine");

    CSettingsDlg dialog;
    // The phone and SD card state must be in place before DoModal(), because the dialog chooses
    // and enables the install place when it opens.
    dialog.m_bPhoneConnected = TRUE;
    dialog.m_isSdCardMounted = [] { return true; };
    // DoModal() blocks until the dialog ends, so the checks and clicks are registered beforehand
    // and run while it is open. The callback has to end with a click that closes the dialog.
    WhenOpen<CSettingsDlg>([&](CSettingsDlg& d) {
        // The file holds 1 and OK has not been pressed yet, so opening alone has already written
        // the 0.
        EXPECT_EQ(Option(QLM_GetEnquiryOfAppCloseOption), 0) << "opening stops the close question";
        // The two node names differ by a few letters only. CloseOption 1 checks
        // "minimize_when_close_bt", and 0 belongs to "minimum_when_close_bt", which is clicked
        // further down.
        EXPECT_TRUE(Checked(d, L"minimize_when_close_bt"));
        EXPECT_FALSE(Checked(d, L"minimum_when_close_bt"));
        EXPECT_TRUE(Checked(d, L"remind_when_call_come_check"));
        EXPECT_FALSE(Checked(d, L"remind_when_message_come_check"));
        EXPECT_FALSE(Checked(d, L"auto_run_check"));
        EXPECT_FALSE(Checked(d, L"link_apk_files"));
        // FirmwareUpdateOption 2 selects this button; "beta_to_official" stores 1.
        EXPECT_TRUE(Checked(d, L"official_to_beta"));
        EXPECT_TRUE(Checked(d, L"sd_card_check"));
        EXPECT_FALSE(Disabled(d, L"sd_card_check"));
        EXPECT_TRUE(Checked(d, L"IE_proxy_radio"));
        EXPECT_EQ(Text(d, L"ie_proxy_account_bt"), L"walter");
        // One dot is drawn for each character: nine for "s3cret&pw" here, eight for "new pass"
        // later.
        EXPECT_EQ(Text(d, L"ie_proxy_pw_bt"), L"●●●●●●●●●") << "the password shows masked";
        EXPECT_EQ(d.FieldText(L"ie_proxy_pw_bt"), L"s3cret&pw");
        EXPECT_EQ(Text(d, L"downloads_savepath_bt"), Folder("downloads/"));
        SaveWindow(d, "settings_dialog_normal");
        // The first tab is saved above without a click, since the dialog opens on it.
        const struct {
            const wchar_t* tab;
            const char* picture;
        } tabs[] = {{L"tab_btn_task_settings", "settings_dialog_task"},
                    {L"tab_btn_download_settings", "settings_dialog_download"},
                    {L"tab_btn_proxy_settings", "settings_dialog_proxy"}};
        for (const auto& tab : tabs) {
            Click(d, tab.tab);
            SaveWindow(d, tab.picture);
        }

        Click(d, L"tab_btn_proxy_settings");
        Click(d, L"ie_proxy_pw_bt");
        auto* passwordEdit = qobject_cast<QLineEdit*>(d.Edit().GetWidget());
        ASSERT_NE(passwordEdit, nullptr);
        EXPECT_EQ(passwordEdit->echoMode(), QLineEdit::Password) << "typed masked";
        EXPECT_EQ(passwordEdit->maxLength(), 260);
        EditField(d, L"ie_proxy_pw_bt", L"new pass");
        EXPECT_EQ(Text(d, L"ie_proxy_pw_bt"), L"●●●●●●●●");
        Click(d, L"tab_btn_normal_settings");
        // From here each click moves a setting away from its stored value, for example the call
        // notice from 1 to 0 and the message notice from 0 to 1. The tab that holds a control is
        // opened before the control is clicked.
        Click(d, L"minimum_when_close_bt");
        Click(d, L"remind_when_call_come_check");
        Click(d, L"remind_when_message_come_check");
        Click(d, L"auto_run_check");
        Click(d, L"link_apk_files");
        Click(d, L"tab_btn_task_settings");
        Click(d, L"phone_innercard_check");
        Click(d, L"beta_to_official");
        Click(d, L"tab_btn_download_settings");
        // The folder does not exist yet. Only its last level is missing, so OK can create it.
        EditField(d, L"backup_data_savepath_bt", Folder("one_new_level"));
        Click(d, L"btn_settings_dlg_ok");
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);

    // Read only after DoModal() has returned, so these are the values that OK stored.
    EXPECT_EQ(Option(QLM_GetAppCloseOption), 0);
    EXPECT_EQ(Option(QLM_GetAppInstallPlaceOption), 0);
    EXPECT_EQ(Option(QLM_IsNotifyCallIn), 0);
    EXPECT_EQ(Option(QLM_IsNotifyMessageIn), 1);
    EXPECT_EQ(Option(QLM_GetFirmwareUpdateOption), 1);
    std::wstring path;
    QLM_GetBackupPath(path);
    EXPECT_EQ(path, Folder("one_new_level/")) << "a trailing slash is added";
    EXPECT_TRUE(fs::is_directory(folders_.root() + "/one_new_level"));
    // The variable is emptied first, so the backup path read above cannot pass for the download
    // path.
    path.clear();
    QLM_GetDownloadPath(path);
    EXPECT_EQ(path, Folder("downloads/")) << "a trailing slash is not doubled";
    InternetSettings stored{};
    QLM_GetInternetSettings(&stored);
    EXPECT_EQ(stored.proxyUsage, 1);
    EXPECT_EQ(std::wstring(stored.proxyAccount), L"walter");
    EXPECT_EQ(std::wstring(stored.proxyPassword), L"new pass");
    // The getter above returns the password in plain text while the file must not contain it, so
    // the stored form has to be one that can be turned back.
    EXPECT_EQ(
        test::TempFolders::ReadFile(folders_.programFolder() + "/Mobivane.ini").find("new pass"),
        std::string::npos)
        << "the password is stored sealed";

    const std::string entry = test::TempFolders::ReadFile(AutostartEntryPath());
    EXPECT_NE(entry.find("Name=VEXA手机祖纳\n"), std::string::npos) << entry;
    // The program path is in quotes and the HideWindow argument follows outside them.
    EXPECT_NE(entry.find("Exec=\"" + folders_.programFolder() + "/VexaPhoneZunari\" HideWindow\n"),
              std::string::npos)
        << entry;
    // The association may not be in place yet when DoModal() returns, so it is polled for up to 60
    // seconds.
    EXPECT_TRUE(WaitFor([] { return kestrine::IsApkDefault(); }, 60000))
        << "Kestrine -i made the install tool the .apk default";
}

TEST_F(SettingsDlgTest, CancelKeepsEverySettingButTheCloseQuestion) {
    WriteSettings(
        "[options]\nCloseOption=1\nEnquiryCloseOption=1\nInstallPlaceOption=1\n"
        "[notify]\ncall=1\n");
    CSettingsDlg dialog;
    WhenOpen<CSettingsDlg>([&](CSettingsDlg& d) {
        Click(d, L"minimum_when_close_bt");
        Click(d, L"remind_when_call_come_check");
        Click(d, L"btn_settings_dlg_cancel");
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // This one was written when the dialog opened, so cancelling does not bring back the 1. The
    // values below it are those from the file, although two of their controls were clicked.
    EXPECT_EQ(Option(QLM_GetEnquiryOfAppCloseOption), 0);
    EXPECT_EQ(Option(QLM_GetAppCloseOption), 1);
    EXPECT_EQ(Option(QLM_IsNotifyCallIn), 1);
    EXPECT_EQ(Option(QLM_GetAppInstallPlaceOption), 1);
}

TEST_F(SettingsDlgTest, TheInstallPlaceFollowsThePhoneAndItsSdCard) {
    // The stored place is 1, the SD card, at the start of every run. A phone without a card has
    // only its own storage, so opening the dialog writes 0 at once and even a cancel leaves 0.
    // With no phone, both buttons are disabled and unchecked, and OK must not take that for a
    // choice: the 1 stays.
    const struct {
        const char* name;
        bool connected;
        bool sdCard;
        bool buttonsDisabled;
        bool phoneChecked;
        bool sdChecked;
        int storedAfterCancel;
        int storedAfterOk;
    } cases[] = {
        {"no phone: nothing checked, the stored place kept", false, false, true, false, false, 1,
         1},
        {"phone without SD card: phone storage, stored at once", true, false, true, true, false, 0,
         0},
        {"phone with SD card: the stored place", true, true, false, false, true, 1, 1},
    };
    for (const auto& c : cases) {
        // Every case runs once with cancel and once with OK. The settings are written anew each
        // time, because the case without an SD card changes the stored place.
        for (const bool ok : {false, true}) {
            fs::create_directories(folders_.root() + "/d");
            WriteSettings(
                "[options]\nInstallPlaceOption=1\n[app]\nDownloadPath=" + folders_.root() +
                "/d/\n[backup]\nBackupPath=" + folders_.root() + "/d/\n");
            CSettingsDlg dialog;
            dialog.m_bPhoneConnected = c.connected ? TRUE : FALSE;
            dialog.m_isSdCardMounted = [&c] { return c.sdCard; };
            // Replaces the real association step with nothing, so pressing OK does not touch the
            // desktop's file types.
            dialog.m_setApkAssociation = [](bool) {};
            WhenOpen<CSettingsDlg>([&](CSettingsDlg& d) {
                EXPECT_EQ(Disabled(d, L"phone_innercard_check"), c.buttonsDisabled) << c.name;
                EXPECT_EQ(Disabled(d, L"sd_card_check"), c.buttonsDisabled) << c.name;
                EXPECT_EQ(Checked(d, L"phone_innercard_check"), c.phoneChecked) << c.name;
                EXPECT_EQ(Checked(d, L"sd_card_check"), c.sdChecked) << c.name;
                // The window's close button stands for cancelling here.
                Click(d, ok ? L"btn_settings_dlg_ok" : L"close_button");
            });
            dialog.DoModal();
            EXPECT_EQ(Option(QLM_GetAppInstallPlaceOption),
                      ok ? c.storedAfterOk : c.storedAfterCancel)
                << c.name << (ok ? " (OK)" : " (cancel)");
        }
    }
}

TEST_F(SettingsDlgTest, OkRefusesAFolderThatOneCreationCannotMake) {
    fs::create_directories(folders_.root() + "/good");
    // OK may create one missing folder level but not two. "/two/levels" fails because "two" is
    // missing as well, while "/good" exists, so each case has exactly one wrong path and its own
    // message.
    const struct {
        const char* name;
        std::string download;
        std::string backup;
        const wchar_t* message;
    } cases[] = {
        {"download two new levels", "/two/levels", "/good", L"请选择正确的下载存储路径！"},
        {"backup two new levels", "/good", "/two/levels", L"请选择正确的备份存储路径！"},
        {"empty download", "", "/good", L"请选择正确的下载存储路径！"},
    };
    for (const auto& c : cases) {
        // An empty path stays empty. With the root put in front it would name an existing folder
        // and would no longer test the refusal.
        const std::string download = c.download.empty() ? "" : folders_.root() + c.download;
        WriteSettings("[app]\nDownloadPath=" + download +
                      "\n[backup]\nBackupPath=" + folders_.root() + c.backup + "\n");
        CSettingsDlg dialog;
        dialog.m_setApkAssociation = [](bool) {};
        std::wstring shown;
        WhenOpen<CSettingsDlg>([&](CSettingsDlg& d) {
            // The message box is modal and opens inside the click on OK. Its handler must be
            // registered first, or the click would not return; once it does return, the text is
            // already in shown.
            WhenBoxOpens([&shown](CVexaMessageBoxImpl& box) {
                shown = box.m_strText;
                box.EndDialog(IDOK);
            });
            Click(d, L"btn_settings_dlg_ok");
            EXPECT_EQ(shown, c.message) << c.name;
            // The dialog opened on the first tab, so the refusal has also switched to the tab that
            // holds the wrong path.
            EXPECT_TRUE(Checked(d, L"tab_btn_download_settings")) << c.name;
            EXPECT_TRUE(d.IsWindowVisible()) << c.name << ": the dialog stays open";
            // The refused OK left the dialog running, so something else has to end DoModal().
            Click(d, L"btn_settings_dlg_cancel");
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // A refusal leaves nothing behind, not even the first of the two levels.
        EXPECT_FALSE(fs::exists(folders_.root() + "/two")) << c.name;
    }
}

TEST_F(SettingsDlgTest, BrowsersProxyRadiosAndTheAutostartEntry) {
    fs::create_directories(folders_.root() + "/d");
    WriteSettings("[app]\nDownloadPath=" + folders_.root() +
                  "/d/\n[backup]\nBackupPath=" + folders_.root() + "/d/\n");
    // Creates the entry beforehand, so the box starts checked and the click below has something to
    // remove.
    ASSERT_TRUE(SetAutoRun(true, L"VEXA手机祖纳", folders_.programFolder() + "/VexaPhoneZunari"));
    std::vector<std::wstring> titles;
    CSettingsDlg dialog;
    // OK is pressed with the association box untouched, and in that case the dialog must not call
    // this at all.
    dialog.m_setApkAssociation = [](bool) { ADD_FAILURE() << "the association did not change"; };
    // The first call picks a folder, and the second clears the path and reports a cancel. The
    // order of the two browser clicks below decides which field gets which answer.
    dialog.m_chooseFolder = [&](const std::wstring& title, std::wstring& path) {
        titles.push_back(title);
        path = titles.size() == 1 ? Folder("chosen download") : L"";
        return titles.size() == 1;
    };
    WhenOpen<CSettingsDlg>([&](CSettingsDlg& d) {
        EXPECT_TRUE(Checked(d, L"auto_run_check")) << "the entry exists";
        EXPECT_TRUE(Checked(d, L"no_proxy_radio"));
        EXPECT_FALSE(Plugin_IsVisible(d.Node(L"ie_proxy_account_bt")));
        EXPECT_TRUE(Disabled(d, L"ie_proxy_account_hwnd"));
        Click(d, L"tab_btn_proxy_settings");
        Click(d, L"IE_proxy_radio");
        EXPECT_TRUE(Plugin_IsVisible(d.Node(L"ie_proxy_pw_bt")));
        EXPECT_FALSE(Disabled(d, L"ie_proxy_pw_hwnd"));
        // Enters a text first, so that the switch to no proxy has something to empty.
        EditField(d, L"ie_proxy_account_bt", L"walter");
        Click(d, L"no_proxy_radio");
        EXPECT_EQ(d.FieldText(L"ie_proxy_account_bt"), L"") << "no proxy empties the texts";

        Click(d, L"tab_btn_download_settings");
        Click(d, L"select_downloads_savepath_bt");
        Click(d, L"select_backup_data_savepath_bt");
        EXPECT_EQ(Text(d, L"downloads_savepath_bt"), Folder("chosen download"));
        // The cancelled browser handed back an empty path, yet the field keeps its old one: the
        // return value decides, not the path.
        EXPECT_EQ(Text(d, L"backup_data_savepath_bt"), Folder("d/")) << "a cancelled browser";
        Click(d, L"tab_btn_normal_settings");
        Click(d, L"auto_run_check");
        // The test's own browser only named this folder, so it is created before OK checks it.
        fs::create_directories(folders_.root() + "/chosen download");
        Click(d, L"btn_settings_dlg_ok");
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // An ASSERT, because the two titles are indexed right after it.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], L"选择下载资源的保存路径：");
    EXPECT_EQ(titles[1], L"选择备份数据的保存路径：");
    std::wstring path;
    QLM_GetDownloadPath(path);
    // The field showed the chosen path without a slash; storing it added one.
    EXPECT_EQ(path, Folder("chosen download/"));
    InternetSettings stored{};
    QLM_GetInternetSettings(&stored);
    EXPECT_EQ(stored.proxyUsage, 0);
    EXPECT_FALSE(IsAutoRunEnabled()) << "an unchecked box removes the entry";
}

TEST_F(SettingsDlgTest, RecordsAUsageEventForEachControl) {
    // Recording is started before the dialog exists and ended before the file is read.
    ASSERT_TRUE(tlyo_initialize());
    CSettingsDlg dialog;
    dialog.m_bPhoneConnected = TRUE;
    // With a phone and a card present, the two install place buttons are enabled and can be
    // clicked.
    dialog.m_isSdCardMounted = [] { return true; };
    // Stands in for the folder browser and cancels at once, so the click on a browse button
    // returns.
    dialog.m_chooseFolder = [](const std::wstring&, std::wstring&) { return false; };
    // The order of the rows matters. A tab is opened before its controls are clicked, and a check
    // box listed twice gives a different event for each click, such as 550 and then 551, because
    // its state has changed in between.
    const struct {
        const wchar_t* node;
        int event;
    } clicks[] = {
        {L"tab_btn_task_settings", 545},
        {L"sd_card_check", 563},
        {L"phone_innercard_check", 562},
        {L"tab_btn_download_settings", 546},
        {L"downloads_savepath_bt", 558},
        {L"select_backup_data_savepath_bt", 559},
        {L"tab_btn_proxy_settings", 547},
        {L"IE_proxy_radio", 560},
        {L"no_proxy_radio", 561},
        {L"tab_btn_normal_settings", 544},
        {L"minimum_when_close_bt", 548},
        {L"minimize_when_close_bt", 549},
        {L"remind_when_call_come_check", 550},
        {L"remind_when_call_come_check", 551},
        {L"remind_when_message_come_check", 552},
        {L"remind_when_message_come_check", 553},
        {L"auto_upgrade_check", 554},
        {L"auto_upgrade_check", 555},
        {L"auto_run_check", 556},
        {L"auto_run_check", 557},
        {L"link_apk_files", 564},
        {L"link_pkg_files", 565},
    };
    std::vector<int> expected;
    WhenOpen<CSettingsDlg>([&](CSettingsDlg& d) {
        for (const auto& click : clicks) {
            Click(d, click.node);
            expected.push_back(click.event);
        }
        Click(d, L"btn_settings_dlg_cancel");
    });
    dialog.DoModal();
    tlyo_uninitialize();
    const std::string events =
        test::TempFolders::ReadFile(folders_.programFolder() + "/TallyoEvents.txt");
    std::string::size_type from = 0;
    // Each search starts at the previous match, so the events must appear in the order of the
    // clicks. The tab and line break around the number keep it from matching part of a longer one.
    // A missing event leaves the position alone, so the later ones are still checked.
    for (const int event : expected) {
        const auto at = events.find("\tevent\t" + std::to_string(event) + "\n", from);
        EXPECT_NE(at, std::string::npos) << event << " in order";
        from = at == std::string::npos ? from : at;
    }
}

TEST(AutostartEntry, QuotesTheProgramAsTheDesktopEntryRulesAsk) {
    // Double quotes, dollar signs and backticks get one backslash inside the quotes. A backslash
    // is escaped twice, once for the quoting and once for the entry's string value, so one becomes
    // four. A percent sign starts a field code in an Exec line and is therefore doubled.
    const struct {
        std::string path;
        std::string quoted;
    } cases[] = {
        {"/opt/vexa/VexaPhoneZunari", "\"/opt/vexa/VexaPhoneZunari\""},
        {"/home/a b/Vexa", "\"/home/a b/Vexa\""},
        {"/x/\"q\"/$HOME/`id`", "\"/x/\\\"q\\\"/\\$HOME/\\`id\\`\""},
        {"/x/back\\slash", "\"/x/back\\\\\\\\slash\""},
        {"/x/100%", "\"/x/100%%\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteExecArgument(c.path), c.quoted) << c.path;
    }
    EXPECT_EQ(AutostartEntryText(L"VEXA手机祖纳", "/home/a b/Vexa"),
              "[Desktop Entry]\nType=Application\nName=VEXA手机祖纳\n"
              "Exec=\"/home/a b/Vexa\" HideWindow\nX-GNOME-Autostart-enabled=true\n");
    test::TempFolders folders;
    EXPECT_FALSE(SetAutoRun(true, L"n", "NoFolder")) << "a path without a folder";
    // Removing an entry that does not exist reports false, so this check must come before the next
    // line creates one. The same call returns true afterwards.
    EXPECT_FALSE(SetAutoRun(false, L"n", "/x/Vexa")) << "nothing to remove";
    EXPECT_TRUE(SetAutoRun(true, L"n", "/x/Vexa"));
    EXPECT_TRUE(IsAutoRunEnabled());
    EXPECT_TRUE(SetAutoRun(false, L"n", "/x/Vexa"));
    EXPECT_FALSE(IsAutoRunEnabled());
}

}  // namespace
}  // namespace vexa::shell
