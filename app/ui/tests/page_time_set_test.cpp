// The slide duration dialog driven like a user, and the edits that show the skin font.
#include "app/ui/mms_page_time_set_dlg.h"

#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>

#include "app/ui/edit_wnd.h"
#include "app/ui/mms_text_edit.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/popup_driver.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

namespace skin = page_time_skin;

// The first test checks these two texts against the string table; later ones compare them with the
// boxes that opened.
const std::wstring kMaxText = L"最大页面时间为60s!";
const std::wstring kMinText = L"最小页面时间为1s!";

// Runs the dialog; `script` drives it once open. Every message box that opens meanwhile is
// answered with OK and its text kept in `boxes`.
class PageTimeSetTest : public MainWindowTest {
  protected:
    // A message box blocks the script that caused it, so it is answered from a timer, which still
    // fires while the box is waiting.
    void SetUp() override {
        MainWindowTest::SetUp();
        QObject::connect(&answer_, &QTimer::timeout, [this] {
            // A box that was already told to end may still be found on the next tick; skipping it
            // keeps its text from being recorded twice.
            if (CVexaMessageBoxImpl* box = OpenBox(); box && !box->HasEnded()) {
                boxes_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        answer_.start(1);
    }
    // The script is registered first because DoModal blocks until the script, or the dialog's own
    // handling of a key or button, ends it.
    INT_PTR Run(CMmsPageTimeSetDlg& dialog,
                const std::function<void(CMmsPageTimeSetDlg&)>& script) {
        WhenOpen<CMmsPageTimeSetDlg>(script);
        return dialog.DoModal();
    }
    static void Click(CMmsPageTimeSetDlg& open, const wchar_t* node) {
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), node));
    }
    // Clears the edit first, so that the typed text replaces the opening seconds instead of
    // joining them. Typing nothing therefore leaves the edit empty.
    static void Type(CMmsPageTimeSetDlg& open, const QString& text) {
        open.m_edit.SetWindowText(L"");
        open.m_edit.SetFocus();
        TypeText(open.m_edit.GetWidget(), text);
    }

    QTimer answer_;
    std::vector<std::wstring> boxes_;
};

TEST_F(PageTimeSetTest, OpensWithTheSlidesSecondsAndTheCaretAtTheStart) {
    EXPECT_EQ(LoadResString(CMmsPageTimeSetDlg::kMaxMessageId), kMaxText);
    EXPECT_EQ(LoadResString(CMmsPageTimeSetDlg::kMinMessageId), kMinText);
    // Zero stands for a caller that leaves m_nInitSeconds alone; it is not passed to the dialog.
    for (const int seconds : {12, 0}) {
        CMmsPageTimeSetDlg dialog(&main_);
        const bool setByCaller = seconds != 0;
        if (setByCaller) {
            dialog.m_nInitSeconds = seconds;
        }
        std::wstring shown;
        int caret = -1;
        Run(dialog, [&](CMmsPageTimeSetDlg& open) {
            auto* edit = static_cast<QLineEdit*>(open.m_edit.GetWidget());
            // The caret may reach the start only some time after the dialog opens, so the test
            // waits for it rather than reading it once.
            ASSERT_TRUE(WaitFor([edit] { return edit->cursorPosition() == 0; }));
            caret = edit->cursorPosition();
            shown = open.m_edit.GetWindowText();
            EXPECT_EQ(open.m_edit.GetFont(), SkinFont());
            if (setByCaller) {
                SaveWindow(open, "page_time_set_dlg");
            }
            Click(open, skin::kCancel);
        });
        EXPECT_EQ(shown, setByCaller ? L"12" : L"5") << "5 seconds unless the caller says";
        EXPECT_EQ(caret, 0);
    }
}

// A refused number still closes the dialog with IDOK, after one message, and m_nSeconds is then 5.
// Typing 75 shows the maximum text and gives 5, while 60 is accepted as it stands. An empty edit
// is treated like 0, and Enter behaves as the OK button does.
TEST_F(PageTimeSetTest, OkTakesTheNumberAndRefusesOneOutOfRange) {
    const struct {
        QString typed;
        bool byEnter;
        int seconds;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {"75", false, 5, {kMaxText}}, {"0", false, 5, {kMinText}}, {"", false, 5, {kMinText}},
        {"60", false, 60, {}},        {"1", false, 1, {}},         {"30", true, 30, {}},
        {"61", true, 5, {kMaxText}},
    };
    for (const auto& c : cases) {
        boxes_.clear();
        CMmsPageTimeSetDlg dialog(&main_);
        // No case expects 9, so a result of 5 cannot be mistaken for the seconds the dialog opened
        // with.
        dialog.m_nInitSeconds = 9;
        const INT_PTR result = Run(dialog, [&](CMmsPageTimeSetDlg& open) {
            Type(open, c.typed);
            if (c.byEnter) {
                Key(open, Qt::Key_Return);
            } else {
                Click(open, skin::kOk);
            }
        });
        EXPECT_EQ(result, IDOK) << c.typed.toStdString();
        EXPECT_EQ(dialog.m_nSeconds, c.seconds) << c.typed.toStdString();
        EXPECT_EQ(boxes_, c.boxes) << c.typed.toStdString();
    }
}

// At a limit the button shows a message and leaves the number: 60 stays 60 on plus, 1 stays 1 on
// minus. An empty edit counts as 0, so plus gives 1, while minus writes 0 and shows the minimum
// text.
TEST_F(PageTimeSetTest, PlusAndMinusStepWithinTheLimits) {
    const struct {
        const wchar_t* start;
        const wchar_t* button;
        const wchar_t* after;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {L"59", skin::kPlus, L"60", {}},        {L"60", skin::kPlus, L"60", {kMaxText}},
        {L"7", skin::kReduce, L"6", {}},        {L"1", skin::kReduce, L"1", {kMinText}},
        {L"", skin::kReduce, L"0", {kMinText}}, {L"", skin::kPlus, L"1", {}},
    };
    for (const auto& c : cases) {
        boxes_.clear();
        CMmsPageTimeSetDlg dialog(&main_);
        std::wstring after;
        const INT_PTR result = Run(dialog, [&](CMmsPageTimeSetDlg& open) {
            open.m_edit.SetWindowText(c.start);
            Click(open, c.button);
            // Read before Esc closes the dialog and its edit.
            after = open.m_edit.GetWindowText();
            Key(open, Qt::Key_Escape);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(after, c.after) << text::WideToUtf8(c.start);
        EXPECT_EQ(boxes_, c.boxes) << text::WideToUtf8(c.start);
    }
}

// Leading spaces are skipped, a sign is accepted and reading stops at the first character that is
// no digit, so "  7s" gives 7. Text without a number gives 0, and values too large for an int stop
// at its limits instead of wrapping.
TEST(PageTimeNumber, ReadsAsASignedNumber) {
    const struct {
        std::wstring text;
        int value;
    } cases[] = {
        {L"42", 42},
        {L"  7s", 7},
        {L"-3", -3},
        {L"+8", 8},
        {L"", 0},
        {L"abc", 0},
        {L"99999999999", INT_MAX},
        {L"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMmsPageTimeSetDlg::ReadNumber(c.text), c.value) << text::WideToUtf8(c.text);
    }
}

// Child windows need a parent, so each test gets a visible one that also records the messages it
// receives.
class SkinFontEditTest : public ProductSkinTest {
  protected:
    void SetUp() override {
        ProductSkinTest::SetUp();
        ASSERT_TRUE(parent_.CreateEx(0, L"parent", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 200},
                                     nullptr, 0));
    }
    void TearDown() override { parent_.DestroyWindow(); }

    RecordingWindow parent_;
};

TEST_F(SkinFontEditTest, AnEditWindowIsFilledByItsValidatingEdit) {
    CEditWnd window;
    ASSERT_TRUE(
        window.Create(L"EditWnd", L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 40}, &parent_, 7));
    CContactEditBox& edit = window.GetEdit();
    EXPECT_EQ(edit.GetDlgCtrlID(), CEditWnd::kEditId);
    EXPECT_EQ(edit.m_nInputMode, InputAny);
    EXPECT_EQ(edit.m_nMaxLength, -1);
    EXPECT_EQ(edit.GetFont(), SkinFont());
    // Without this, the font check above would also pass if the skin fell back to the stock font.
    EXPECT_NE(SkinFont(), GetStockObject(DEFAULT_GUI_FONT)) << "the skin has its font";
    RECT rect{};
    edit.GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates; converted to the window's own, a filling edit starts
    // at (0, 0) and is 210 - 10 = 200 wide and 40 - 10 = 30 high.
    window.ScreenToClient(&rect);
    EXPECT_EQ(rect, (RECT{0, 0, 200, 30}));

    window.MoveWindow(10, 10, 300, 50);
    edit.GetWindowRect(&rect);
    window.ScreenToClient(&rect);
    EXPECT_EQ(rect, (RECT{0, 0, 300, 50})) << "it follows the window's size";

    edit.SetWindowText(L"旅行 2024");
    EXPECT_EQ(edit.GetWindowText(), L"旅行 2024");
}

TEST_F(SkinFontEditTest, AValidatingEditKeepsToItsLimit) {
    CContactEditBox edit;
    edit.m_nMaxLength = 4;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, &parent_, 3));
    // Each character past the limit is refused with a message box.
    int refused = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&refused] {
        // The edit waits while its box is open, so the box must be ended here before typing can go
        // on.
        if (CVexaMessageBoxImpl* box = OpenBox(); box && box->IsWindowVisible()) {
            ++refused;
            box->EndDialog(IDOK);
        }
    });
    answer.start(1);
    // Six characters against a limit of 4: the first four stay, then 5 and 6 are refused with one
    // box each.
    TypeText(edit.GetWidget(), QStringLiteral("123456"));
    EXPECT_EQ(edit.GetWindowText(), L"1234");
    EXPECT_EQ(refused, 2);
}

TEST_F(SkinFontEditTest, TheSlideTextEditShowsTheSkinFontAndPassesChangesOn) {
    CMmsTextEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 60}, &parent_, 5));
    EXPECT_EQ(edit.GetFont(), SkinFont());
    // Creating the edit may already have sent WM_COMMAND, so the test counts from here and expects
    // exactly one more.
    const size_t before = parent_.Count(WM_COMMAND);
    edit.SetWindowText(L"第一页");
    EXPECT_EQ(parent_.Count(WM_COMMAND), before + 1);
    // For a control's notification, the high word of wParam carries the code and the low word the
    // control's id.
    EXPECT_EQ(HIWORD(parent_.Last(WM_COMMAND)->wParam), EN_CHANGE);
}

}  // namespace
}  // namespace vexa::app::test
