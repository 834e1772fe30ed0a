// The hover tip and the tool tip window, driven like a user: the pointer resting on a node,
// moving off it, clicks anywhere, clicks on the tip.
#include "app/ui/remind_popup.h"
#include "app/ui/tool_tip_wnd.h"

#include <QCursor>

#include <gtest/gtest.h>

#include "app/ui/tests/popup_driver.h"
#include "platform/ui/geometry.h"
#include "platform/ui/window_class.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

// RemindTipLines drops empty lines before it counts, so gaps in a text never use up the 15 places.
TEST(RemindTip, SplitsItsTextIntoAtMost15LinesWithoutEmptyOnes) {
    std::wstring twenty;
    for (int i = 1; i <= 20; ++i) {
        twenty += L"第" + std::to_wstring(i) + L"行\n";
    }
    // "甲\n\n\n乙\n" gives two lines: a run of breaks separates only once, and the break at the end
    // adds nothing. The twenty-line text keeps 第1行 to 第15行 and loses the last five.
    const struct {
        std::wstring text;
        size_t lines;
        std::wstring last;
    } cases[] = {
        {L"一行", 1, L"一行"},       {L"", 0, L""},           {L"\n\n", 0, L""},
        {L"甲\n\n\n乙\n", 2, L"乙"}, {twenty, 15, L"第15行"},
    };
    for (const auto& c : cases) {
        const std::vector<std::wstring> lines = RemindTipLines(c.text);
        EXPECT_EQ(lines.size(), c.lines);
        // back() on an empty vector is undefined, so the last line is compared only where there is
        // one.
        if (!lines.empty()) {
            EXPECT_EQ(lines.back(), c.last);
        }
    }
}

// The limit counts the kept characters without the dots: 100 characters come back unchanged, while
// 150 become 100 plus "...", 103 in all.
TEST(RemindTip, ALongTextIsCutAt100CharactersWithoutSplittingOne) {
    const std::wstring hundred(100, L'字');
    EXPECT_EQ(CutRemindText(hundred), hundred);
    EXPECT_EQ(CutRemindText(std::wstring(150, L'字')), hundred + L"...");
    // An accent whose letter is the 100th stays with it: the cut falls before the letter.
    const std::wstring accented = std::wstring(99, L'a') + L"e\u0301" + std::wstring(10, L'b');
    EXPECT_EQ(CutRemindText(accented), std::wstring(99, L'a') + L"...");
}

// The tip's corner goes 10 pixels right of and below the pointer, then each axis is pulled back on
// its own to fit the area. For a pointer at x = 1915, 1925 + 106 would pass 1920, so the left edge
// becomes 1920 - 106 = 1814, while y stays at 400 + 10.
TEST(RemindTip, OpensBesideThePointerAndStaysOnItsScreen) {
    const RECT screen{0, 0, 1920, 1080};
    // This area does not start at the origin, so the placement has to work with the area's edges
    // and not with its size: 3840 - 106 = 3734 and 1280 - 43 = 1237.
    const RECT second{1920, 200, 3840, 1280};
    const SIZE size{106, 43};
    const struct {
        POINT cursor;
        RECT area;
        RECT expected;
    } cases[] = {
        {{500, 400}, screen, RECT{510, 410, 616, 453}},
        {{1915, 400}, screen, RECT{1814, 410, 1920, 453}},  // 5 px from the right edge
        {{500, 1070}, screen, RECT{510, 1037, 616, 1080}},
        {{1915, 1075}, screen, RECT{1814, 1037, 1920, 1080}},
        {{3835, 1275}, second, RECT{3734, 1237, 3840, 1280}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaceRemindTip(c.cursor, size, c.area), c.expected);
    }
}

// A window whose node "edit_boarder" shows a hover tip when the pointer rests on it.
class AnchorWindow : public CSkinWnd {
  public:
    CVexaRemindTextPopupWnd tip;
    std::wstring text = L"完整的联系人分组名称";

    IPlugin* Anchor() { return GetPluginByName(GetSafeHwnd(), L"edit_boarder"); }

  protected:
    // The layout is bound before the tip is created, and either failure returns -1, the window
    // convention for refusing creation.
    int OnCreate() override {
        if (!BindLayout(L"one_line_text_edit_dlg")) {
            return -1;
        }
        return tip.Create(1001) ? 0 : -1;
    }
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    // The window passes itself as the owner, and the tip it passes is its own member, so the two
    // share one lifetime.
    LRESULT OnHover(IPlugin* node, int, int) {
        ShowRemindPopup(node, this, &tip, text);
        return 0;
    }
    static const PluginEventEntry<AnchorWindow> kEvents[];
};

// A row ties a node name and an event to a member function. A new row belongs before the null one,
// which stays last.
const PluginEventEntry<AnchorWindow> AnchorWindow::kEvents[] = {
    {L"edit_boarder", PLUGIN_EVENT_HOVER, &AnchorWindow::OnHover},
    {nullptr, 0, nullptr},
};

LRESULT AnchorWindow::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<AnchorWindow>(*this, kEvents, node, args);
}

// Gives each test a visible owner window that has the activation, with the anchor node and a
// created but still hidden tip inside it.
class RemindTipTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        owner_ = std::make_unique<AnchorWindow>();
        ASSERT_TRUE(owner_->CreateEx(0, L"owner", L"", WS_POPUP | WS_VISIBLE,
                                     RECT{430, 460, 750, 590}, nullptr, 0));
        // Activation arrives through the event loop, so it is awaited here; a later test compares
        // the active window with the owner to see that the tip did not take it.
        ASSERT_TRUE(
            WaitFor([this] { return QApplication::activeWindow() == owner_->GetWidget(); }));
    }
    void TearDown() override {
        // The owner and its tip go before the base fixture tears down, the reverse of the order in
        // SetUp.
        owner_.reset();
        MainWindowTest::TearDown();
    }
    // The pointer on the anchor, 10 pixels in from its left end.
    QPoint OnAnchor() {
        RECT rect{};
        owner_->Anchor()->GetRect(&rect);
        // GetRect answers in the window's client coordinates, but QCursor::setPos wants screen
        // ones, so the rectangle is converted in place.
        owner_->ClientToScreen(&rect);
        return QPoint(rect.left + 10, (rect.top + rect.bottom) / 2);
    }
    // Shows the tip directly, without a hover event. The pointer is moved first because the tip is
    // placed from it and goes away when it is off the anchor. A failed ASSERT here leaves only
    // this helper, not the test that called it.
    void ShowWith(const std::wstring& text) {
        QCursor::setPos(OnAnchor());
        ShowRemindPopup(owner_->Anchor(), owner_.get(), &owner_->tip, text);
        ASSERT_TRUE(owner_->tip.IsWindowVisible());
    }
    // Reads every line node, used or not, so the result has 15 entries even for a short text, and
    // the unused ones are empty.
    std::vector<std::wstring> LinesShown() {
        std::vector<std::wstring> lines;
        for (IPlugin* line : owner_->tip.m_pLines) {
            lines.push_back(line->GetText());
        }
        return lines;
    }

    std::unique_ptr<AnchorWindow> owner_;
};

// Takes the whole hover path: the mouse move leads to a hover event on the node, the event table
// picks OnHover, and that asks for the tip.
TEST_F(RemindTipTest, ThePointerRestingOnTheAnchorShowsTheTipBesideIt) {
    const QPoint at = OnAnchor();
    QTest::mouseMove(owner_->GetWidget(), owner_->GetWidget()->mapFromGlobal(at));
    ASSERT_TRUE(WaitFor([this] { return owner_->tip.IsWindowVisible() != FALSE; }, 60000));
    RECT rect{};
    owner_->tip.GetWindowRect(&rect);
    // The position is read back from the system and not taken from the requested point, so the
    // offset is checked against where the pointer really is.
    const QPoint cursor = QCursor::pos();
    EXPECT_EQ(rect.left, cursor.x() + 10);
    EXPECT_EQ(rect.top, cursor.y() + 10);
    // Each line takes 20 pixels and the frame 3 more, so one line makes 23.
    EXPECT_EQ(rect.Height(), 20 + 3);
    EXPECT_EQ(LinesShown()[0], owner_->text);
    EXPECT_EQ(QApplication::activeWindow(), owner_->GetWidget()) << "the tip takes no activation";
    SaveWindow(owner_->tip, "remind_text_popup");

    // The owner is only 130 pixels high, so a move of 200 down leaves the anchor wherever it lies
    // in the window.
    QCursor::setPos(at + QPoint(0, 200));
    EXPECT_TRUE(WaitFor([this] { return !owner_->tip.IsWindowVisible(); }, 60000))
        << "gone within a tick of the pointer leaving the anchor";
}

TEST_F(RemindTipTest, ATipForAPartOfTheAnchorGoesWhenThePointerLeavesThatPart) {
    RECT anchor{};
    owner_->Anchor()->GetRect(&anchor);
    // The part is the first 20 pixels of the anchor, in the same client coordinates as GetRect.
    // OnAnchor lies 10 pixels in, inside it; 30 more make 40, which is outside.
    const RECT part{anchor.left, anchor.top, anchor.left + 20, anchor.bottom};
    QCursor::setPos(OnAnchor());
    owner_->tip.ShowAtArea(owner_->Anchor(), owner_.get(), L"升级", part);
    ASSERT_TRUE(owner_->tip.IsWindowVisible());
    // The wait keeps the event loop running, so the tip gets to check the pointer and must decide
    // to stay.
    QTest::qWait(450);
    EXPECT_TRUE(owner_->tip.IsWindowVisible()) << "the pointer stays in the part";
    QCursor::setPos(OnAnchor() + QPoint(30, 0));
    EXPECT_TRUE(WaitFor([this] { return !owner_->tip.IsWindowVisible(); }, 60000))
        << "still on the anchor, but off the part";
}

TEST_F(RemindTipTest, ShowsUpTo15LinesSizedToTheWidestAndIgnoresASecondRequest) {
    std::wstring text;
    for (int i = 1; i <= 20; ++i) {
        text += (i == 3 ? L"最长的一行文字在这里" : L"行") + std::to_wstring(i) + L"\n";
    }
    ShowWith(text);
    const std::vector<std::wstring> lines = LinesShown();
    EXPECT_EQ(lines[2], L"最长的一行文字在这里3");
    EXPECT_EQ(lines[14], L"行15");
    RECT rect{};
    owner_->tip.GetWindowRect(&rect);
    EXPECT_EQ(rect.Height(), 15 * 20 + 3);
    // The tip's own measuring node is given the widest line, which makes the expected width follow
    // the font in use instead of a fixed number. The frame adds 6.
    owner_->tip.m_pMeasureNode->SetMeasureText(L"最长的一行文字在这里3");
    EXPECT_EQ(rect.Width(), owner_->tip.m_pMeasureNode->GetWidth() + 6);

    // A request for a visible tip changes neither text nor size; a caller that wants a new text
    // has to hide the tip first.
    ShowRemindPopup(owner_->Anchor(), owner_.get(), &owner_->tip, L"另一个提示");
    EXPECT_EQ(LinesShown()[0], L"行1") << "a tip that is up stays as it is";
    RECT again{};
    owner_->tip.GetWindowRect(&again);
    EXPECT_EQ(again, rect);
}

TEST_F(RemindTipTest, EmptyAndLongTexts) {
    // An empty text still opens the window, with nothing but the frame of 6 by 3 pixels, and
    // leaves all 15 line nodes empty.
    ShowWith(L"");
    RECT rect{};
    owner_->tip.GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 6);
    EXPECT_EQ(rect.Height(), 3);
    EXPECT_EQ(LinesShown(), std::vector<std::wstring>(15));
    // Without hiding it first, the next request would be ignored because the tip is still up.
    owner_->tip.ShowWindow(SW_HIDE);

    const std::wstring long150(150, L'长');
    ShowWith(long150);
    EXPECT_EQ(LinesShown()[0], std::wstring(100, L'长') + L"...");
    owner_->tip.ShowWindow(SW_HIDE);
    // The cut at 100 characters belongs to ShowRemindPopup, so code that calls ShowAt directly
    // gets no limit.
    owner_->tip.ShowAt(owner_->Anchor(), owner_.get(), long150);
    EXPECT_EQ(LinesShown()[0], long150) << "ShowAt shows the whole text";
}

TEST_F(RemindTipTest, AClickOrAWheelTurnAnywhereSendsItAway) {
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"left click", [this] { QTest::mouseClick(main_.GetWidget(), Qt::LeftButton); }},
        {"right click in the owner",
         [this] { QTest::mouseClick(owner_->GetWidget(), Qt::RightButton, {}, QPoint(5, 5)); }},
        {"wheel",
         [this] {
             // An angle delta of 120 is one notch of a usual wheel. sendEvent delivers before it
             // returns, so the tip has seen the turn when the next line runs.
             QWheelEvent wheel(QPointF(5, 5), main_.GetWidget()->mapToGlobal(QPointF(5, 5)),
                               QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(main_.GetWidget(), &wheel);
         }},
    };
    for (const auto& c : cases) {
        ShowWith(L"提示");
        QTest::qWait(1);  // the tip starts watching the input
        c.act();
        // The tip marks itself as closing during the input event, but the window disappears later.
        // The wait below also matters for the next round, whose request would be ignored while the
        // tip is visible.
        EXPECT_TRUE(owner_->tip.IsClosing()) << c.name;
        EXPECT_TRUE(WaitFor([this] { return !owner_->tip.IsWindowVisible(); }, 60000)) << c.name;
    }
}

TEST_F(RemindTipTest, ForgetsAnOwnerThatWentAwayAndIgnoresWhatIsMissing) {
    // This tip belongs to the test and not to the owner window, so it outlives the owner that is
    // destroyed below.
    CVexaRemindTextPopupWnd tip;
    ASSERT_TRUE(tip.Create(7));
    EXPECT_FALSE(tip.IsWindowVisible());
    // With the pointer on the anchor, the missing argument is the only reason left for the tip to
    // stay hidden.
    QCursor::setPos(OnAnchor());
    ShowRemindPopup(nullptr, owner_.get(), &tip, L"x");
    ShowRemindPopup(owner_->Anchor(), nullptr, &tip, L"x");
    ShowRemindPopup(owner_->Anchor(), owner_.get(), nullptr, L"x");
    // This one has no window because Create was not called, and the request for it has to be
    // harmless.
    CVexaRemindTextPopupWnd never;
    ShowRemindPopup(owner_->Anchor(), owner_.get(), &never, L"x");
    EXPECT_FALSE(tip.IsWindowVisible());

    ShowRemindPopup(owner_->Anchor(), owner_.get(), &tip, L"主人会消失");
    ASSERT_TRUE(tip.IsWindowVisible());
    // The pointer has not moved, so the tip must notice by itself that its owner and anchor are
    // gone.
    owner_->DestroyWindow();
    EXPECT_TRUE(WaitFor([&tip] { return !tip.IsWindowVisible(); }, 60000));
}

class ToolTipTest : public MainWindowTest {};

TEST_F(ToolTipTest, ShowsItsTextWhereItsOwnerPutsItAndReportsClicks) {
    CToolTipWnd tip;
    ASSERT_TRUE(tip.Create(&main_, 7));
    EXPECT_EQ(tip.GetClassName(), L"Tool_Tip_Wnd");
    WNDCLASS tipClass;
    ASSERT_TRUE(GetClassInfo(L"Tool_Tip_Wnd", &tipClass));
    EXPECT_EQ(tipClass.style, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    EXPECT_FALSE(tip.IsWindowVisible());

    // The rectangle is in screen coordinates and is used as given; unlike the hover tip, this
    // window is not moved relative to the pointer.
    tip.ShowTip(L"点击此处快速回复", RECT{200, 300, 360, 328});
    RECT rect{};
    tip.GetWindowRect(&rect);
    EXPECT_EQ(rect, (RECT{200, 300, 360, 328}));
    EXPECT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(std::wstring(tip.m_pTextNode->GetText()), L"点击此处快速回复");
    EXPECT_EQ(QApplication::activeWindow(), main_.GetWidget()) << "the owner stays active";
    SaveWindow(tip, "tool_tip_wnd");

    ClickNode(tip, tip.m_pTextNode);
    ASSERT_TRUE(WaitFor([this] { return main_.Count(CToolTipWnd::kClickMessage) == 1; }));
    // The click message carries the number given to Create, here 7, which lets an owner with
    // several tips tell them apart.
    EXPECT_EQ(main_.Last(CToolTipWnd::kClickMessage)->wParam, 7u);
    EXPECT_EQ(main_.Last(CToolTipWnd::kClickMessage)->lParam, 0);

    // A second tip of the same class registers nothing new.
    CToolTipWnd second;
    EXPECT_TRUE(second.Create(&main_, 8));
}

TEST_F(ToolTipTest, WithoutItsLayoutItIsAnEmptyWindowThatStillReportsClicks) {
    vexa::test::TempFolders folders;
    const std::string path = folders.WriteFile("skin/config.xml", "<skin/>");
    // The path is widened one byte at a time, which is correct only for ASCII characters.
    ASSERT_TRUE(LoadAppSkin(std::wstring(path.begin(), path.end())));
    CToolTipWnd tip;
    ASSERT_TRUE(tip.Create(&main_, 3));
    EXPECT_EQ(tip.m_pTextNode, nullptr);
    tip.ShowTip(L"无皮肤", RECT{10, 10, 110, 40});
    EXPECT_TRUE(tip.IsWindowVisible());
    // Without a text node there is nothing for ClickNode to aim at, so the click goes to the
    // window itself.
    QTest::mouseClick(tip.GetWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(WaitFor([this] { return main_.Count(CToolTipWnd::kClickMessage) == 1; }));

    // The handle is taken while the window still exists, so that the old value can be tested after
    // the destruction.
    const HWND gone = main_.GetSafeHwnd();
    main_.DestroyWindow();
    EXPECT_FALSE(IsWindow(tip.GetSafeHwnd())) << "the tip goes with its owner";
    EXPECT_FALSE(IsWindow(gone));
}

}  // namespace
}  // namespace vexa::app::test
