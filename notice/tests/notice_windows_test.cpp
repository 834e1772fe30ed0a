// The notices and their settings dialog on the offscreen screen with the skin "skin_notice":
// placement, texts, check boxes, the main program started with its request (a stand-in
// program records its arguments), and the settings stored.
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "app/ui/skin_objects.h"
#include "app/ui/tests/popup_driver.h"
#include "notice/notavo/main_program_start.h"
#include "notice/notavo/mobile_notice_dlg.h"
#include "notice/notavo/notavo_dlg.h"
#include "notice/notavo/setting_dlg.h"
#include "notice/notavo/zunaria_dlg.h"
#include "platform/base/text_convert.h"
#include "platform/ui/wnd.h"
#include "settings/QLM.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::app::test::ClickNode;
using vexa::app::test::SaveWindow;
using vexa::app::test::WhenOpen;

// A stand-in main program that writes its arguments, one a line, beside itself.
void WriteStandInMainProgram(const vexa::test::TempFolders& folders) {
    // The renaming at the end makes the arguments appear under their final name in one step, so a
    // reader that waits for that name gets the full list.
    const std::string path = folders.WriteFile(
        "program/VexaPhoneZunari",
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/main_arguments.tmp\"\n"
        "mv \"$(dirname \"$0\")/main_arguments.tmp\" \"$(dirname \"$0\")/main_arguments.txt\"\n");
    ::chmod(path.c_str(), 0755);
}

// DoModal returns only after its dialog has closed, so the tests arrange their clicks with
// WhenOpen beforehand. Those clicks have to lead to the dialog being closed, and the checks on
// files and settings come after DoModal.
class NoticeWindowsTest : public vexa::test::TempFoldersTest {
  protected:
    // The skin comes from the build folder and must be loaded before the first dialog is created.
    // The settings switch on the start offer alone; a test that needs other options writes the
    // file again.
    void SetUp() override {
        const std::string skin =
            std::string(std::getenv("VEXA_BIN_DIR")) + "/skin_notice/config.xml";
        ASSERT_TRUE(vexa::app::LoadAppSkin(vexa::text::Utf8ToWide(skin)));
        folders_.WriteFile("program/Mobivane.ini", "[services]\nCheckStartupWhenConnectPhone=1\n");
    }
    void TearDown() override {
        vexa::app::ReleaseAppSkin();
        vexa::ui::test::FlushDeletes();
    }

    // The started program runs on its own, so its file can appear after DoModal has returned.
    // Waiting through Qt keeps events going meanwhile.
    std::string MainArguments() const {
        const std::string path = folders_.programFolder() + "/main_arguments.txt";
        (void)QTest::qWaitFor(
            [&] {
                struct stat status {};
                return ::stat(path.c_str(), &status) == 0;
            }, 60000);
        return vexa::test::TempFolders::ReadFile(path);
    }
    // Reports the missing node by its name, which a bare null further on would not tell. The check
    // is not fatal, so null is still returned.
    static IPlugin* Node(CWnd& window, const wchar_t* name) {
        IPlugin* node = GetPluginByName(window.GetSafeHwnd(), name);
        EXPECT_NE(node, nullptr) << vexa::text::WideToUtf8(name);
        return node;
    }
    // Compares with the work area and not the full screen, so a notice covering a panel at the
    // edge would fail. Only the right and bottom edges are tested, which leaves the size to the
    // skin.
    static void ExpectBottomRight(CWnd& window) {
        RECT rect{};
        window.GetWindowRect(&rect);
        const RECT area = GetWorkArea();
        EXPECT_EQ(rect.right, area.right);
        EXPECT_EQ(rect.bottom, area.bottom);
    }
};

TEST(NoticeTexts, GreetingByTheHour) {
    // Both ends of each span are listed: 0 to 11 is morning, 12 to 17 afternoon and 18 to 23
    // evening. A limit moved by one hour changes one of these results.
    const struct {
        int hour;
        const wchar_t* text;
    } cases[] = {
        {0, L"早上好！动动手升级应用吧！"},  {11, L"早上好！动动手升级应用吧！"},
        {12, L"下午好！动动手升级应用吧！"}, {17, L"下午好！动动手升级应用吧！"},
        {18, L"晚上好！动动手升级应用吧！"}, {23, L"晚上好！动动手升级应用吧！"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vexa::notice::GreetingForHour(c.hour), c.text) << c.hour;
    }
    // A lone line feed gets a carriage return, also at the end of the text, while an existing pair
    // is not doubled.
    EXPECT_EQ(vexa::notice::WithCarriageReturns(L"a\nb\r\nc\n"), L"a\r\nb\r\nc\r\n");
}

TEST_F(NoticeWindowsTest, StartOfferOpensTheMainProgramWithTypeZero) {
    WriteStandInMainProgram(folders_);
    CZunariaDlg dialog;
    WhenOpen<CZunariaDlg>([&](CZunariaDlg& open) {
        ExpectBottomRight(open);
        // Gives the window time to paint before its picture is saved.
        QTest::qWait(50);
        SaveWindow(open, "notice_start_offer");
        ClickNode(open, Node(open, L"open_btn"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(MainArguments(), "-type\n0\n");
}

TEST_F(NoticeWindowsTest, MissingMainProgramIsToldAndNothingStarted) {
    // Lives in the test body because the callbacks that fill it run later, inside DoModal.
    QString shown;
    CZunariaDlg dialog;
    WhenOpen<CZunariaDlg>([&](CZunariaDlg& open) {
        // Has to be set before the click. The message box is modal and holds up ClickNode until it
        // is closed, so only a timer that fires in the box's own event loop can read and accept
        // it. If no box is up by then, shown stays empty and the last comparison fails.
        QTimer::singleShot(100, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        ClickNode(open, Node(open, L"open_btn"));
    });
    // The notice ends with IDOK here too: the result tells which button was chosen, not whether
    // the program could be started.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, QStringLiteral("应用程序不存在"));
}

TEST_F(NoticeWindowsTest, FirmwareNoticeShowsThePhoneAndTheDescriptionLines) {
    WriteStandInMainProgram(folders_);
    vexa::notice::FirmwareNoticeRecord offer;
    offer.version = L"Z1_V2.2.0_20140501";
    offer.sizeMb = L"300";
    // The lines are separated by bare line feeds, although the edit box wants carriage returns as
    // well. The text read back below shows that all three lines arrived.
    offer.description = L"1. 新增省电模式\n2. 修复通话问题\n3. 提升系统流畅度";
    CMobileNoticeDlg dialog(L"Z1", offer);
    WhenOpen<CMobileNoticeDlg>([&](CMobileNoticeDlg& open) {
        ExpectBottomRight(open);
        EXPECT_EQ(std::wstring(Node(open, L"mobile_tip_name")->GetText()), L"Z1");
        // The box holds three lines (the window layer gives its lines back joined by "\n").
        EXPECT_EQ(open.Description().GetWindowText(),
                  L"1. 新增省电模式\n2. 修复通话问题\n3. 提升系统流畅度");
        QTest::qWait(50);
        SaveWindow(open, "notice_firmware");
        ClickNode(open, Node(open, L"ok_btn"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(MainArguments(), "-type\n2\n");
}

TEST_F(NoticeWindowsTest, AppNoticeListsTheAppsAndWritesTheChoiceBack) {
    WriteStandInMainProgram(folders_);
    // The three apps differ in their icons: an existing file, a path that does not exist and an
    // empty path. The list has to show all three items regardless.
    const std::string icon = std::string(std::getenv("VEXA_SOURCE_DIR")) + "/skin/app_icon.svg";
    const std::string xml = folders_.WriteFile(
        "cache/UpdateInfo/UpdateInfo.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><updataNum>3</updataNum>"
        "<AppInfo appName=\"com.vexa.notes\" appSize=\"2.4MB\" oldVer=\"1.0\" newVer=\"1.2\" "
        "iconPath=\"" +
            icon +
            "\" displayName=\"便签\" isUpdate=\"0\"/>"
            "<AppInfo appName=\"com.vexa.music\" appSize=\"8.1MB\" oldVer=\"3.1\" newVer=\"3.4\" "
            "iconPath=\"/missing.png\" displayName=\"\" isUpdate=\"0\"/>"
            "<AppInfo appName=\"com.vexa.clock\" appSize=\"1.0MB\" oldVer=\"2.0\" newVer=\"2.1\" "
            "iconPath=\"\" displayName=\"时钟\" isUpdate=\"0\"/></root>\n");
    vexa::notice::UpdateInfoCache cache;
    ASSERT_TRUE(cache.Load(vexa::text::Utf8ToWide(xml)));
    // The dialog puts the choice into this cache, and the test saves the same object once the
    // dialog has closed.
    CNotavoDlg dialog(cache);
    WhenOpen<CNotavoDlg>([&](CNotavoDlg& open) {
        ExpectBottomRight(open);
        // The greeting depends on the hour at which the test runs, so only the part common to all
        // of them is looked for.
        const std::wstring greeting = Node(open, L"update_num_static")->GetText();
        EXPECT_NE(greeting.find(L"好！动动手升级应用吧！"), std::wstring::npos);
        ASSERT_EQ(open.Items().size(), 3u);
        IPlugin* second = open.Items()[1];
        // The texts of an item are reached by their position after the check box: the name is the
        // second sibling, the installed version the second after the name, and the newest version
        // follows it. Reordering the item's nodes breaks these steps.
        IPlugin* name = CNotavoDlg::CheckBoxOf(second)->GetNextSibling()->GetNextSibling();
        EXPECT_EQ(std::wstring(name->GetText()), L"com.vexa.music") << "no display name";
        EXPECT_EQ(std::wstring(name->GetNextSibling()->GetNextSibling()->GetText()), L"已装:3.1");
        EXPECT_EQ(
            std::wstring(name->GetNextSibling()->GetNextSibling()->GetNextSibling()->GetText()),
            L"最新:3.4");

        // The head box and the items act on each other. Checking the head checks all items, giving
        // "111". Unchecking the second gives "101" and clears the head without touching the
        // others. Checking it again completes the list, and the head comes back by itself.
        IPlugin* head = Node(open, L"list_head_sel_checkbox");
        ClickNode(open, head);
        EXPECT_EQ(open.SelectionMask(), L"111");
        ClickNode(open, CNotavoDlg::CheckBoxOf(second));
        EXPECT_EQ(open.SelectionMask(), L"101");
        EXPECT_EQ(head->GetCheck(), 0);
        ClickNode(open, CNotavoDlg::CheckBoxOf(second));
        EXPECT_EQ(head->GetCheck(), 1) << "the last unchecked item checked";
        // Unchecks the third app, so the selection on leaving is "110".
        ClickNode(open, CNotavoDlg::CheckBoxOf(open.Items()[2]));
        QTest::qWait(50);
        SaveWindow(open, "notice_app_updates");
        ClickNode(open, Node(open, L"key_update_btn"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(MainArguments(), "-type\n1\n");
    ASSERT_TRUE(cache.Save());
    const std::string saved = vexa::test::TempFolders::ReadFile(xml);
    EXPECT_NE(
        saved.find("appName=\"com.vexa.notes\" appSize=\"2.4MB\" oldVer=\"1.0\" newVer=\"1.2\""),
        std::string::npos);
    // The selection "110" has to appear in file order: two marks of 1, then the 0, and no further
    // 1 after it. Searching from first + 1 finds the second mark and not the first again.
    const auto first = saved.find("isUpdate=\"1\"");
    const auto second = saved.find("isUpdate=\"1\"", first + 1);
    const auto third = saved.find("isUpdate=\"0\"");
    EXPECT_LT(first, third);
    EXPECT_LT(second, third);
    EXPECT_EQ(saved.find("isUpdate=\"1\"", third), std::string::npos) << saved;
}

TEST_F(NoticeWindowsTest, EmptyAppListShowsTheGreetingOnly) {
    const std::string xml = folders_.WriteFile("cache/UpdateInfo/UpdateInfo.xml",
                                               "<root><updataNum>0</updataNum></root>");
    vexa::notice::UpdateInfoCache cache;
    ASSERT_TRUE(cache.Load(vexa::text::Utf8ToWide(xml)));
    CNotavoDlg dialog(cache);
    WhenOpen<CNotavoDlg>([&](CNotavoDlg& open) {
        EXPECT_TRUE(open.Items().empty());
        // The mask has one character per item, so without items it is empty.
        EXPECT_EQ(open.SelectionMask(), L"");
        ClickNode(open, Node(open, L"ignore_btn"));
    });
    // Ignoring the notice ends it with IDCANCEL, unlike the buttons that open the main program.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(NoticeWindowsTest, SettingsDialogStoresTheOptionOfItsNotice) {
    CZunariaDlg dialog;
    WhenOpen<CZunariaDlg>([&](CZunariaDlg& open) {
        // Registered inside the notice's callback and before the click on sysOption at its end,
        // because that click opens the settings dialog modally and returns only when it has
        // closed.
        WhenOpen<CSettingDlg>([&](CSettingDlg& settings) {
            EXPECT_EQ(std::wstring(settings.m_pNoticeYes->GetText()),
                      vexa::notice::kStartOptionText);
            // The box follows the stored option, which SetUp wrote as 1.
            EXPECT_EQ(settings.m_pNoticeYes->GetCheck(), 1);
            ClickNode(settings, settings.m_pNoticeNo);
            QTest::qWait(50);
            SaveWindow(settings, "notice_settings");
            ClickNode(settings, Node(settings, L"btn_settings_dlg_ok"));
            // The notice can be closed only after the settings dialog is gone, and this callback
            // still runs inside it. The timer puts the check and the click off until then. It
            // refers to open, which lives until the outer DoModal returns.
            QTimer::singleShot(50, [&open] {
                EXPECT_TRUE(open.IsWindowVisible()) << "the notice stays open";
                ClickNode(open, GetPluginByName(open.GetSafeHwnd(), L"sysClose"));
            });
        });
        ClickNode(open, Node(open, L"sysOption"));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Starts with the opposite of the expected value, so an option that was not read cannot pass.
    int startup = 1;
    ASSERT_TRUE(QLM_IsCheckStartupWhenConnectPhone(&startup));
    EXPECT_EQ(startup, 0);
}

TEST_F(NoticeWindowsTest, FirmwareNoticeSettingsTellTheUpdateOption) {
    // Replaces the settings from SetUp. With the firmware option at 0, the dialog must open with
    // the No box checked.
    folders_.WriteFile("program/Mobivane.ini", "[services]\nCheckMobileWhenConnectPhone=0\n");
    // The kind given here selects both the text and the option that is read and stored. For the
    // firmware notice that is CheckMobileWhenConnectPhone, where the start offer uses
    // CheckStartupWhenConnectPhone.
    CSettingDlg settings(vexa::notice::kFirmwareNotice, nullptr);
    WhenOpen<CSettingDlg>([&](CSettingDlg& open) {
        EXPECT_EQ(std::wstring(open.m_pNoticeYes->GetText()), vexa::notice::kUpdateOptionText);
        EXPECT_EQ(open.m_pNoticeNo->GetCheck(), 1);
        ClickNode(open, open.m_pNoticeYes);
        ClickNode(open, Node(open, L"btn_settings_dlg_ok"));
    });
    EXPECT_EQ(settings.DoModal(), IDOK);
    // Begins at 0, so the 1 below can only come from the stored setting.
    int mobile = 0;
    ASSERT_TRUE(QLM_IsCheckMobileWhenConnectPhone(&mobile));
    EXPECT_EQ(mobile, 1);
}

}  // namespace
