// The main window in this process on the offscreen screen, with the product skin: its tabs
// and pages, the messages other windows send it, the close behaviour with the close-option
// dialog, the competitor warning, and a picture of the window as a test artefact.
#include "app/shell/main_frame.h"
#include "app/shell/competitor_suites.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/apps/page/app_page.h"
#include "app/apps/task/ui/task_animate_wnd.h"
#include "app/apps/task/ui/task_manage_wnd.h"
#include "app/shell/main_frame_placement.h"
#include "app/ui/about_dlg.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/popup_driver.h"
#include "platform/base/process.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_endpoint_adapter.h"
#include "settings/QLM.h"
#include "testsupport/temp_folders.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::OpenBox;
using app::test::SaveWindow;
using app::test::WhenOpen;
using ui::test::FlushDeletes;
using ui::test::WaitFor;

// Gives each test the product skin and the window class, but leaves opening to the test, which may
// first store settings or change the skin or process list. folders_ is declared before frame_, so
// it is destroyed after it.
class MainFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        WNDCLASS windowClass;
        windowClass.className = kMainWindowClass;
        AfxRegisterClass(windowClass);
    }
    void TearDown() override {
        // Not the main window while it goes, so that no quit is posted to the test's loop.
        AfxSetMainWnd(nullptr);
        // A test may end with a frame whose window was never made or has already closed;
        // DestroyWindow is called then too.
        if (frame_) {
            frame_->DestroyWindow();
            frame_.reset();
        }
        FlushDeletes();
    }

    // The frame is made the main window before its window is created. The closing wait runs the
    // event loop, so posted messages are handled before the test goes on.
    void Open() {
        frame_ = std::make_unique<CMainFrame>();
        AfxSetMainWnd(frame_.get());
        ASSERT_TRUE(frame_->CreateEx(0, kMainWindowClass, L"VEXA手机祖纳", WS_POPUP | WS_SYSMENU,
                                     RECT{0, 0, 980, 703}, nullptr, 0));
        frame_->ShowWindow(SW_SHOW);
        QTest::qWait(20);  // the after-create message
    }

    HWND Window() const { return frame_->GetSafeHwnd(); }
    IPlugin* Node(const wchar_t* name) const { return GetPluginByName(Window(), name); }

    vexa::test::TempFolders folders_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameTest, OpensCentredWithSixTabsAndTheHomePage) {
    Open();
    RECT placed{};
    frame_->GetWindowRect(&placed);
    // The expected place is worked out from the work area, not from the 980 by 703 rectangle
    // passed to CreateEx.
    const RECT expected = PlaceMainFrame(GetWorkArea());
    EXPECT_EQ(placed.left, expected.left);
    EXPECT_EQ(placed.top, expected.top);
    EXPECT_EQ(placed.Width(), expected.Width());
    EXPECT_EQ(placed.Height(), expected.Height());

    // No phone is attached here, which leaves Messages and Contacts disabled while the other four
    // tabs can be used.
    const struct {
        Tab tab;
        bool enabled;
    } tabs[] = {{Tab::Home, true}, {Tab::Messages, false}, {Tab::Contacts, false},
                {Tab::Apps, true}, {Tab::Pictures, true},  {Tab::Themes, true}};
    for (const auto& t : tabs) {
        IPlugin* button = frame_->TabButton(t.tab);
        ASSERT_NE(button, nullptr) << static_cast<int>(t.tab);
        EXPECT_EQ(button->IsDisabled() == 0, t.enabled) << static_cast<int>(t.tab);
    }
    EXPECT_NE(frame_->Page(Tab::Home), nullptr);
    EXPECT_EQ(frame_->CurrentPage(), frame_->Page(Tab::Home));
    EXPECT_EQ(frame_->Page(Tab::Apps), nullptr) << "other pages wait for their tab";
    EXPECT_NE(Node(L"calibrate_ctrl_text"), nullptr);
    EXPECT_TRUE(frame_->Page(Tab::Home)->IsWindowVisible());
    SaveWindow(*frame_, "main_frame");

    // The update button tells the version and that no newer one is known.
    const std::wstring caption = Node(L"Update_SW_Btn")->GetText();
    // A search that may start only at position 0, which makes it a test for the prefix.
    EXPECT_EQ(caption.rfind(L"当前版本为:", 0), 0u);
    EXPECT_NE(caption.find(L"(当前已是最新版本)"), std::wstring::npos);
    EXPECT_TRUE(Node(L"Update_SW_Btn")->IsDisabled());
}

TEST_F(MainFrameTest, TheTaskCentreButtonsShowTheHiddenTaskCentreAndDownloadsFlyToThem) {
    Open();
    using app::test::OpenWindowOf;
    EXPECT_EQ(OpenWindowOf<task::CTaskManageWnd>(), nullptr) << "made hidden";
    ClickNode(*frame_, Node(L"task_center_button"));
    task::CTaskManageWnd* centre = OpenWindowOf<task::CTaskManageWnd>();
    ASSERT_NE(centre, nullptr);
    ClickNode(*centre, GetPluginByName(centre->GetSafeHwnd(), L"wnd_close_btn"));
    EXPECT_FALSE(centre->IsWindowVisible());
    // OpenWindowOf finds visible windows only, so null means hidden here, as it did before the
    // click. The window itself still exists, which is why centre could be asked on the line above.
    EXPECT_EQ(OpenWindowOf<task::CTaskManageWnd>(), nullptr);

    // A point in screen coordinates. Its address stays good because SendMessage returns only after
    // the message is handled.
    POINT start{300, 600};
    frame_->SendMessage(VM_START_TASK_ANIMATION, reinterpret_cast<WPARAM>(&start), 0);
    task::CTaskAnimateWnd* icon = OpenWindowOf<task::CTaskAnimateWnd>();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !icon->IsWindowVisible(); }, 30000));
    RECT button{};
    Node(L"task_center_layout")->GetRect(&button);
    // The flight aims at the middle of the layout's bottom edge. The point is in client
    // coordinates until ClientToScreen makes it comparable with start.
    POINT end{button.left + (button.right - button.left) / 2, button.bottom};
    frame_->ClientToScreen(&end);
    RECT last{};
    icon->GetWindowRect(&last);
    // The way is cut into 30 steps in whole pixels, and the icon is last placed at step 29. With
    // an end at x 800 a step is 500 / 30 = 16, so the icon stops at 300 + 29 * 16 = 764. Upwards
    // the step is negative and also rounds towards zero: from 600 to 50 it is -18, which ends at
    // 78.
    EXPECT_EQ(last.left, start.x + 29 * ((end.x - start.x) / 30));
    EXPECT_EQ(last.top, start.y + 29 * ((end.y - start.y) / 30));
}

TEST_F(MainFrameTest, WithoutItsLayoutTheWindowIsNotMadeAndWaitersAreReleased) {
    // Replaces the skin that SetUp loaded. The test calls CreateEx itself because Open takes a
    // failure to create the window as a test failure.
    ASSERT_TRUE(app::LoadAppSkin(app::test::EngineTestSkinPath()));  // no "mainframe" there
    frame_ = std::make_unique<CMainFrame>();
    EXPECT_FALSE(
        frame_->CreateEx(0, kMainWindowClass, L"", WS_POPUP, RECT{0, 0, 980, 703}, nullptr, 0));
    EXPECT_EQ(frame_->GetSafeHwnd(), nullptr);
    EXPECT_FALSE(platform::NamedObject::IsHeld(platform::object_names::kInitOver))
        << "a waiter for the window learns that it failed";
}

TEST_F(MainFrameTest, ATabMakesItsPageOnceAndSwitchingHidesTheOther) {
    Open();
    ClickNode(*frame_, frame_->TabButton(Tab::Apps));
    CTabPageWnd* apps = frame_->Page(Tab::Apps);
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(frame_->CurrentPage(), apps);
    EXPECT_TRUE(apps->IsWindowVisible());
    EXPECT_FALSE(frame_->Page(Tab::Home)->IsWindowVisible());
    EXPECT_NE(dynamic_cast<CAppPage*>(apps), nullptr);

    ClickNode(*frame_, frame_->TabButton(Tab::Home));
    EXPECT_FALSE(apps->IsWindowVisible());
    ClickNode(*frame_, frame_->TabButton(Tab::Apps));
    // The same pointer as before shows that switching only hides a page and keeps it for the next
    // visit.
    EXPECT_EQ(frame_->Page(Tab::Apps), apps) << "no second page";
    EXPECT_TRUE(apps->IsWindowVisible());

    ClickNode(*frame_, frame_->TabButton(Tab::Contacts));
    EXPECT_EQ(frame_->Page(Tab::Contacts), nullptr) << "a disabled tab does nothing";

    // Closing the apps page destroys it; its tab makes a new one.
    frame_->SendMessage(VM_CLOSE_APP_PAGE, 0, 0);
    EXPECT_EQ(frame_->Page(Tab::Apps), nullptr);
    frame_->SendMessage(VM_CLOSE_APP_PAGE, 0, 0);  // none left: only the update cache is saved
    ClickNode(*frame_, frame_->TabButton(Tab::Apps));
    ASSERT_NE(frame_->Page(Tab::Apps), nullptr);
    EXPECT_TRUE(frame_->Page(Tab::Apps)->IsWindowVisible());
}

TEST_F(MainFrameTest, AnswersTheMessagesOfOtherWindows) {
    Open();
    // The answer comes back through the pointer in the first parameter; VM_QUERY_TRUE also gives 1
    // as its result.
    int answer = 0;
    EXPECT_EQ(frame_->SendMessage(VM_QUERY_TRUE, reinterpret_cast<WPARAM>(&answer), 0), 1);
    EXPECT_EQ(answer, 1);
    // Starts at 7 so that the 0 must have been written by the handler and is not just left over.
    answer = 7;
    frame_->SendMessage(VM_QUERY_INSTALLING, reinterpret_cast<WPARAM>(&answer), 0);
    EXPECT_EQ(answer, 0);

    frame_->SendMessage(VM_SELECT_TAB, 5, 0);  // themes: not selectable this way
    EXPECT_EQ(frame_->Page(Tab::Themes), nullptr);
    // The parameter is the tab's number counted from zero: Home is 0, Pictures 4 and Themes 5. The
    // button's check mark follows the selected page.
    frame_->SendMessage(VM_SELECT_TAB, 4, 0);
    EXPECT_EQ(frame_->CurrentPage(), frame_->Page(Tab::Pictures));
    EXPECT_TRUE(frame_->TabButton(Tab::Pictures)->GetCheck());

    // Without a session a connected notice changes nothing.
    frame_->SendMessage(VM_DEVICE_CONNECTED, 0, 0);
    EXPECT_TRUE(frame_->TabButton(Tab::Messages)->IsDisabled());
    EXPECT_FALSE(frame_->IsDeviceConnected());

    // A disconnect closes the phone file manager's window.
    CWnd fileManager;
    ASSERT_TRUE(fileManager.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50},
                                     nullptr, 0));
    frame_->SetFileManagerWindow(fileManager.GetSafeHwnd());
    frame_->SendMessage(VM_DEVICE_DISCONNECTED, 0, 0);
    EXPECT_EQ(fileManager.GetSafeHwnd(), nullptr);
    // Leaves the frame without a handle to a window that has gone.
    frame_->SetFileManagerWindow(nullptr);

    // A firmware offer handed over as copy data goes to the home page, which asks for a
    // phone first; other data is not taken.
    std::wstring asked;
    // Set up before the message is sent, because the box opens while SendMessage is still running
    // and has to be ended from inside that call.
    app::test::WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        asked = box.m_strText;
        box.EndDialog(IDOK);
    });
    const std::string path = "/tmp/TempFirmareInfo.xml";
    COPYDATASTRUCT offer;
    offer.dwData = kWebFirmwareRequest;
    // The length is in bytes without a closing zero, 24 for this path; dwData tells the receiver
    // what kind of data it is.
    offer.cbData = static_cast<DWORD>(path.size());
    offer.lpData = path.data();
    // The result is FALSE for a firmware offer as well as for unknown data, so the text of the box
    // is what shows that the offer was taken.
    EXPECT_EQ(frame_->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&offer)), FALSE);
    EXPECT_EQ(asked, L"请先连接您的手机，再重新尝试此功能！");
    offer.dwData = 9;
    EXPECT_EQ(frame_->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&offer)), FALSE);

    // A firmware file to flash needs a connected phone.
    asked.clear();
    app::test::WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        asked = box.m_strText;
        box.EndDialog(IDOK);
    });
    auto file = std::make_shared<std::wstring>(L"/tmp/update.zip");
    // Taken before the move below empties file. A posted message is handled later, so the string's
    // ownership goes along with the message.
    const LPARAM address = reinterpret_cast<LPARAM>(file.get());
    ASSERT_TRUE(::PostMessage(Window(), VM_FLASH_FIRMWARE_FILE, 0, address, std::move(file)));
    // Waits for the box to close as well as for its text, so that no dialog is left open when the
    // test ends.
    ASSERT_TRUE(WaitFor([&] { return !asked.empty() && !OpenBox(); }));
    EXPECT_EQ(asked, L"请先连接手机");
}

TEST_F(MainFrameTest, CloseWithoutQuestionHidesOrMinimisesAndTheTrayBringsItBack) {
    // Enquiry 0 means close without asking. The close option then decides: 1 hides the window and
    // 0 ends it.
    ASSERT_TRUE(QLM_SetEnquiryOfAppCloseOption(0));
    ASSERT_TRUE(QLM_SetAppCloseOption(1));
    Open();
    frame_->OnCloseButton();
    ASSERT_TRUE(frame_->GetSafeHwnd()) << "the program keeps running";
    // Whether there is a notification area depends on the desktop the test runs on, so both
    // outcomes are accepted.
    if (frame_->IsTrayIconShown()) {
        EXPECT_FALSE(frame_->IsWindowVisible());
    } else {
        // No notification area here: the window is minimised, never out of reach.
        EXPECT_TRUE(WaitFor([&] { return frame_->GetWidget()->isMinimized(); }));
    }
    frame_->SendMessage(VM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
    // Without an icon the test does not rely on the double click alone and also sends the tray
    // menu's restore command.
    if (!frame_->IsTrayIconShown()) {
        frame_->SendMessage(WM_COMMAND, kTrayRestoreCommand, 0);
    }
    EXPECT_TRUE(
        WaitFor([&] { return frame_->IsWindowVisible() && !frame_->GetWidget()->isMinimized(); }));
}

TEST_F(MainFrameTest, CloseWithTheQuestionCancelledDoesNothing) {
    ASSERT_TRUE(QLM_SetEnquiryOfAppCloseOption(1));
    // Option 0 would end the window, so a window that is still open shows that cancelling stopped
    // the close.
    ASSERT_TRUE(QLM_SetAppCloseOption(0));
    Open();
    // Has to be arranged before OnCloseButton, which opens the dialog and waits for it. The node
    // name is spelled as in the skin.
    app::test::WhenOpen<CCloseTipDlg>([](CCloseTipDlg& dialog) {
        ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), L"button_cancle"));
    });
    frame_->OnCloseButton();
    QTest::qWait(20);
    EXPECT_TRUE(frame_->GetSafeHwnd());
    EXPECT_TRUE(frame_->IsWindowVisible());
    int enquiry = 0;
    QLM_GetEnquiryOfAppCloseOption(&enquiry);
    EXPECT_EQ(enquiry, 1) << "nothing stored";
}

TEST_F(MainFrameTest, TrayClicksAreIgnoredWhileADialogIsOpen) {
    ASSERT_TRUE(QLM_SetEnquiryOfAppCloseOption(1));
    Open();
    // Starts as true, so the test also fails if the dialog never opens and the callback never
    // runs.
    bool minimisedMeanwhile = true;
    app::test::WhenOpen<CCloseTipDlg>([&](CCloseTipDlg& dialog) {
        // The double click arrives while the close question is open; it must neither hide nor
        // minimise the window behind it.
        frame_->SendMessage(VM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
        QTest::qWait(20);
        minimisedMeanwhile = !frame_->IsWindowVisible() || frame_->GetWidget()->isMinimized();
        ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), L"Button_Close"));
    });
    frame_->OnCloseButton();
    EXPECT_FALSE(minimisedMeanwhile);
    EXPECT_TRUE(frame_->IsWindowVisible());
}

TEST_F(MainFrameTest, TheCloseQuestionStoresWhatItShowsEachTime) {
    ASSERT_TRUE(QLM_SetEnquiryOfAppCloseOption(1));
    ASSERT_TRUE(QLM_SetAppCloseOption(0));
    Open();
    // Each round: how often the box is clicked, and the question asked again after it.
    const struct {
        int boxClicks;
        int askAgain;
    } rounds[] = {{1, 0}, {0, 1}, {2, 1}};
    // One click ticks the box and stores 0, no further question. No click leaves it unticked and
    // stores 1. Two clicks tick and untick it, which stores 1 again.
    for (const auto& round : rounds) {
        // The first round stores 0, and with that the next close would ask nothing and the
        // callback would not run. The setting is read at each close, so changing it with the
        // window open is enough.
        ASSERT_TRUE(QLM_SetEnquiryOfAppCloseOption(1));
        app::test::WhenOpen<CCloseTipDlg>([&round](CCloseTipDlg& dialog) {
            EXPECT_TRUE(dialog.m_pMinimizeToTray->GetCheck()) << "hiding is offered first";
            EXPECT_FALSE(dialog.m_pNoNotifyAgain->GetCheck()) << "the box starts unticked";
            for (int i = 0; i < round.boxClicks; ++i) {
                ClickNode(dialog, dialog.m_pNoNotifyAgain);
            }
            ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), L"button_ok"));
        });
        frame_->OnCloseButton();
        int enquiry = -1;
        int option = -1;
        QLM_GetEnquiryOfAppCloseOption(&enquiry);
        QLM_GetAppCloseOption(&option);
        EXPECT_EQ(enquiry, round.askAgain) << round.boxClicks << " clicks";
        // The stored option began as 0; OK replaces it with the choice the dialog showed, hiding.
        EXPECT_EQ(option, 1);
        ASSERT_TRUE(frame_->GetSafeHwnd()) << "hidden, not closed";
        // Brings the hidden window back for the next round.
        frame_->SendMessage(WM_COMMAND, kTrayRestoreCommand, 0);
    }
}

TEST_F(MainFrameTest, TheOptionsMenusAboutItemShowsTheAboutDialog) {
    Open();
    bool shown = false;
    // The dialog is ended from inside its own callback. SendMessage returns only after that, so
    // shown is settled when it is checked.
    app::test::WhenOpen<CAbout>([&shown](CAbout& dialog) {
        shown = dialog.IsWindowVisible();
        dialog.EndDialog(IDCANCEL);
    });
    frame_->SendMessage(VM_SHOW_ABOUT, 0, 0);
    EXPECT_TRUE(shown);
}

TEST_F(MainFrameTest, CloseOptionZeroEndsTheWindow) {
    ASSERT_TRUE(QLM_SetEnquiryOfAppCloseOption(0));
    ASSERT_TRUE(QLM_SetAppCloseOption(0));
    Open();
    // This window goes during the test, before TearDown could clear the main window, so it is
    // cleared here.
    AfxSetMainWnd(nullptr);
    frame_->OnCloseButton();
    EXPECT_TRUE(WaitFor([&] { return frame_->GetSafeHwnd() == nullptr; }));
}

TEST_F(MainFrameTest, ARunningCompetitorSuiteIsWarnedOfOnce) {
    // Set before Open because the check runs soon after the window is created. The list holds one
    // ordinary process and one competitor, so a match has to come from the name.
    shell::SetProcessLister([] {
        return std::vector<platform::ProcessEntry>{{1, "bash", 0}, {2, "91 PC Suite.exe", 0}};
    });
    int boxes = 0;
    std::wstring text;
    // Ends every message box that opens and counts it; it stops with the test.
    QTimer poll;
    HWND lastBox = nullptr;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CVexaMessageBoxImpl* box = OpenBox();
        // The timer can fire again while the same box is still closing; remembering its handle
        // keeps one box from being counted twice.
        if (box && box->GetSafeHwnd() != lastBox) {
            lastBox = box->GetSafeHwnd();
            ++boxes;
            text = box->m_strText;
            box->EndDialog(IDOK);
        }
    });
    poll.start(1);
    Open();
    EXPECT_TRUE(WaitFor([&] { return boxes == 1; }, 2000));
    // Sends the after-create message a second time. The frame remembers that it has warned, so the
    // count stays at 1 although the competitor is still listed.
    frame_->PostMessage(VM_AFTER_CREATE, 0, 0);
    QTest::qWait(100);
    EXPECT_EQ(boxes, 1) << "one warning";
    EXPECT_NE(text.find(L"其他品牌的手机管理软件"), std::wstring::npos);
    EXPECT_TRUE(frame_->HasWarnedOfCompetitors());
    // The lister belongs to the whole program, so later tests get an empty process list again, as
    // no_competitor_suites.cpp sets it up.
    shell::SetProcessLister([] { return std::vector<platform::ProcessEntry>{}; });
}

}  // namespace
}  // namespace vexa::shell
