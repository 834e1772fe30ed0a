/*
 * Checks how a text is shortened to a pixel width, first with made-up measurers whose results can
 * be worked out by hand, then with real fonts. A text that fits with its suffix stays whole;
 * otherwise the longest fitting start is kept, followed by three dots and the suffix. The node
 * functions take their widths from one shared measuring node, which has to be set beforehand. The
 * fixture sets it last and clears it before its window goes.
 */
#include "app/ui/text_fitting.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/wnd.h"
#include "testsupport/temp_folders.h"

namespace {

// Widths of a made-up font: "." 3, "i" 4, "W" 12, everything else 10.
int Width(const std::wstring& text) {
    // Digits and brackets count 10 too, so "(3)" is 30 and "..." is 9. That makes "ab...(3)" 20 +
    // 9 + 30 = 59.
    int width = 0;
    for (const wchar_t c : text) {
        width += c == L'.' ? 3 : c == L'i' ? 4 : c == L'W' ? 12 : 10;
    }
    return width;
}

TEST(FitTextToWidth, KeepsTheLongestStartThatFitsWithDotsAndSuffix) {
    const std::wstring narrowThenWide = L"iiiiiiiiiiWWWWWWWWWW";
    const std::wstring wideThenNarrow = L"WWWWWWWWWWiiiiiiiiii";
    // The limit is inclusive: at 60 "abc(3)" fits, at 59 it loses one letter. Dots and suffix are
    // kept even where they do not fit, as 39 px in a room of 5. In the growing row 12 letters take
    // 40 + 24 + 9 = 73 and a 13th would make 85; in the shrinking row five W take 69 and a sixth
    // would make 81, one over.
    const struct {
        const char* name;
        int maxWidth;
        std::wstring text;
        std::wstring suffix;
        std::wstring expected;
    } cases[] = {
        {"fits with its suffix", 60, L"abc", L"(3)", L"abc(3)"},
        {"fits exactly", 30, L"abc", L"", L"abc"},
        {"one pixel short", 59, L"abc", L"(3)", L"ab...(3)"},
        {"too narrow for any character", 40, L"abcdef", L"(3)", L"...(3)"},
        {"too narrow even for the dots", 5, L"abcdef", L"(3)", L"...(3)"},
        {"negative room", -20, L"abcdef", L"", L"..."},
        // The estimate (7 characters) starts below the final length and grows to 12.
        {"estimate grows", 80, narrowThenWide, L"", L"iiiiiiiiiiWW..."},
        // The estimate (7 characters) overflows and shrinks to 5.
        {"estimate shrinks", 80, wideThenNarrow, L"", L"WWWWW..."},
        {"candidate exactly as wide", 59, L"abcdefghij", L"", L"abcde..."},
        {"empty text", 5, L"", L"(12)", L"...(12)"},
        {"chinese", 45, L"联系人名字很长", L"", L"联系人..."},
    };
    for (const auto& c : cases) {
        const std::wstring result = FitTextToWidth(c.maxWidth, Width, c.text, c.suffix);
        EXPECT_EQ(result, c.expected) << c.name;
        if (result != c.text + c.suffix) {
            // Holds for each shortened row: the result fits, or no character of the text is left
            // in it.
            EXPECT_TRUE(Width(result) <= c.maxWidth || result == L"..." + c.suffix) << c.name;
        }
    }
}

TEST(FitTextToWidth, AMeasurerThatSeesNoWidthEndsTheSearch) {
    const auto zero = [](const std::wstring&) { return 0; };
    EXPECT_EQ(FitTextToWidth(100, zero, L"abc", L"(1)"), L"abc(1)");
    // Zero is more than -5, so even a text without width counts as too wide, and none of it is
    // kept.
    EXPECT_EQ(FitTextToWidth(-5, zero, L"abc", L"(1)"), L"...(1)");
    // Widths that never reach the limit once shortened: the search stops at the whole text.
    const auto odd = [](const std::wstring& s) {
        // Only the whole text is too wide, while each candidate with dots fits, so the search
        // grows until all six letters are back. The text's length has to bound it.
        return s.find(L"...") != std::wstring::npos ? 1 : 1000;
    };
    EXPECT_EQ(FitTextToWidth(50, odd, L"abcdef", L"!"), L"abcdef...!");
}

// Texts measured by the skin: a measuring node and two cells of different fonts.
class FitNodeText : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        // The measuring node has automatic size, so its width follows the text given to it. The
        // two cells differ in font size, 12 against 20, to show that each is measured in its own.
        const std::string path = folders_.WriteFile(
            "skin/config.xml",
            "<skin><font name='font_default' family='WenQuanYi Micro Hei' size='12'/>"
            "<font name='font_big' family='WenQuanYi Micro Hei' size='20'/>"
            "<style name='plain' font='font_default'/><style name='big' font='font_big'/>"
            "<layout name='mainframe' width='400' height='300'>"
            "<text name='calibrate_ctrl_text' width='auto' height='auto' visible='0'/>"
            "<text name='name_cell' x='10' y='40' width='200' height='24' style='plain'/>"
            "<text name='big_cell' x='10' y='80' width='200' height='30' style='big'/>"
            "</layout></skin>");
        style_ = LoadStyleW(std::wstring(path.begin(), path.end()).c_str());
        ASSERT_NE(style_, nullptr);
        ASSERT_TRUE(window_.CreateEx(0, L"main", L"", WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0));
        ASSERT_TRUE(style_->AttachLayout(window_.GetSafeHwnd(), kMainFrameLayout));
        measure_ = GetPluginByName(window_.GetSafeHwnd(), kMeasuringNodeName);
        ASSERT_NE(measure_, nullptr);
        SetTextMeasuringNode(measure_);
    }
    void TearDown() override {
        // Cleared before the window is destroyed, as the node belongs to the window and the shared
        // pointer would outlive it.
        SetTextMeasuringNode(nullptr);
        window_.DestroyWindow();
        // TearDown also runs after a failed SetUp, where no style may have been loaded.
        if (style_) {
            style_->Release();
        }
    }
    IPlugin* Node(const wchar_t* name) { return GetPluginByName(window_.GetSafeHwnd(), name); }
    // The width of a text in a node's style.
    int WidthIn(IPlugin* node, const std::wstring& text) {
        // The style is set each time because the node is shared and keeps the one last used.
        measure_->SetStyle(node->GetStyle());
        measure_->SetMeasureText(text.c_str());
        return measure_->GetWidth();
    }

    IStyle* style_ = nullptr;
    CWnd window_;
    IPlugin* measure_ = nullptr;
};

TEST_F(FitNodeText, TextsAreShortenedToTheNodeInItsOwnFont) {
    const std::wstring text = L"这是一条很长很长的短信内容，需要在列表里缩短显示才能放得下";
    for (const wchar_t* name : {L"name_cell", L"big_cell"}) {
        IPlugin* cell = Node(name);
        // That is 180 px: the node's 200 less the 8 passed in and a further 12 that stay free.
        const int room = 200 - 8 - 12;
        SetPluginTextFitted(cell, 8, text, L"(12)");
        const std::wstring shown = cell->GetText();
        // The ending "...(12)" has 7 characters. With a shorter text the subtraction below would
        // wrap round and substr would throw.
        ASSERT_GT(shown.size(), 7u);
        EXPECT_EQ(shown.substr(shown.size() - 7), L"...(12)");
        const std::wstring kept = shown.substr(0, shown.size() - 7);
        EXPECT_EQ(text.substr(0, kept.size()), kept);
        EXPECT_LE(WidthIn(cell, shown), room);
        // Fitting alone would also hold for a text cut too short; this shows that the cut is the
        // longest possible.
        const std::wstring oneMore = text.substr(0, kept.size() + 1) + L"...(12)";
        EXPECT_GT(WidthIn(cell, oneMore), room) << "the next character would overflow";
    }
    std::wstring plain, big;
    FitPluginText(Node(L"name_cell"), 0, text, L"", plain);
    FitPluginText(Node(L"big_cell"), 0, text, L"", big);
    EXPECT_GT(plain.size(), big.size()) << "the bigger font keeps fewer characters";
    std::wstring shortText;
    FitPluginText(Node(L"name_cell"), 0, L"张三", L"(2)", shortText);
    EXPECT_EQ(shortText, L"张三(2)");
}

TEST_F(FitNodeText, ATextWithinThirtyPixelsOfTheNodeIsTooWide) {
    IPlugin* cell = Node(L"name_cell");
    const std::wstring text = L"联系人名字";
    const int width = WidthIn(cell, text);
    // A text fits only with more than 30 px to spare: if it is 60 wide, a node of 90 is too narrow
    // and one of 91 is enough.
    cell->SetWidth(width + 30);
    EXPECT_TRUE(IsTextTooWide(cell, text));
    cell->SetWidth(width + 31);
    EXPECT_FALSE(IsTextTooWide(cell, text));
}

TEST_F(FitNodeText, WithoutAMeasuringNodeTheTextStaysWhole) {
    // With no means to measure, nothing is cut: text and suffix come back whole, a null measurer
    // does the same, and no text counts as too wide.
    SetTextMeasuringNode(nullptr);
    std::wstring result;
    FitPluginText(Node(L"name_cell"), 0, std::wstring(200, L'长'), L"(1)", result);
    EXPECT_EQ(result, std::wstring(200, L'长') + L"(1)");
    FitTextToWidth(10, nullptr, L"abc", L"", result);
    EXPECT_EQ(result, L"abc");
    EXPECT_FALSE(IsTextTooWide(Node(L"name_cell"), std::wstring(200, L'长')));
}

}  // namespace
