// Edit boxes over a skinned dialog: where they sit, how they follow the dialog, Tab between
// them, that they go with the dialog, and that a password typed into one never reaches the
// log. Also the edit that hides itself on Enter.
#include "app/ui/tbc_edit.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/ui/skin_objects.h"
#include "app/ui/skinned_window.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/vexa_edit.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/geometry.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

// The two placeholders are 200 by 30, at y = 40 and y = 90. The rectangles expected in the tests
// are derived from these numbers, so change them together.
constexpr char kSkin[] =
    "<skin><font name='font_default' family='sans-serif' size='12'/>"
    "<layout name='edits_dialog' width='300' height='200'>"
    "  <panel name='form' x='0' y='0' width='300' height='200'>"
    "    <text name='user_box' x='10' y='40' width='200' height='30'/>"
    "    <text name='password_box' x='10' y='90' width='200' height='30'/>"
    "  </panel>"
    "</layout></skin>";

constexpr DWORD kUserStyle = 0x90000080;      // WS_POPUP | WS_VISIBLE | ES_AUTOHSCROLL
constexpr DWORD kPasswordStyle = 0x900000A0;  // the same with ES_PASSWORD

// A dialog like the account login: the password box made first, then the user name box;
// Tab moves between them.
class EditsDialog : public CSkinDialog {
  public:
    EditsDialog() : CSkinDialog(123, nullptr) {}
    // This body runs before the two edit members are destroyed, so the window goes while they
    // still exist. A test may have destroyed the window already, hence the check.
    ~EditsDialog() override {
        if (GetSafeHwnd()) {
            DestroyWindow();
        }
        CTBCEdit::ReleaseAll();
    }

    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
            // Tab is taken before the base class or the edit sees it, and TRUE stops its further
            // handling. The handle limits the move to this dialog's edits.
            CTBCEdit::FocusNext(GetSafeHwnd());
            return TRUE;
        }
        return CSkinDialog::PreTranslateMessage(msg);
    }

    CTBCEdit m_password;
    CTBCEdit m_user;

  protected:
    BOOL OnInitDialog() override {
        // The layout has to be bound first, because each Create looks up its placeholder by name.
        // The order of the two Create calls is also the Tab order: password, then user name.
        BindLayout(L"edits_dialog");
        MoveWindow(100, 120, 300, 200);
        m_password.Create(GetSafeHwnd(), L"form", L"password_box", kPasswordStyle);
        m_user.Create(GetSafeHwnd(), L"form", L"user_box", kUserStyle);
        return TRUE;
    }
};

class TbcEditTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string skin = folders_.WriteFile("skin/config.xml", kSkin);
        // The skin must be loaded before the dialog is created, as OnInitDialog binds a layout
        // from it.
        ASSERT_TRUE(LoadAppSkin(text::Utf8ToWide(skin)));
        ASSERT_TRUE(dialog_.Create());
        dialog_.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitFor([this] { return dialog_.IsWindowVisible() != FALSE; }));
    }
    void TearDown() override {
        // The reverse of SetUp: the dialog and its edits go first, then deletions still pending
        // are run, and only then is the skin released, whose font the edits use.
        dialog_.DestroyWindow();
        FlushDeletes();
        ReleaseAppSkin();
    }

    // The edit's window rectangle relative to the dialog's.
    RECT Offset(const CTBCEdit& edit) {
        RECT dialog{}, rect{};
        dialog_.GetWindowRect(&dialog);
        edit.GetEdit()->GetWindowRect(&rect);
        // With the dialog's corner taken off, the expected rectangles are the same wherever the
        // dialog stands.
        OffsetRect(&rect, -dialog.left, -dialog.top);
        return rect;
    }
    static bool Focused(const CTBCEdit& edit) {
        return WaitFor([&edit] { return CWnd::GetFocus() == edit.GetEdit(); });
    }

    vexa::test::TempFolders folders_;
    EditsDialog dialog_;
};

TEST_F(TbcEditTest, EditsLieOverTheirPlaceholders16PixelsHigh) {
    ASSERT_NE(dialog_.m_user.GetEdit(), nullptr);
    // The edit is 5 px in from each side of the placeholder, 15 to 205, and centred in its height:
    // 40 + (30 - 16) / 2 = 47, down to 63. The password box gives 90 + 7 = 97 in the same way.
    EXPECT_EQ(Offset(dialog_.m_user), (RECT{15, 47, 205, 63}));
    EXPECT_EQ(Offset(dialog_.m_password), (RECT{15, 97, 205, 113}));
    EXPECT_EQ(dialog_.m_user.GetEdit()->GetFont(), SkinFont());
    // Being a top-level window, the edit is not moved or clipped as a child would be, so it has to
    // be kept in step with the dialog.
    EXPECT_TRUE(dialog_.m_user.GetEdit()->GetWidget()->isWindow())
        << "a window of its own, not a child of the dialog";
    // The cast is unchecked and relies on the edit's widget being a QLineEdit.
    auto* password = static_cast<QLineEdit*>(dialog_.m_password.GetEdit()->GetWidget());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

TEST_F(TbcEditTest, EditsFollowTheDialogAndHideWhileItIsMinimised) {
    dialog_.MoveWindow(220, 160, 300, 200);
    // The offsets must be right as soon as MoveWindow returns; nothing is awaited here, unlike
    // after minimising.
    EXPECT_EQ(Offset(dialog_.m_user), (RECT{15, 47, 205, 63}));
    EXPECT_EQ(Offset(dialog_.m_password), (RECT{15, 97, 205, 113}));

    dialog_.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([this] { return !dialog_.m_user.GetEdit()->IsWindowVisible(); }));
    EXPECT_FALSE(dialog_.m_password.GetEdit()->IsWindowVisible());

    dialog_.ShowWindow(SW_RESTORE);
    EXPECT_TRUE(WaitFor([this] {
        return dialog_.m_user.GetEdit()->IsWindowVisible() &&
               dialog_.m_password.GetEdit()->IsWindowVisible();
    })) << "they come back with the dialog";
}

TEST_F(TbcEditTest, TabMovesTheFocusRoundTheEditsInCreationOrder) {
    CWnd* user = dialog_.m_user.GetEdit();
    CWnd* password = dialog_.m_password.GetEdit();
    CTBCEdit::FocusNext(dialog_.GetSafeHwnd());
    EXPECT_TRUE(Focused(dialog_.m_password)) << "none had it: the first";
    // The key is sent to the edit's widget, yet the dialog's PreTranslateMessage must get it,
    // although the edit is a window of its own.
    QTest::keyClick(password->GetWidget(), Qt::Key_Tab);
    EXPECT_TRUE(Focused(dialog_.m_user));
    QTest::keyClick(user->GetWidget(), Qt::Key_Tab);
    EXPECT_TRUE(Focused(dialog_.m_password)) << "after the last comes the first";
    EXPECT_TRUE(static_cast<QLineEdit*>(password->GetWidget())->text().isEmpty())
        << "the dialog took the Tab";
}

TEST_F(TbcEditTest, ALoneEditOrAMissingPlaceholderIsHarmless) {
    EditsDialog other;
    ASSERT_TRUE(other.Create());
    other.ShowWindow(SW_SHOW);
    CTBCEdit lone;
    // A placeholder that is not found does not make Create fail: the edit exists, but with an
    // empty rectangle at the dialog's top left corner.
    ASSERT_TRUE(lone.Create(other.GetSafeHwnd(), L"form", L"no_such_box", kUserStyle));
    RECT dialogRect{}, rect{};
    other.GetWindowRect(&dialogRect);
    lone.GetEdit()->GetWindowRect(&rect);
    EXPECT_EQ(rect, (RECT{dialogRect.left, dialogRect.top, dialogRect.left, dialogRect.top}));

    CWnd single;
    ASSERT_TRUE(
        single.CreateEx(0, L"single", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
    CTBCEdit only;
    ASSERT_TRUE(only.Create(single.GetSafeHwnd(), L"form", L"user_box", kUserStyle));
    CWnd* before = CWnd::GetFocus();
    // With one edit there is nowhere to move to, and with a null handle there is no dialog: the
    // focus stays where it was in both cases.
    CTBCEdit::FocusNext(single.GetSafeHwnd());
    CTBCEdit::FocusNext(nullptr);
    EXPECT_EQ(CWnd::GetFocus(), before);
    // Both windows are destroyed while lone and only still exist. Left to scope exit, the edit
    // objects would go before the windows they belong to.
    single.DestroyWindow();
    other.DestroyWindow();
}

TEST_F(TbcEditTest, EditsGoWithTheirDialog) {
    // The handles are taken beforehand, because they are still needed once the windows are gone.
    const HWND user = dialog_.m_user.GetEditHandle();
    const HWND password = dialog_.m_password.GetEditHandle();
    const HWND dialog = dialog_.GetSafeHwnd();
    dialog_.DestroyWindow();
    EXPECT_FALSE(IsWindow(user));
    EXPECT_FALSE(IsWindow(password));
    FlushDeletes();
    CTBCEdit::FocusNext(dialog);  // forgotten: nothing happens
}

TEST_F(TbcEditTest, APasswordNeverReachesTheLog) {
    ASSERT_EQ(LOG_Init(), 1);
    // At the most detailed level no message is filtered out, so the search below covers whatever
    // typing, Tab, Enter and closing may log.
    LOG_Level(LOG_SEVERITY_VERBOSE);
    CWnd* password = dialog_.m_password.GetEdit();
    password->SetFocus();
    ASSERT_TRUE(Focused(dialog_.m_password));
    TypeText(password->GetWidget(), QStringLiteral("Geheim-7310"));
    EXPECT_EQ(password->GetWindowText(), L"Geheim-7310") << "the dialog can read it";
    QTest::keyClick(password->GetWidget(), Qt::Key_Tab);
    QTest::keyClick(dialog_.m_user.GetEdit()->GetWidget(), Qt::Key_Return);
    EXPECT_TRUE(dialog_.HasEnded()) << "Enter in an edit is the dialog's OK";
    dialog_.DestroyWindow();
    // Logging is ended before the file is read.
    LOG_Free();
    const std::string log =
        vexa::test::TempFolders::ReadFile(folders_.programFolder() + "/log/app_ui_tests.log");
    EXPECT_EQ(log.find("Geheim-7310"), std::string::npos);
    // The level is shared by the whole program, so it is set back for the tests that follow.
    LOG_Level(LOG_SEVERITY_INFO);
}

TEST(VexaEdit, EnterHidesIt) {
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, L"parent", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 60}, nullptr, 0));
    CVexaEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 190, 30}, &parent, 1));
    QTest::keyClicks(edit.GetWidget(), "2.3");
    EXPECT_TRUE(edit.IsWindowVisible());
    QTest::keyClick(edit.GetWidget(), Qt::Key_Return);
    EXPECT_FALSE(edit.IsWindowVisible());
    // Hiding is not clearing: the owner can still read what was typed.
    EXPECT_EQ(edit.GetWindowText(), L"2.3");
    parent.DestroyWindow();
}

}  // namespace
}  // namespace vexa::app::test
