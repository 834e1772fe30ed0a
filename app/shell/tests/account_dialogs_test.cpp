// The login and registration dialogs with the product skin against the simulated account
// service, on the offscreen screen; each leaves its picture in the artifact folder.
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "app/shell/account_pages.h"
#include "app/shell/log_in_dlg.h"
#include "app/shell/login_manager.h"
#include "app/shell/main_frame.h"
#include "app/shell/register_dlg.h"
#include "app/ui/tests/popup_driver.h"
#include "platform/base/text_convert.h"
#include "platform/ui/window_class.h"
#include "platform/web/remote_html_view.h"
#include "platform/web/script_wait.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::account {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using app::test::WhenBoxOpens;
using app::test::WhenOpen;

// Brings up the simulated services, the skin and the login manager for each test, and catches the
// addresses meant for the browser in opened_ so that no real browser starts.
class AccountDialogsTest : public test::ServiceSimulatorTest {
  protected:
    void SetUp() override {
        ServiceSimulatorTest::SetUp();
        // A failed assertion here ends SetUp and the test body is skipped, but TearDown still
        // runs.
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        LoginManager::Create();
        SetBrowserOpener([this](const std::wstring& address) {
            opened_.push_back(address);
            return true;
        });
    }
    void TearDown() override {
        // The opener captured this fixture, so it is removed before the fixture goes away. The
        // rest is undone in the reverse order of SetUp.
        SetBrowserOpener(nullptr);
        LoginManager::Delete();
        ui::test::FlushDeletes();
        ServiceSimulatorTest::TearDown();
    }
    std::wstring Base() const { return text::Utf8ToWide(services_.BaseAddress()); }
    // Counts the login requests that reached the service, which tells a refusal inside the dialog
    // (0) from a refusal by the service (1).
    std::size_t Logins() { return services_.Log().Matching(servicesim::kAccountLoginPath).size(); }

    std::vector<std::wstring> opened_;
};

QWidget* EditWidget(const CTBCEdit& edit) {
    return edit.GetEdit() ? edit.GetEdit()->GetWidget() : nullptr;
}

// A missing node or a null text becomes "<missing>", so a comparison fails with a readable message
// instead of building a string from null.
std::wstring NodeText(CLogInDlg& dialog, const wchar_t* name) {
    IPlugin* node = dialog.m_pRoot->FindChild(name);
    return node && node->GetText() ? node->GetText() : L"<missing>";
}

bool NodeVisible(CLogInDlg& dialog, const wchar_t* name) {
    IPlugin* node = dialog.m_pRoot->FindChild(name);
    return node && Plugin_IsVisible(node);
}

TEST_F(AccountDialogsTest, LoginAsksForNameAndPasswordThenLogsInWithEnter) {
    std::vector<std::wstring> boxes;
    CLogInDlg dialog;
    // The steps are registered before DoModal, because DoModal returns only when the dialog has
    // ended.
    WhenOpen<CLogInDlg>([&](CLogInDlg& open) {
        QWidget* user = EditWidget(open.m_userNameEdit);
        QWidget* password = EditWidget(open.m_passwordEdit);
        ASSERT_TRUE(user && password);
        // The answer to the message box is arranged before the key press that brings the box up.
        // Each text is kept, so that the order of the complaints can be checked after the dialog
        // has closed.
        const auto enterExpectingBox = [&] {
            WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
                boxes.push_back(box.m_strText);
                box.EndDialog(IDOK);
            });
            QTest::keyClick(user, Qt::Key_Return);
        };
        // Both fields are empty here, and the account is asked for first. The second press has a
        // name but no password and leads to the other complaint; neither press sends a request.
        enterExpectingBox();
        open.m_userNameEdit.GetEdit()->SetWindowText(L"alice");
        enterExpectingBox();
        EXPECT_EQ(Logins(), 0u);

        // Esc, Alt+F4 and Tab leave the dialog open.
        QTest::keyClick(user, Qt::Key_Escape);
        QTest::keyClick(user, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(user, Qt::Key_Tab);
        EXPECT_FALSE(open.HasEnded());

        open.m_passwordEdit.GetEdit()->SetWindowText(L"wonderland");
        SaveWindow(open, "account_login_idle");
        // The looks are switched by direct calls that send no login, so the count at the end stays
        // at 1.
        open.ShowBusyLook(L"alice");
        EXPECT_EQ(NodeText(open, login_skin::kLogIn), L"正在登录");
        EXPECT_EQ(NodeText(open, login_skin::kUserName), L"alice");
        EXPECT_FALSE(NodeVisible(open, login_skin::kRegister));
        EXPECT_FALSE(user->isVisible());
        SaveWindow(open, "account_login_busy");
        open.ShowIdleLook();
        EXPECT_EQ(NodeText(open, login_skin::kLogIn), L"登录");
        EXPECT_TRUE(NodeVisible(open, login_skin::kForgetPassword));
        EXPECT_TRUE(user->isVisible());
        // Enter is pressed in the password field this time; the earlier presses came from the name
        // field.
        QTest::keyClick(password, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"请输入帐号", L"请输入密码"}));
    // The typed name was "alice", so the manager holds a different spelling from the one in the
    // edit field.
    EXPECT_EQ(LoginManager::Instance()->GetUserName(), L"Alice");
    EXPECT_EQ(Logins(), 1u);
}

TEST_F(AccountDialogsTest, TheLogInButtonLogsInWithANonAsciiName) {
    CLogInDlg dialog;
    WhenOpen<CLogInDlg>([](CLogInDlg& open) {
        open.m_userNameEdit.GetEdit()->SetWindowText(L"张三");
        open.m_passwordEdit.GetEdit()->SetWindowText(L"密码123");
        ClickNode(open, open.m_pRoot->FindChild(login_skin::kLogIn));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The name read back is longer than the one typed, so merely echoing the input would not pass.
    EXPECT_EQ(LoginManager::Instance()->GetUserName(), L"张三丰");
}

TEST_F(AccountDialogsTest, AFailedLoginReturnsToTheIdleLookSilently) {
    CLogInDlg dialog;
    WhenOpen<CLogInDlg>([&](CLogInDlg& open) {
        open.m_userNameEdit.GetEdit()->SetWindowText(L"alice");
        open.m_passwordEdit.GetEdit()->SetWindowText(L"wrong");
        ClickNode(open, open.m_pRoot->FindChild(login_skin::kLogIn));
        // These checks follow the click directly and so rely on the login having been answered by
        // the time ClickNode returns.
        EXPECT_FALSE(open.HasEnded());
        EXPECT_EQ(NodeText(open, login_skin::kLogIn), L"登录");
        EXPECT_TRUE(NodeVisible(open, login_skin::kRegister));
        EXPECT_TRUE(EditWidget(open.m_userNameEdit)->isVisible());
        // A refusal brings up no message box; the return of the idle look is the only sign of it.
        EXPECT_EQ(app::test::OpenBox(), nullptr);
        // The failed login left the dialog open, so it has to be cancelled for DoModal to return.
        ClickNode(open, open.m_pRoot->FindChild(login_skin::kCancel));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // One request proves that the service refused the password, not a check inside the dialog.
    EXPECT_EQ(Logins(), 1u);
    EXPECT_EQ(LoginManager::Instance()->GetToken(), L"");
}

TEST_F(AccountDialogsTest, LeadsToRegistrationAndToThePasswordPage) {
    CLogInDlg registerWanted;
    WhenOpen<CLogInDlg>(
        [](CLogInDlg& open) { ClickNode(open, open.m_pRoot->FindChild(login_skin::kRegister)); });
    EXPECT_EQ(registerWanted.DoModal(), IDCANCEL);
    // Both ways out end with IDCANCEL; this field alone tells the caller that registration was
    // wanted.
    EXPECT_EQ(registerWanted.m_nRegisterWanted, 1);
    EXPECT_TRUE(opened_.empty());

    CLogInDlg forgotten;
    WhenOpen<CLogInDlg>([](CLogInDlg& open) {
        ClickNode(open, open.m_pRoot->FindChild(login_skin::kForgetPassword));
    });
    EXPECT_EQ(forgotten.DoModal(), IDCANCEL);
    EXPECT_EQ(forgotten.m_nRegisterWanted, 0);
    // The list has exactly one entry, so the password page was opened once and the registration
    // click added nothing.
    EXPECT_EQ(opened_, (std::vector<std::wstring>{Base() + L"/usercenter/GotoA2101.do"}));
}

TEST_F(AccountDialogsTest, TheMainWindowOpensTheRegistrationWhenTheLoginAsksForIt) {
    WNDCLASS windowClass;
    windowClass.className = shell::kMainWindowClass;
    // The class has to be registered before CreateEx can create a window by its name.
    AfxRegisterClass(windowClass);
    auto frame = std::make_unique<CMainFrame>();
    AfxSetMainWnd(frame.get());
    ASSERT_TRUE(frame->CreateEx(0, shell::kMainWindowClass, L"VEXA", WS_POPUP | WS_SYSMENU,
                                RECT{0, 0, 980, 703}, nullptr, 0));
    frame->ShowWindow(SW_SHOW);
    bool registrationOpened = false;
    WhenOpen<CLogInDlg>(
        [](CLogInDlg& open) { ClickNode(open, open.m_pRoot->FindChild(login_skin::kRegister)); });
    // Both handlers are registered before the single click below, since the login and then the
    // registration open in the course of it.
    WhenOpen<CRegisterDlg>([&](CRegisterDlg& open) {
        registrationOpened = true;
        ClickNode(open, open.m_pRoot->FindChild(register_skin::kClose));
    });
    ClickNode(*frame, GetPluginByName(frame->GetSafeHwnd(), L"log_in_btn"));
    // Without this flag the test would also pass if the registration never opened, because its
    // handler would simply not run.
    EXPECT_TRUE(registrationOpened);
    // The global main window is cleared first, so that it does not point to a destroyed frame.
    AfxSetMainWnd(nullptr);
    frame->DestroyWindow();
}

// Runs a script in the page and waits for its value.
QVariant RunScript(web::RemoteHtmlView& view, const QString& script) {
    // Starts as an invalid QVariant, for which isNull() is true, so a script that delivers nothing
    // reads as null.
    QVariant result;
    vexa::web::RunScriptAndWait(*view.page(), script, result);
    return result;
}

// Shows the registration dialog with Create instead of DoModal, so the test body runs while the
// page is loading. view_ belongs to the dialog and is only borrowed here.
class RegisterDialogTest : public AccountDialogsTest {
  protected:
    void SetUp() override {
        AccountDialogsTest::SetUp();
        ASSERT_TRUE(dialog_.Create());
        dialog_.ShowWindow(SW_SHOW);
        view_ = dialog_.m_htmlDlg.View();
        ASSERT_NE(view_, nullptr);
    }
    void TearDown() override {
        dialog_.DestroyWindow();
        AccountDialogsTest::TearDown();
    }
    // Both conditions are needed: a moment in which both nodes or neither are visible does not
    // count as shown.
    bool Shown() const {
        return Plugin_IsVisible(dialog_.m_pWebWnd) && !Plugin_IsVisible(dialog_.m_pConnecting);
    }
    bool WaitUntilShown() {
        return ui::test::WaitFor([this] { return Shown(); }, 60000);
    }
    std::wstring PageUrl() const { return view_->url().toString().toStdWString(); }

    CRegisterDlg dialog_;
    web::RemoteHtmlView* view_ = nullptr;
};

TEST_F(RegisterDialogTest, ShowsConnectingUntilTheRegistrationPageIsComplete) {
    // Has to be checked before any waiting, while the page is still loading.
    EXPECT_TRUE(Plugin_IsVisible(dialog_.m_pConnecting));
    EXPECT_FALSE(Plugin_IsVisible(dialog_.m_pWebWnd));
    SaveWindow(dialog_, "account_register_connecting");
    ASSERT_TRUE(WaitUntilShown());
    EXPECT_EQ(PageUrl(), Base() + L"/newuser/transmitPCReg");
    // The address the dialog reports has to agree with that of the web view itself.
    EXPECT_EQ(dialog_.m_htmlDlg.CurrentUrl(), PageUrl());
    // Give the page a moment to paint before its picture is taken.
    QTest::qWait(300);
    SaveWindow(dialog_, "account_register_page");
    // The page cannot reach the program: prompt() gets no answer.
    EXPECT_TRUE(RunScript(*view_, QStringLiteral("prompt('ext:anything', '[]')")).isNull());
}

TEST_F(RegisterDialogTest, TheAgreementOpensInTheBrowserAndOnlyItsExactAddress) {
    ASSERT_TRUE(WaitUntilShown());
    // The trailing 1 gives the script a plain value to return.
    RunScript(*view_, QStringLiteral("document.getElementById('agreement_link').click(); 1"));
    ASSERT_TRUE(ui::test::WaitFor([this] { return !opened_.empty(); }, 60000));
    EXPECT_EQ(opened_, (std::vector<std::wstring>{Base() + L"/newuser/agreement.jsp"}));
    // Time for a wrongly followed link to change the page; without the pause the checks below
    // could pass too early.
    QTest::qWait(200);
    EXPECT_EQ(PageUrl(), Base() + L"/newuser/transmitPCReg");
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(dialog_.HasEnded());

    // The service has no page of that spelling: it loads inside, fails, and the dialog keeps
    // showing that it connects.
    RunScript(*view_, QStringLiteral("location.href = '/newuser/Agreement.jsp'; 1"));
    ASSERT_TRUE(ui::test::WaitFor(
        [this] { return PageUrl() == Base() + L"/newuser/Agreement.jsp"; }, 60000))
        << text::WideToUtf8(PageUrl());
    QTest::qWait(300);
    EXPECT_FALSE(Shown());
    // Still only the agreement from the first click: the address with the capital A was not sent
    // to the browser.
    EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(RegisterDialogTest, KeysStayWithThePageAndSelectAllIsSwallowed) {
    ASSERT_TRUE(WaitUntilShown());
    // Counted before the keys are sent, so that a window opened by Ctrl+N would show up as a
    // difference.
    const int windows = QApplication::topLevelWidgets().size();
    // The caret is placed after "abc" with nothing selected, so a selection found later can only
    // come from the keys.
    RunScript(*view_, QStringLiteral("var f = document.getElementById('reg_name');"
                                     "f.value = 'abc'; f.focus(); f.setSelectionRange(3, 3); 1"));
    // The web view takes its keyboard input through a focus proxy widget; the view itself is used
    // only when there is none.
    QWidget* target = view_->focusProxy() ? view_->focusProxy() : view_;
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Escape);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
    QTest::qWait(200);
    EXPECT_FALSE(dialog_.HasEnded());
    EXPECT_TRUE(dialog_.IsWindowVisible());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    const QVariant selected =
        RunScript(*view_, QStringLiteral("var f = document.getElementById('reg_name');"
                                         "f.selectionEnd - f.selectionStart"));
    // End minus start is 3 - 3 = 0; a select-all that reached the field would give 3 - 0 = 3.
    EXPECT_EQ(selected.toInt(), 0);
    // Enter in the field has not sent the form off to another page either.
    EXPECT_EQ(PageUrl(), Base() + L"/newuser/transmitPCReg");
}

}  // namespace
}  // namespace vexa::account
