/*
 * Feeds an edit box pasted text, typed keys and the Enter and Escape keys, and checks the text it
 * keeps, the messages it shows and where the focus goes. The fixture places the box in a parent
 * window, which receives the focus when the input ends. Pasting goes through a helper that closes
 * the message boxes and returns their texts, so one table can cover the input modes, the length
 * limit and the forbidden characters.
 */
#include "app/ui/contact_edit_box.h"

#include <gtest/gtest.h>

#include "app/ui/tests/popup_driver.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

class ContactEditBoxTest : public ProductSkinTest {
  protected:
    void SetUp() override {
        ProductSkinTest::SetUp();
        ASSERT_TRUE(parent_.CreateEx(0, L"parent", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 200},
                                     nullptr, 0));
        ASSERT_TRUE(box_.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{0, 0, 300, 24},
                                &parent_, 100));
    }
    void TearDown() override {
        // The box is destroyed before the window that holds it.
        box_.DestroyWindow();
        parent_.DestroyWindow();
    }

    // Sets the text as a paste does and returns the messages shown, closing each box.
    std::vector<std::wstring> Paste(const std::wstring& text) {
        std::vector<std::wstring> shown;
        // A message box holds up SetWindowText until it is closed, so nothing after that call
        // could close it. The timer fires inside the box's own event loop instead. It is declared
        // after the list it fills and is therefore destroyed first.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&shown] {
            if (CVexaMessageBoxImpl* open = OpenBox()) {
                // The text is read before EndDialog, while the box is still open.
                shown.push_back(open->m_strText);
                open->EndDialog(IDOK);
            }
        });
        watch.start(1);
        box_.SetWindowText(text.c_str());
        return shown;
    }

    RecordingWindow parent_;
    CContactEditBox box_;
};

TEST_F(ContactEditBoxTest, RefusedTextsAreMendedWithTheMessageOfTheFirstRuleBroken) {
    struct Case {
        const char* what;
        int mode;
        int maxLength;
        std::wstring forbidden;
        std::wstring pasted;
        std::wstring kept;
        std::wstring message;  // empty: no message
    };
    const std::wstring twentyFive = L"1234567890123456789012345";
    // Limits are tested one character past the edge where that matters: 15 letters are cut to 14
    // and 7 Chinese characters to 6. Both 0 and -1 mean no maximum, so 25 characters pass. In the
    // phone row the "+" stays while the blank and the "-" go.
    const Case cases[] = {
        {"digits", InputDigits, -1, L"", L"13a8", L"138", L"只能输入数字"},
        {"latin short name", InputShortName, -1, L"", L"abcdefghijklmno", L"abcdefghijklmn",
         L"不能超过6个中文字符，或14个英文字符"},
        {"chinese short name", InputShortName, -1, L"", L"一二三四五六七", L"一二三四五六",
         L"不能超过6个中文字符，或14个英文字符"},
        {"too long", InputPhoneChars, 20, L"", twentyFive, twentyFive.substr(0, 20),
         L"不能超过20个字符。"},
        {"no maximum (0)", InputPhoneChars, 0, L"", twentyFive, twentyFive, L""},
        {"no maximum (-1)", InputDigits, -1, L"", L"1a" + twentyFive, L"1" + twentyFive,
         L"只能输入数字"},
        {"phone characters", InputPhoneChars, -1, L"", L"+86 138-0013", L"+861380013",
         L"只能输入以下字符：\n0123456789+*,#pwPWnN"},
        {"no chinese", InputNoChinese, -1, L"", L"Li 李", L"Li ", L"不能输入中文字符"},
        {"forbidden", InputAny, -1, L"/:", L"a/b:c", L"abc", L"不能输入下列任何字符之一：\n/:"},
        // The mode's message only, though the text was also too long; the cut holds anyway.
        {"mode before length", InputDigits, 3, L"", L"1a2345", L"123", L"只能输入数字"},
        {"forbidden before length", InputAny, 2, L"/", L"a/bcd", L"ab",
         L"不能输入下列任何字符之一：\n/"},
        {"accepted", InputDigits, 5, L"/", L"12345", L"12345", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same box serves all cases, so mode, length and forbidden characters are all set
        // again each time; otherwise a rule from the previous row would still apply.
        box_.m_nInputMode = c.mode;
        box_.m_nMaxLength = c.maxLength;
        box_.m_strForbiddenChars = c.forbidden;
        const std::vector<std::wstring> shown = Paste(c.pasted);
        EXPECT_EQ(box_.GetWindowText(), c.kept);
        if (c.message.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            // Compares the whole list, so a second message for the same paste would fail as well.
            EXPECT_EQ(shown, std::vector<std::wstring>{c.message});
        }
        // The flag is a global one, so it has to be down again after each paste, with or without a
        // message.
        EXPECT_FALSE(g_bContactEditBoxFiltering);
    }
}

TEST_F(ContactEditBoxTest, TypedCharactersAreFilteredOneByOne) {
    box_.SetDigitsMode();
    EXPECT_EQ(box_.m_nInputMode, InputDigits);
    // Prepared before typing, because the refused "a" opens a box in the middle of TypeText and
    // the "8" can arrive only after it is closed.
    WhenBoxOpens([](CVexaMessageBoxImpl& open) { open.EndDialog(IDOK); });
    box_.SetFocus();
    TypeText(box_.GetWidget(), QStringLiteral("13a8"));
    EXPECT_EQ(box_.GetWindowText(), L"138");
}

TEST_F(ContactEditBoxTest, EnterAndEscapeEndTheInputOnlyWhenAsked) {
    // Returns the result instead of asserting, so that the ASSERT in the test body can end the
    // test itself.
    const auto focusOnBox = [this] {
        box_.SetFocus();
        return WaitFor([this] { return CWnd::GetFocus() == &box_; });
    };
    ASSERT_TRUE(focusOnBox());
    QTest::keyClick(box_.GetWidget(), Qt::Key_Return);
    EXPECT_EQ(CWnd::GetFocus(), &box_) << "not asked to end on Enter";

    // The same key now hands the focus to the parent; m_bEscaped stays false, which tells this
    // ending from Escape.
    box_.m_bEndOnEnter = TRUE;
    QTest::keyClick(box_.GetWidget(), Qt::Key_Return);
    EXPECT_EQ(CWnd::GetFocus(), &parent_);
    EXPECT_FALSE(box_.m_bEscaped);

    // Enter gave the focus away, so the box needs it back before the next key.
    ASSERT_TRUE(focusOnBox());
    QTest::keyClick(box_.GetWidget(), Qt::Key_Escape);
    EXPECT_EQ(CWnd::GetFocus(), &parent_);
    EXPECT_TRUE(box_.m_bEscaped);
}

}  // namespace
}  // namespace vexa::app::test
