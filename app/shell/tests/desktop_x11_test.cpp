// The main window on a real X server under a window manager (the X11 stage), used as a user
// would use it, with real clicks and keys: logging in with the sample account of the simulated
// account service, typing a proxy password in the settings dialog opened from the options
// menu, and, with the simulated phone connected, finding a contact by typing into the search
// box and giving it an organisation in the editor's pop-up. Each leaves a picture of the
// screen in the artifact folder.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/contact_page.h"
#include "app/contacts/edit_org_popup_wnd.h"
#include "app/shell/device_connector.h"
#include "app/shell/log_in_dlg.h"
#include "app/shell/login_manager.h"
#include "app/shell/main_frame.h"
#include "app/shell/settings_dlg.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/multi_select_popup_list.h"
#include "app/ui/popup_menu.h"
#include "app/ui/tests/popup_driver.h"
#include "common/korlib.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/simulator.h"
#include "pinyin/KW.h"
#include "platform/ui/tests/x_input.h"
#include "platform/ui/window_class.h"
#include "servicesim/services/account_service.h"
#include "settings/QLM.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::shell {
namespace {

using app::test::CentreOf;
using app::test::OpenBox;
using app::test::OpenWindowOf;
using app::test::WhenOpen;
using ui::test::ClickInWindow;
using ui::test::ClickWindowCentre;
using ui::test::PressKey;
using ui::test::RaiseThroughWindowManager;
using ui::test::SaveScreen;
using ui::test::TypeKeys;
using ui::test::WaitFor;

// Upper limit in milliseconds for a single wait, not a pause. The wait for the login token has a
// longer limit of its own.
constexpr int kDeadlineMs = 30000;
// Loopback address shared by the simulated phone, its discovery service and the Korlib.ini written
// for the program. The three must agree, or the program would look for the phone where nothing
// answers.
constexpr const char* kPhoneAddress = "127.0.0.199";
// An array with static storage, because its address travels in a posted message and is read after
// the posting call has returned.
constexpr wchar_t kWifiCode[] = L"1234";

// Asks the top-level window that holds the widget, since a child widget normally has no native
// window of its own. A missing widget, or a window without a native handle yet, counts as not
// exposed, so this can be polled while a window is still being created.
bool Exposed(const CWnd& window) {
    const QWidget* widget = window.GetWidget();
    const QWindow* handle = widget ? widget->window()->windowHandle() : nullptr;
    return handle && handle->isExposed();
}

// The keyboard is with this widget: its window is the active one and it has the focus.
bool HasKeyboard(const QWidget* widget) {
    return widget && QApplication::focusWidget() == widget &&
           QApplication::activeWindow() == widget->window();
}

// A click where the node of the window lies.
bool ClickNode(const CWnd& window, IPlugin* node) {
    // A missing node is recorded as a failure and answered with false, without a click. The check
    // is an EXPECT because an ASSERT can't be used in a function that returns a value.
    EXPECT_NE(node, nullptr);
    return node && ClickInWindow(window, CentreOf(node));
}

// Holds the skin, login manager, main window and message-box poll that each desktop case needs.
// SetUp prepares everything except the window. A test calls OpenFrame itself, which lets a derived
// fixture write the program's configuration before korInitialize runs.
class DesktopX11Test : public test::ServiceSimulatorTest {
  protected:
    void SetUp() override {
        // Comes before any set-up, so a skipped run creates nothing. GoogleTest calls TearDown
        // after a skip too, which is why TearDown repeats this condition.
        if (!ui::test::InX11Stage()) {
            GTEST_SKIP() << "runs in the X11 stage (tools/x11-stage.sh)";
        }
        // The base fixture comes first here and last in TearDown, so services_ is there for as
        // long as the login manager and the window are.
        ServiceSimulatorTest::SetUp();
        ASSERT_EQ(LKW_Init(), 1);
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        WNDCLASS windowClass;
        // OpenFrame creates the window under this same class name, so the class has to be
        // registered first.
        windowClass.className = kMainWindowClass;
        AfxRegisterClass(windowClass);
        LoginManager::Create();
        // A message box is answered and kept, and a drop-down list that a click which missed
        // its target opened is closed: a failing case ends instead of waiting.
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            // The text is copied before the box is ended, while the box is still there to be read.
            // Timer ticks are also delivered inside the nested event loop of a modal box, so a box
            // can be answered while the code that opened it waits.
            if (CVexaMessageBoxImpl* box = OpenBox()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
            CloseStrayList<CMultiSelectPopupList>();
            CloseStrayList<CVexaComboPopupList>();
        });
        boxPoll_.start(20);
    }
    void TearDown() override {
        if (!ui::test::InX11Stage()) {
            return;
        }
        // Stopped first, so that no tick looks for boxes or lists while the windows are being
        // destroyed.
        boxPoll_.stop();
        AfxSetMainWnd(nullptr);
        // Null when the test ended before OpenFrame made the window. The frame goes before
        // korCleanup, so it doesn't outlive the device library it was opened with.
        if (frame_) {
            frame_->DestroyWindow();
            frame_.reset();
        }
        ui::test::FlushDeletes();
        korCleanup();
        // theApp outlives the single test, so a device list left in it would be carried into the
        // next one.
        theApp.SetDeviceList(nullptr, 0);
        LoginManager::Delete();
        ServiceSimulatorTest::TearDown();
    }

    // Starts the device library, then creates and shows the main window, and returns once the
    // window is exposed. Clicks aimed at it before that could be lost.
    void OpenFrame() {
        ASSERT_NE(korInitialize(), nullptr);
        frame_ = std::make_unique<CMainFrame>();
        AfxSetMainWnd(frame_.get());
        ASSERT_TRUE(frame_->CreateEx(0, kMainWindowClass, L"VEXA手机祖纳", WS_POPUP | WS_SYSMENU,
                                     RECT{0, 0, 980, 703}, nullptr, 0));
        frame_->ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitFor([this] { return Exposed(*frame_); }, kDeadlineMs));
    }
    template <class List>
    static void CloseStrayList() {
        // These tests open no such list on purpose, so finding one is a failure. It is recorded as
        // non-fatal, so the rest of the tick still runs, and the list is destroyed so that the
        // next tick doesn't report it again.
        if (List* list = OpenWindowOf<List>()) {
            ADD_FAILURE() << "a click landed on a button of the main window";
            list->DestroyWindow();
        }
    }
    IPlugin* FrameNode(const wchar_t* name) const {
        return GetPluginByName(frame_->GetSafeHwnd(), name);
    }

    // Null until OpenFrame has run.
    std::unique_ptr<CMainFrame> frame_;
    QTimer boxPoll_;
    // Texts of the message boxes answered so far, in order. The login and settings cases expect it
    // to stay empty.
    std::vector<std::wstring> boxTexts_;
};

TEST_F(DesktopX11Test, LogsInByTypingTheSampleAccountIntoTheLoginDialog) {
    OpenFrame();
    // Set once the script has begun. "No login dialog is open" is also true before the dialog
    // appears, so without this flag the wait after the click could pass at once.
    bool scripted = false;
    WhenOpen<CLogInDlg>([&](CLogInDlg& dialog) {
        scripted = true;
        CWnd* name = dialog.m_userNameEdit.GetEdit();
        CWnd* password = dialog.m_passwordEdit.GetEdit();
        ASSERT_TRUE(name && password);
        ASSERT_TRUE(WaitFor([&] { return Exposed(dialog) && Exposed(*name) && Exposed(*password); },
                            kDeadlineMs));
        // Clicks, waits for the keyboard and only then types, since keys sent earlier would go to
        // whichever widget had the focus. It then waits for the whole text, so the next field
        // isn't clicked while keys are still on their way.
        const auto typeInto = [](CWnd& edit, const QString& text) {
            ClickWindowCentre(edit);
            EXPECT_TRUE(WaitFor([&] { return HasKeyboard(edit.GetWidget()); }, kDeadlineMs))
                << "the click did not give the edit the keyboard";
            TypeKeys(text);
            EXPECT_TRUE(WaitFor(
                [&] { return QString::fromStdWString(edit.GetWindowText()) == text; }, kDeadlineMs))
                << edit.GetWindowText().size() << " characters arrived";
        };
        typeInto(*name, QStringLiteral("alice"));
        typeInto(*password, QStringLiteral("wonderland"));
        SaveScreen("x11_login");
        PressKey(QStringLiteral("Return"));
        // A dialog that Enter didn't close is cancelled here, so the case fails with a message
        // instead of leaving the dialog open.
        if (!WaitFor([&] { return dialog.HasEnded(); }, kDeadlineMs)) {
            ADD_FAILURE() << "Enter did not log in";
            dialog.EndDialog(IDCANCEL);
        }
    });
    ASSERT_TRUE(ClickNode(*frame_, FrameNode(L"log_in_btn")));
    ASSERT_TRUE(
        WaitFor([&] { return scripted && OpenWindowOf<CLogInDlg>() == nullptr; }, kDeadlineMs));
    // The closing of the dialog and the arrival of the token are waited for separately, as the
    // first doesn't prove the second.
    ASSERT_TRUE(WaitFor([] { return !LoginManager::Instance()->GetToken().empty(); }, 60000));
    EXPECT_EQ(services_.Log().Matching(servicesim::kAccountLoginPath).size(), 1u);
    // The name typed was "alice"; the capital letter shows that this isn't merely the typed text
    // handed back.
    EXPECT_EQ(LoginManager::Instance()->GetUserName(), L"Alice");
    // The streamed message is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(boxTexts_.empty())
        << "first message: " << std::string(boxTexts_.front().begin(), boxTexts_.front().end());
    ASSERT_TRUE(
        WaitFor([this] { return Plugin_IsVisible(FrameNode(L"welcome_user")) != 0; }, kDeadlineMs));
    SaveScreen("x11_logged_in");
}

TEST_F(DesktopX11Test, TypesAProxyPasswordInTheSettingsOpenedFromTheOptionsMenu) {
    OpenFrame();
    bool scripted = false;
    // Registered before the menu is opened, so the script is in place when the dialog appears.
    WhenOpen<CSettingsDlg>([&](CSettingsDlg& dialog) {
        scripted = true;
        ASSERT_TRUE(WaitFor([&] { return Exposed(dialog); }, kDeadlineMs));
        // The user brings the main window to the front: the dialog stays above it.
        ASSERT_TRUE(RaiseThroughWindowManager(*frame_));
        ClickNode(dialog, dialog.Node(L"tab_btn_proxy_settings"));
        ClickNode(dialog, dialog.Node(L"IE_proxy_radio"));
        // The password field shows only after the tab and the radio button have been chosen, so
        // the click has to wait for it.
        ASSERT_TRUE(WaitFor([&] { return Plugin_IsVisible(dialog.Node(L"ie_proxy_pw_bt")) != 0; },
                            kDeadlineMs));
        ClickNode(dialog, dialog.Node(L"ie_proxy_pw_bt"));
        // The node clicked is a drawn field; the keys go to the edit of the dialog, which must
        // have taken the focus first.
        EXPECT_TRUE(WaitFor([&] { return HasKeyboard(dialog.Edit().GetWidget()); }, kDeadlineMs));
        TypeKeys(QStringLiteral("s3cret!pw"));
        EXPECT_TRUE(
            WaitFor([&] { return dialog.Edit().GetWindowText() == L"s3cret!pw"; }, kDeadlineMs));
        SaveScreen("x11_settings_proxy");
        ClickNode(dialog, dialog.Node(L"btn_settings_dlg_ok"));
        if (!WaitFor([&] { return dialog.HasEnded(); }, kDeadlineMs)) {
            ADD_FAILURE() << "OK did not close the dialog";
            dialog.EndDialog(IDCANCEL);
        }
    });
    // The options menu: its third row opens the settings.
    ASSERT_TRUE(ClickNode(*frame_, FrameNode(L"sysOption")));
    CMenuWnd* menu = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Looked up again at each poll, so after a successful wait the pointer is set and its
            // window can take a click.
            menu = OpenWindowOf<CMenuWnd>();
            return menu && Exposed(*menu);
        },
        kDeadlineMs));
    SaveScreen("x11_options_menu");
    // Rows are counted from zero: two row heights skip the first two rows, and 10 more pixels land
    // inside the third.
    ASSERT_TRUE(ClickInWindow(*menu, QPoint(30, 2 * CMenuListBox::kRowHeight + 10)));
    ASSERT_TRUE(
        WaitFor([&] { return scripted && OpenWindowOf<CSettingsDlg>() == nullptr; }, kDeadlineMs));
    // Read back from the settings store after the dialog has closed, so this checks what was saved
    // and not what the edit showed.
    InternetSettings stored{};
    ASSERT_TRUE(QLM_GetInternetSettings(&stored));
    EXPECT_EQ(stored.proxyUsage, 1);
    EXPECT_EQ(std::wstring(stored.proxyPassword), L"s3cret!pw");
    EXPECT_TRUE(boxTexts_.empty());
}

class ContactsX11Test : public DesktopX11Test {
  protected:
    void SetUp() override {
        DesktopX11Test::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be looked at here before the phone is started.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        phone_.Store().UseSamplePhone(7);
        {
            // The store is changed under its lock, and the braces release the lock before the
            // phone starts.
            auto lock = phone_.Store().Lock();
            phonesim::PhoneContact contact;
            phonesim::ContactRow name;
            name.Data(3) = "张";
            name.Data(2) = "三丰";
            contact.Rows(phonesim::kRowName).push_back(name);
            phone_.Store().Section<phonesim::ContactsSection>().AddContact(std::move(contact));
        }
        ASSERT_TRUE(phone_.Start());
        ASSERT_TRUE(phone_.Discovery().Start(kPhoneAddress, 0));
        // Written after both services have started, because they were given port 0 and their real
        // ports are known only then. The bridge program named here doesn't exist, which leaves
        // Wi-Fi as the way to the phone.
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                               std::to_string(phone_.ProtocolPort()) +
                               "\n[discovery]\nAddress=" + kPhoneAddress +
                               "\nPort=" + std::to_string(phone_.Discovery().Port()) + "\n");
    }

    // The row of the list that shows the name; 0 when none does.
    static PbRow RowNamed(CPbListWnd& list, const std::wstring& name) {
        // A linear search; if several contacts show the same name, the first in the order of the
        // map is returned.
        for (const auto& [row, contact] : list.RowMap()) {
            if (CPbListWnd::NameText(*contact) == name) {
                return row;
            }
        }
        return 0;
    }

    phonesim::PhoneSimulator phone_{phonesim::SimulatorOptions{kPhoneAddress, 0}};
};

TEST_F(ContactsX11Test, FindsAContactByTypingAndTypesItsOrganisationIntoThePopup) {
    OpenFrame();
    frame_->PostMessage(VM_CONNECT_DEVICE, CDeviceConnector::WIFI,
                        reinterpret_cast<LPARAM>(kWifiCode));
    ASSERT_TRUE(WaitFor([this] { return frame_->IsDeviceConnected(); }, kDeadlineMs));
    ASSERT_TRUE(
        WaitFor([this] { return !frame_->TabButton(Tab::Contacts)->IsDisabled(); }, kDeadlineMs));
    ASSERT_TRUE(ClickNode(*frame_, frame_->TabButton(Tab::Contacts)));
    CContactPage* page = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            // The cast gives null while there is no contact page, and the poll goes on. More than
            // 300 rows means that the sample contacts are in the list, which also makes the drop
            // below 20 after the search meaningful.
            page = dynamic_cast<CContactPage*>(frame_->Page(Tab::Contacts));
            return page && page->ToolbarStateNow() == CContactPage::kLoaded &&
                   page->List().RowCount() > 300;
        },
        kDeadlineMs));

    // The initials of 张三丰, typed into the search box.
    CWnd& search = page->SearchBox().m_edit;
    ASSERT_TRUE(ClickWindowCentre(search));
    ASSERT_TRUE(WaitFor([&] { return HasKeyboard(search.GetWidget()); }, kDeadlineMs));
    ASSERT_TRUE(TypeKeys(QStringLiteral("zsf")));
    CPbListWnd& list = page->List();
    ASSERT_TRUE(WaitFor(
        [&] {
            // An idle search helper alone could mean that the search hasn't begun, so the list
            // must also have shrunk and must show the contact.
            return page->SearchHelper().IsIdle() && list.RowCount() < 20 &&
                   RowNamed(list, L"张三丰") != 0;
        },
        kDeadlineMs))
        << list.RowCount() << " rows";
    EXPECT_EQ(search.GetWindowText(), L"zsf");
    SaveScreen("x11_contacts_search");

    // Its row, then the organisation button of the editor.
    RECT rows{};
    list.RowList()->GetRect(&rows);
    const int index = RowList_GetRowIndex(list.RowList(), RowNamed(list, L"张三丰"));
    ASSERT_GE(index, 0);
    // The middle of the row in window coordinates. With a list top of 0, rows 40 high, index 2 and
    // a scroll position of 30, y is 0 + 80 + 20 - 30 = 70.
    ASSERT_TRUE(ClickInWindow(
        list, QPoint((rows.left + rows.right) / 2, rows.top + index * CPbListWnd::kRowHeight +
                                                       CPbListWnd::kRowHeight / 2 -
                                                       list.ScrollPosition())));
    CContactEditCtrl& editor = page->Editor();
    // The editor must show this contact before its button is clicked, or the organisation could go
    // to the one shown before.
    ASSERT_TRUE(WaitFor([&] { return editor.Data().displayName == L"张三丰"; }, kDeadlineMs));
    ASSERT_TRUE(ClickNode(editor, GetPluginByName(editor.GetSafeHwnd(), L"modify_org")));
    CEditOrgPopupWnd& popup = editor.OrgPopup();
    ASSERT_TRUE(WaitFor([&] { return popup.IsWindowVisible() && Exposed(popup); }, kDeadlineMs));
    // The user brings the main window to the front: the pop-up stays above it.
    ASSERT_TRUE(RaiseThroughWindowManager(*frame_));

    ASSERT_TRUE(ClickWindowCentre(popup.m_company));
    ASSERT_TRUE(WaitFor([&] { return HasKeyboard(popup.m_company.GetWidget()); }, kDeadlineMs))
        << "the click did not give the company box the keyboard";
    ASSERT_TRUE(TypeKeys(QStringLiteral("Vexa Labs")));
    ASSERT_TRUE(
        WaitFor([&] { return popup.m_company.GetWindowText() == L"Vexa Labs"; }, kDeadlineMs));
    SaveScreen("x11_contact_organisation");

    // A click outside the pop-up closes it; the editor takes the organisation.
    RECT frameRect{};
    frame_->GetClientRect(&frameRect);
    // Half the width and 8 pixels above the bottom edge: a client area of 980 by 703 gives the
    // point (490, 695).
    ASSERT_TRUE(ClickInWindow(*frame_, QPoint(frameRect.Width() / 2, frameRect.Height() - 8)));
    ASSERT_TRUE(WaitFor([&] { return !popup.IsWindowVisible(); }, kDeadlineMs));
    // The pop-up hides and the editor takes the text as two separate waits, so neither order is
    // assumed. With only the company filled in, the combined organisation text is the company
    // alone.
    ASSERT_TRUE(WaitFor([&] { return editor.Data().company == L"Vexa Labs"; }, kDeadlineMs));
    EXPECT_EQ(editor.Data().organisationText, L"Vexa Labs");
    EXPECT_TRUE(editor.m_bModified);
}

}  // namespace
}  // namespace vexa::shell
