/*
 * Opens real message boxes and checks, while they are open, their buttons, lines, size and place,
 * and then the result that each click or key gives. Showing a box blocks its caller, so a test
 * first registers a script with WhenBoxOpens; the script runs inside the open box, copies what it
 * sees into the test's locals and ends the box. The comparisons that need the result come after
 * the call has returned. Boxes without a usable layout cancel by themselves and need no script.
 */
#include "app/ui/message_box.h"

#include <QFont>
#include <QFontMetrics>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

#include "app/ui/shadow_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/box_driver.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/geometry.h"
#include "platform/ui/tests/artifacts.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

// Holds copies rather than pointers to nodes, so a test can compare them after the box has ended.
struct BoxLook {
    int width = 0;
    int height = 0;
    std::vector<std::wstring> buttons;
    std::vector<int> results;
    std::vector<std::wstring> lines;
    bool closeDisabled = false;
};

// Reads what the open box shows.
BoxLook Inspect(CVexaMessageBoxImpl& box) {
    BoxLook look;
    RECT rect{};
    box.GetWindowRect(&rect);
    look.width = rect.Width();
    look.height = rect.Height();
    for (IPlugin* button : box.m_buttons) {
        look.buttons.push_back(button->GetText());
    }
    // A slot holding -1 belongs to no button and is left out, so the list is as long as the row of
    // buttons and in the same order.
    for (int result : {box.m_nResult1, box.m_nResult2, box.m_nResult3}) {
        if (result != -1) {
            look.results.push_back(result);
        }
    }
    for (IPlugin* line : box.m_lineNodes) {
        look.lines.push_back(line->GetText());
    }
    look.closeDisabled =
        GetPluginByName(box.GetSafeHwnd(), message_box_skin::kClose)->IsDisabled() != 0;
    return look;
}

// Shows a box, lets `script` drive it while it is open, and returns its result.
int ShowAndDrive(const wchar_t* title, const wchar_t* text, UINT type, CWnd* parent, int maxLines,
                 const std::function<void(CVexaMessageBoxImpl&)>& script) {
    WhenBoxOpens(script);
    return ShowMessageBox(title, text, type, parent, maxLines);
}

class MessageBoxTest : public ProductSkinTest {};

TEST_F(MessageBoxTest, EachTypeShowsItsButtonsAndEachButtonEndsWithItsResult) {
    // Values 7 and 15 name no known set of buttons and fall back to a single OK. Where noCancel is
    // set the type offers no way to cancel, so the close node is disabled.
    const struct {
        UINT type;
        std::vector<std::wstring> buttons;
        std::vector<int> results;
        bool noCancel;
    } cases[] = {
        {MB_OK, {L"确定"}, {IDOK}, false},
        {MB_OKCANCEL, {L"确定", L"取消"}, {IDOK, IDCANCEL}, false},
        {MB_ABORTRETRYIGNORE, {L"放弃", L"重试", L"忽略"}, {IDABORT, IDRETRY, IDIGNORE}, true},
        {MB_YESNOCANCEL, {L"是(Y)", L"否(N)", L"取消"}, {IDYES, IDNO, IDCANCEL}, false},
        {MB_YESNO, {L"是(Y)", L"否(N)"}, {IDYES, IDNO}, true},
        {MB_RETRYCANCEL, {L"重试", L"取消"}, {IDRETRY, IDCANCEL}, false},
        {MB_CANCELTRYCONTINUE,
         {L"取消", L"重试", L"继续"},
         {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
         false},
        {7, {L"确定"}, {IDOK}, false},
        {15, {L"确定"}, {IDOK}, false},
        {MB_ICONERROR, {L"确定"}, {IDOK}, false},  // icon bits are ignored
        {MB_ICONQUESTION | MB_YESNO, {L"是(Y)", L"否(N)"}, {IDYES, IDNO}, true},
    };
    for (const auto& c : cases) {
        // A box ends with its first click, so each button gets a box of its own: the three buttons
        // of MB_YESNOCANCEL take three rounds.
        for (size_t pressed = 0; pressed < c.buttons.size(); ++pressed) {
            BoxLook look;
            const int result =
                ShowAndDrive(L"提示", L"内容", c.type, nullptr, -1, [&](CVexaMessageBoxImpl& box) {
                    look = Inspect(box);
                    ClickNode(box, box.m_buttons[pressed]);
                });
            EXPECT_EQ(look.buttons, c.buttons) << "type " << c.type;
            EXPECT_EQ(look.results, c.results) << "type " << c.type;
            EXPECT_EQ(look.closeDisabled, c.noCancel) << "type " << c.type;
            EXPECT_EQ(result, c.results[pressed]) << "type " << c.type << " button " << pressed;
        }
    }
}

TEST_F(MessageBoxTest, KeysEndTheBoxAsItsTypeAllows) {
    // Return and Space act as the first button, which is why Space on MB_CANCELTRYCONTINUE gives
    // IDCANCEL. Escape gives IDCANCEL except on the two types without a cancel answer, MB_YESNO
    // and MB_ABORTRETRYIGNORE, where it does nothing.
    const struct {
        UINT type;
        Qt::Key key;
        bool ends;  // false: the key leaves the box open, and its last button ends it
        int expected;
    } cases[] = {
        {MB_OK, Qt::Key_Return, true, IDOK},
        {MB_OK, Qt::Key_Space, true, IDOK},
        {MB_OK, Qt::Key_Escape, true, IDCANCEL},  // also on a box whose only button is OK
        {MB_ICONERROR, Qt::Key_Escape, true, IDCANCEL},
        {MB_YESNOCANCEL, Qt::Key_Return, true, IDYES},
        {MB_CANCELTRYCONTINUE, Qt::Key_Space, true, IDCANCEL},
        {MB_ABORTRETRYIGNORE, Qt::Key_Return, true, IDABORT},
        {MB_RETRYCANCEL, Qt::Key_Escape, true, IDCANCEL},
        {MB_YESNO, Qt::Key_Escape, false, IDNO},
        {MB_ABORTRETRYIGNORE, Qt::Key_Escape, false, IDIGNORE},
        {MB_OK, Qt::Key_A, false, IDOK},
    };
    for (const auto& c : cases) {
        bool openAfterKey = false;
        const int result =
            ShowAndDrive(L"", L"按键", c.type, nullptr, -1, [&](CVexaMessageBoxImpl& box) {
                Key(box, c.key);
                openAfterKey = !box.HasEnded();
                // When the key was ignored the script has to end the box itself, or the blocking
                // call would not return.
                if (openAfterKey) {
                    ClickNode(box, box.m_buttons.back());
                }
            });
        EXPECT_EQ(openAfterKey, !c.ends) << "type " << c.type << " key " << c.key;
        EXPECT_EQ(result, c.expected) << "type " << c.type << " key " << c.key;
    }
}

TEST_F(MessageBoxTest, TheCloseNodeCancelsUnlessTheTypeForbidsIt) {
    EXPECT_EQ(ShowAndDrive(L"", L"x", MB_YESNOCANCEL, nullptr, -1,
                           [](CVexaMessageBoxImpl& box) {
                               ClickNode(box, GetPluginByName(box.GetSafeHwnd(),
                                                              message_box_skin::kClose));
                           }),
              IDCANCEL);
    bool stayed = false;
    EXPECT_EQ(ShowAndDrive(L"", L"x", MB_YESNO, nullptr, -1,
                           [&](CVexaMessageBoxImpl& box) {
                               ClickNode(box, GetPluginByName(box.GetSafeHwnd(),
                                                              message_box_skin::kClose));
                               // Read before the next click, which ends the box and would make the
                               // disabled close node look as if it had worked.
                               stayed = !box.HasEnded();
                               ClickNode(box, box.m_buttons.front());
                           }),
              IDYES);
    EXPECT_TRUE(stayed);
}

// The width of a text in the box's font.
int TextWidth(const std::wstring& text) {
    // Measured at run time with a 12 pixel font instead of written as numbers, because glyph
    // widths depend on the font that is installed.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    return QFontMetrics(font).horizontalAdvance(QString::fromStdWString(text));
}

TEST_F(MessageBoxTest, TheTextSplitsIntoLinesAndTheBoxSizesItselfToThem) {
    const std::wstring longLine =
        L"短信发送失败！请确认对方的号码是否有效，然后重试。短信发送失败！请确认对方的号码";
    // Empty lines are dropped, yet an empty or null text still leaves one empty line. A positive
    // limit cuts the text and adds a line of dots, so five lines with a limit of 2 show three. A
    // limit of 0 or -1 cuts nothing.
    const struct {
        const wchar_t* text;
        int maxLines;
        UINT type;
        std::vector<std::wstring> lines;
        int width;  // 0: not checked
        int lineCount;
    } cases[] = {
        {L"one\r\n\r\ntwo\r\n", -1, MB_OK, {L"one", L"two"}, 250, 2},
        {L"", -1, MB_OK, {L""}, 250, 1},
        {nullptr, -1, MB_OK, {L""}, 250, 1},
        {L"1\n2\n3\n4\n5", 2, MB_OK, {L"1", L"2", L"......"}, 250, 3},
        {L"1\n2\n3", 2, MB_OK, {L"1", L"2", L"......"}, 250, 3},
        {L"1\n2", 2, MB_OK, {L"1", L"2"}, 250, 2},
        {L"1\n2\n3\n4\n5", 0, MB_OK, {L"1", L"2", L"3", L"4", L"5"}, 250, 5},
        {L"1\n2\n3\n4\n5", -1, MB_YESNOCANCEL, {L"1", L"2", L"3", L"4", L"5"}, 424, 5},
        {longLine.c_str(), -1, MB_OK, {longLine}, TextWidth(longLine) + 120, 1},
    };
    for (const auto& c : cases) {
        BoxLook look;
        int lineHeight = 0;
        ShowAndDrive(L"", c.text, c.type, nullptr, c.maxLines, [&](CVexaMessageBoxImpl& box) {
            look = Inspect(box);
            lineHeight = box.m_nLineHeight;
            box.EndDialog(IDOK);
        });
        EXPECT_EQ(look.lines, c.lines) << c.lineCount;
        EXPECT_EQ(lineHeight, 20) << "a 12 px font stays within the 20 px line";
        EXPECT_EQ(look.width, c.width) << c.lineCount;
        // Each line takes 20 pixels and a gap of 5, and the rest of the box 100: one line gives a
        // height of 125, five lines give 225.
        EXPECT_EQ(look.height, c.lineCount * (20 + 5) + 100) << c.lineCount;
    }
}

TEST_F(MessageBoxTest, LinesAndButtonsAreLaidOutCentredAboveTheBottom) {
    ShowAndDrive(
        L"请确认", L"第一行\n第二行更长一些", MB_YESNOCANCEL, nullptr, -1,
        [](CVexaMessageBoxImpl& box) {
            const int width = box.m_rcWindow.Width();
            const int height = box.m_rcWindow.Height();
            EXPECT_EQ(width, 424);
            EXPECT_EQ(height, 150);
            // The line width is that of the longest line, here the second.
            EXPECT_EQ(box.m_nLineWidth, TextWidth(L"第二行更长一些"));
            EXPECT_EQ(box.m_nTitleWidth, TextWidth(L"请确认"));
            // The first line starts 50 pixels below the top. After two lines of 20 + 5, y stands
            // at 100, and the button row is placed from there.
            int y = 50;
            for (IPlugin* line : box.m_lineNodes) {
                RECT r{};
                line->GetRect(&r);
                // All line nodes share the width of the longest line, so it is the block as a
                // whole that is centred.
                EXPECT_EQ(r, (RECT{(width - box.m_nLineWidth) / 2, y,
                                   (width - box.m_nLineWidth) / 2 + box.m_nLineWidth, y + 20}));
                EXPECT_EQ(Plugin_IsVisible(line), 1);
                y += 25;
            }
            // The row of three buttons is 304 wide, so it starts at (424 - 304) / 2 = 60. Each
            // step of 108 is a button of 88 and a gap of 20.
            int x = (width - 304) / 2;
            for (IPlugin* button : box.m_buttons) {
                RECT r{};
                button->GetRect(&r);
                EXPECT_EQ(r, (RECT{x, y + 5, x + 88, y + 35}));
                x += 108;
            }
            // The buttons end at 100 + 35 = 135, which leaves 15 pixels below them in a box 150
            // high.
            EXPECT_EQ(y + 35, height - 15);
            // The node that serves as the pattern for the lines stays hidden.
            EXPECT_EQ(Plugin_IsVisible(
                          GetPluginByName(box.GetSafeHwnd(), message_box_skin::kLineTemplate)),
                      0);
            EXPECT_EQ(GetPluginByName(box.GetSafeHwnd(), L"vexa_message_box")->GetWidth(), width)
                << "the layout fills the box";
            box.EndDialog(IDOK);
        });
}

TEST_F(MessageBoxTest, TheBoxCentresOverItsParentAndCarriesAShadow) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, L"parent", L"", WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400},
                                nullptr, 0));
    RECT box{}, shadow{};
    bool followed = false;
    ShowAndDrive(L"", L"x", MB_OK, &parent, -1, [&](CVexaMessageBoxImpl& open) {
        open.GetWindowRect(&box);
        ASSERT_NE(open.Shadow(), nullptr);
        open.Shadow()->GetWindowRect(&shadow);
        // The shadow is read straight after the move, with no wait in between, so it has to follow
        // within the same call.
        open.MoveWindow(box.left + 10, box.top + 20, box.Width(), box.Height());
        RECT moved{};
        open.Shadow()->GetWindowRect(&moved);
        followed = moved.left == shadow.left + 10 && moved.top == shadow.top + 20;
        EXPECT_EQ(open.GetParent(), &parent);
        open.EndDialog(IDOK);
    });
    // 250 is the least width of a box and 125 the height for a single line.
    EXPECT_EQ(box, CenteredRect(RECT{100, 100, 500, 400}, 250, 125));
    EXPECT_EQ(shadow, CShadowDialog::ShadowRect(box));
    EXPECT_TRUE(followed);
    parent.DestroyWindow();
}

// The worker blocks inside the call while the box runs on the test's own thread, the one that owns
// the user interface.
TEST_F(MessageBoxTest, ABoxAskedForOnAWorkerRunsOnTheUserInterfaceThread) {
    QThread* boxThread = nullptr;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxThread = box.GetWidget()->thread();
        ClickNode(box, box.m_buttons[1]);
    });
    std::atomic<int> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = ShowMessageBoxById(388, 661, MB_YESNO);
        done = true;
    });
    // This wait keeps the event loop running, which the box needs. Joining the worker first would
    // deadlock, as the worker waits for a box that this thread has to show. Since done is set
    // after result, the result is ready once done is seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    worker.join();
    EXPECT_EQ(result.load(), IDNO);
    EXPECT_EQ(boxThread, QThread::currentThread());
}

TEST_F(MessageBoxTest, TitlesAndTextsComeFromTheStringTable) {
    std::wstring title;
    std::vector<std::wstring> lines;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        title = GetPluginByName(box.GetSafeHwnd(), L"vexa_message_box")->GetText();
        lines = Inspect(box).lines;
        box.EndDialog(IDOK);
    });
    EXPECT_EQ(ShowMessageBoxById(388, 661, MB_OK), IDOK);
    EXPECT_EQ(title, L"VEXA手机祖纳");
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"正在取消，请稍候..."}));
    // The script is registered anew for the second box.
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        title = GetPluginByName(box.GetSafeHwnd(), L"vexa_message_box")->GetText();
        box.EndDialog(IDOK);
    });
    ShowMessageBoxById(0, 661, MB_OK);
    // A title id of 0 gives an empty title.
    EXPECT_EQ(title, L"");
}

// Does without the fixture used above, because it loads skins of its own. The log is opened first
// so that the reason for each failure can be read back from its file.
TEST(MessageBoxWithoutItsLayout, EndsAtOnceWithCancelAndSaysWhy) {
    vexa::test::TempFolders folders;
    ASSERT_EQ(LOG_Init(), 1);
    // The first skin has no message box layout at all; the second has one, but lacks the third
    // button.
    const struct {
        const char* name;
        const char* skin;
        const char* logged;
    } cases[] = {
        {"no_layout", "<skin><font name='font_default' size='12'/></skin>",
         "the layout vexa_message_box cannot be bound"},
        {"no_third_button",
         "<skin><layout name='vexa_message_box' width='400' height='170'>"
         "<button name='box_btn_one'/><button name='box_btn_two'/>"
         "<text name='box_one_line_of_message'/><text name='box_btn_template'/>"
         "</layout></skin>",
         "the node box_btn_three is missing"},
    };
    for (const auto& c : cases) {
        const std::string path = folders.WriteFile(std::string(c.name) + "/config.xml", c.skin);
        ASSERT_TRUE(LoadAppSkin(std::wstring(path.begin(), path.end())));
        // The answer is IDCANCEL even though MB_YESNO has no cancel button, so a caller that asks
        // yes or no must be ready for this third value.
        EXPECT_EQ(ShowMessageBox(L"标题", L"内容", MB_YESNO), IDCANCEL) << c.name;
        const std::string log =
            vexa::test::TempFolders::ReadFile(folders.programFolder() + "/log/app_ui_tests.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.name;
    }
    ReleaseAppSkin();
    // After the release there is no skin to look in, and the call still returns with IDCANCEL.
    EXPECT_EQ(ShowMessageBox(L"", L"no skin at all", MB_OK), IDCANCEL);
    LOG_Free();
}

TEST_F(MessageBoxTest, RendersTheBoxWithItsChineseTexts) {
    QImage image;
    CVexaMessageBoxImpl* shown = nullptr;
    RECT yes{}, close{};
    ShowAndDrive(L"删除联系人", L"确定要删除选中的联系人吗？\n删除后无法恢复。", MB_YESNOCANCEL,
                 nullptr, -1, [&](CVexaMessageBoxImpl& box) {
                     // Shows only that the script ran. The pointer is compared with null
                     // afterwards and not followed, since the box has ended by then.
                     shown = &box;
                     image = box.GetWidget()->grab().toImage();
                     box.m_buttons[0]->GetRect(&yes);
                     GetPluginByName(box.GetSafeHwnd(), message_box_skin::kClose)->GetRect(&close);
                     box.EndDialog(IDCANCEL);
                 });
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(ui::test::SaveArtifact(image, QStringLiteral("message_box_yes_no_cancel")));
    // 424 comes from the three buttons and 150 from the two lines of text.
    ASSERT_EQ(image.size(), QSize(424, 150));
    // The frame, the white face, the button faces.
    EXPECT_EQ(image.pixelColor(0, 75), QColor(0xa3, 0xad, 0xb8));
    EXPECT_EQ(image.pixelColor(423, 75), QColor(0xa3, 0xad, 0xb8));
    EXPECT_EQ(image.pixelColor(20, 140), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(yes.left + 4, yes.top + 4), QColor(0xf5, 0xf7, 0xfa));
    EXPECT_EQ(image.pixelColor(yes.left, yes.top + 15), QColor(0xc5, 0xcc, 0xd5));
    // Ink of the Chinese title, lines and button label; none in the empty band below them.
    auto ink = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() < 160 && c.green() < 160 ? 1 : 0;
            }
        }
        return count;
    };
    // The lower bounds are kept small, so the checks ask whether text was drawn at all and not for
    // an exact rendering.
    EXPECT_GT(ink(QRect(18, 13, 80, 18)), 30) << "title";
    EXPECT_GT(ink(QRect(100, 50, 220, 20)), 60) << "first line";
    EXPECT_GT(ink(QRect(100, 75, 220, 20)), 30) << "second line";
    EXPECT_GT(ink(QRect(yes.left + 20, yes.top + 8, 48, 14)), 20) << "是(Y)";
    // The second line ends at y = 95 and the buttons start at 105, so this band from 97 to 102 has
    // to stay blank.
    EXPECT_EQ(ink(QRect(5, 97, 410, 6)), 0);
    // The close cross, grey, in the top right corner.
    EXPECT_GT(ink(QRect(close.left + 6, close.top + 6, 12, 12)), 5);
    // The close node ends 10 pixels before the right edge of the 424 wide box.
    EXPECT_EQ(close.right, 424 - 10);
}

}  // namespace
}  // namespace vexa::app::test
