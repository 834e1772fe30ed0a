// The file replace prompt, driven like a user: its texts, its answers with and without the
// apply-to-all box, its keys, the variants without cancel or close, and where it opens.
#include "app/ui/file_replace_wnd.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/ui/string_table.h"
#include "app/ui/tests/popup_driver.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

IPlugin* NodeOf(CWnd& window, const wchar_t* name) {
    return GetPluginByName(window.GetSafeHwnd(), name);
}

// A missing node and a null text both give an empty string, so a wrong name shows up as a failed
// comparison and not as a crash.
std::wstring TextOf(CWnd& window, const wchar_t* name) {
    IPlugin* node = NodeOf(window, name);
    const wchar_t* text = node ? node->GetText() : nullptr;
    return text ? text : L"";
}

namespace skin = file_replace_skin;

class FileReplaceWndTest : public MainWindowTest {
  protected:
    // Runs a prompt of the callers' texts, lets the script drive it and returns its result.
    int Run(const std::function<void(CFileReplaceWnd&)>& script,
            const std::function<void(CFileReplaceWnd&)>& prepare = {}) {
        CFileReplaceWnd prompt(&main_, LoadResString(884).c_str(), LoadResString(885).c_str(),
                               LoadResString(886).c_str());
        // Options such as the centre rectangle or a hidden cancel button take effect as the prompt
        // opens, so they are set before DoModal. The script gets the prompt only once it is up.
        if (prepare) {
            prepare(prompt);
        }
        // Registered before DoModal, which blocks until the script has closed the prompt. A script
        // that gives no answer would leave the test waiting.
        WhenOpen<CFileReplaceWnd>(script);
        return static_cast<int>(prompt.DoModal());
    }
    static void Click(CFileReplaceWnd& prompt, const wchar_t* name) {
        ClickNode(prompt, NodeOf(prompt, name));
    }
};

TEST_F(FileReplaceWndTest, ShowsItsTextsWithTheBoxCheckedSoEnterReplacesAll) {
    std::wstring title, tips, content, yes, no, cancel;
    // The start values are the opposite of what is expected, so a script that never ran would fail
    // the checks below.
    int checked = -1;
    bool closeDisabled = true;
    // The texts are copied while the prompt is open and compared after it has closed, when its
    // nodes may no longer be used.
    const int result = Run([&](CFileReplaceWnd& prompt) {
        title = prompt.m_pRoot->GetText();
        tips = TextOf(prompt, skin::kTips);
        content = TextOf(prompt, skin::kContent);
        yes = TextOf(prompt, skin::kYes);
        no = TextOf(prompt, skin::kNo);
        cancel = TextOf(prompt, skin::kCancel);
        checked = prompt.m_pApplyToAll->GetCheck();
        closeDisabled = NodeOf(prompt, skin::kClose)->IsDisabled() != 0;
        SaveWindow(prompt, "file_replace_wnd");
        Key(prompt, Qt::Key_Return);
    });
    // The prompt opens with its box checked, so Enter alone gives 16, the yes for all files, and
    // not the single yes of 6.
    EXPECT_EQ(result, 16);
    EXPECT_EQ(title, L"确认文件替换");
    EXPECT_EQ(tips, L"此文件夹中发现重名文件");
    EXPECT_EQ(content, L"是否替换现有文件");
    EXPECT_EQ(yes, L"是(Y)");
    EXPECT_EQ(no, L"否(N)");
    EXPECT_EQ(cancel, L"取消");
    EXPECT_EQ(checked, 1);
    EXPECT_FALSE(closeDisabled);
}

TEST_F(FileReplaceWndTest, EachAnswerEndsWithItsResult) {
    // The box adds ten to an answer: yes is 6 or 16 and no is 7 or 17, where 6 and 7 are the
    // Windows values IDYES and IDNO. Cancelling gives IDCANCEL whether the box is checked or not.
    // Space and Enter both count as yes.
    const struct {
        const char* what;
        bool uncheck;
        std::function<void(CFileReplaceWnd&)> answer;
        int result;
    } cases[] = {
        {"yes", false, [](CFileReplaceWnd& p) { Click(p, skin::kYes); }, 16},
        {"yes, box clear", true, [](CFileReplaceWnd& p) { Click(p, skin::kYes); }, 6},
        {"no", false, [](CFileReplaceWnd& p) { Click(p, skin::kNo); }, 17},
        {"no, box clear", true, [](CFileReplaceWnd& p) { Click(p, skin::kNo); }, 7},
        {"cancel", false, [](CFileReplaceWnd& p) { Click(p, skin::kCancel); }, IDCANCEL},
        {"cancel, box clear", true, [](CFileReplaceWnd& p) { Click(p, skin::kCancel); }, IDCANCEL},
        {"close", false, [](CFileReplaceWnd& p) { Click(p, skin::kClose); }, IDCANCEL},
        {"Esc", false, [](CFileReplaceWnd& p) { Key(p, Qt::Key_Escape); }, IDCANCEL},
        {"Space, box clear", true, [](CFileReplaceWnd& p) { Key(p, Qt::Key_Space); }, 6},
        {"Enter, box clear", true, [](CFileReplaceWnd& p) { Key(p, Qt::Key_Return); }, 6},
    };
    for (const auto& c : cases) {
        int checkAfterClick = -1;
        const int result = Run([&](CFileReplaceWnd& prompt) {
            // The box starts checked, so a single click clears it. Its state is read before the
            // answer, which closes the prompt.
            if (c.uncheck) {
                Click(prompt, skin::kApplyToAll);
                checkAfterClick = prompt.m_pApplyToAll->GetCheck();
            }
            c.answer(prompt);
        });
        EXPECT_EQ(result, c.result) << c.what;
        // In the other cases the box is not touched and checkAfterClick keeps its -1, so there is
        // nothing to compare.
        if (c.uncheck) {
            EXPECT_EQ(checkAfterClick, 0) << c.what;
        }
    }
}

TEST_F(FileReplaceWndTest, WithoutCancelTheOtherButtonsMoveToSeventyAndTwoHundredTen) {
    bool cancelShown = true;
    int yesLeft = 0, noLeft = 0;
    const int result = Run(
        [&](CFileReplaceWnd& prompt) {
            cancelShown = Plugin_IsVisible(prompt.m_pCancel) != 0;
            yesLeft = prompt.m_pYes->GetLeft();
            noLeft = prompt.m_pNo->GetLeft();
            SaveWindow(prompt, "file_replace_wnd_no_cancel");
            Click(prompt, skin::kNo);
        },
        [](CFileReplaceWnd& prompt) { prompt.m_bShowCancel = FALSE; });
    // The box is still checked, so no gives 17. This also shows that the moved button still leads
    // to its own answer.
    EXPECT_EQ(result, 17);
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(yesLeft, 70);
    EXPECT_EQ(noLeft, 210);
}

TEST_F(FileReplaceWndTest, WithNoCloseTheCloseButtonAndEscDoNothing) {
    bool closeDisabled = false;
    bool openAfterEscAndClose = false;
    const int result = Run(
        [&](CFileReplaceWnd& prompt) {
            closeDisabled = NodeOf(prompt, skin::kClose)->IsDisabled() != 0;
            Key(prompt, Qt::Key_Escape);
            Click(prompt, skin::kClose);
            // The prompt must have outlived both attempts. Cancel still works in this variant, and
            // the script needs it to end the prompt.
            openAfterEscAndClose = !prompt.HasEnded();
            Click(prompt, skin::kCancel);
        },
        [](CFileReplaceWnd& prompt) { prompt.m_bNoClose = TRUE; });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(closeDisabled);
    EXPECT_TRUE(openAfterEscAndClose);
}

TEST_F(FileReplaceWndTest, CentresOverTheGivenRectangleElseOverItsOwner) {
    // An empty rectangle stands for none given, so the owner is used: left 50 + (600 - 368) / 2 =
    // 166 and top 50 + (400 - 200) / 2 = 150. The second case gives 100 + (400 - 368) / 2 = 116.
    // In the third, (367 - 368) / 2 is 0 in integer division, where rounding down would put the
    // prompt at -1.
    const struct {
        RECT centre;
        RECT expected;
    } cases[] = {
        // 368 x 200 over the owner at (50, 50), 600 x 400.
        {RECT{}, RECT{166, 150, 534, 350}},
        {RECT{100, 100, 500, 300}, RECT{116, 100, 484, 300}},
        {RECT{0, 0, 367, 199}, RECT{0, 0, 368, 200}},  // odd differences truncate toward 0
    };
    for (const auto& c : cases) {
        RECT placed{};
        // The result is ignored, because only the place matters here and cancel is just the way
        // out.
        Run(
            [&](CFileReplaceWnd& prompt) {
                prompt.GetWindowRect(&placed);
                Click(prompt, skin::kCancel);
            },
            [&](CFileReplaceWnd& prompt) { prompt.m_rcCenter = c.centre; });
        EXPECT_EQ(placed, c.expected) << c.centre.left << "," << c.centre.top;
    }
}

TEST_F(FileReplaceWndTest, APromptWhoseLayoutLacksItsButtonsStopsAtOnce) {
    vexa::test::TempFolders folders;
    // This layout has the right name but contains only the yes button, so binding it works and the
    // search for the other nodes fails.
    folders.WriteFile("skin/config.xml",
                      "<skin><layout name=\"file_replace_wnd\" width=\"300\" height=\"150\">"
                      "<button name=\"file_replace_wnd_btn_yes\" x=\"10\" y=\"10\" width=\"80\" "
                      "height=\"30\"/></layout></skin>");
    // The root is widened character by character, which is correct only for a path in plain ASCII.
    ASSERT_TRUE(LoadAppSkin(std::wstring(folders.root().begin(), folders.root().end()) +
                            L"/skin/config.xml"));
    CFileReplaceWnd prompt(&main_, L"t", nullptr, nullptr);
    // No script is registered this time. The prompt has to end by itself, or DoModal would not
    // return.
    EXPECT_EQ(prompt.DoModal(), IDCANCEL);
    // The result for yes still has its starting value, so the prompt stopped before it set up its
    // answers.
    EXPECT_EQ(prompt.m_nResultYes, -1) << "nothing was filled in";
}

}  // namespace
}  // namespace vexa::app::test
