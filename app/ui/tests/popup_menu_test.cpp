// The cascading pop-up menu, driven like a user: opened under its button, rows under the
// pointer, clicks, keys, and the focus going elsewhere.
#include "app/ui/popup_menu.h"

#include <QCursor>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "app/ui/tests/popup_driver.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/drawing.h"
#include "platform/ui/window_class.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

// PlaceMenu puts a menu below its anchor for side 0, at the anchor's left and bottom, and beside
// it for side 1, at its right and top. Each axis flips on its own once the menu would pass the
// work area: at the right edge 1850 + 150 = 2000 exceeds 1920, so x becomes 1850 - 150 = 1700; at
// the bottom 1014 + 102 = 1116 exceeds 1040, so y becomes 990 - 102 = 888.
TEST(PopupMenuPlacement, OpensAgainstItsAnchorAndFlipsAtTheWorkAreasEdges) {
    // Two of the areas do not start at the origin, so a flip that compared with a screen size
    // instead of the area's own edges would fail. On the screen above, -106 + 102 = -4 lies past
    // the bottom edge at -40, and the menu goes up to -130 - 102 = -232.
    const RECT primary{0, 0, 1920, 1040};
    const RECT right{1920, 0, 3840, 1040};
    const RECT above{0, -1080, 1920, -40};
    const SIZE size{150, 102};
    const struct {
        const char* name;
        int side;
        RECT anchor;
        RECT area;
        POINT at;
    } cases[] = {
        {"below", 0, RECT{100, 20, 130, 44}, primary, POINT{100, 44}},
        {"right of a row", 1, RECT{300, 60, 450, 80}, primary, POINT{450, 60}},
        {"below, at the right edge", 0, RECT{1850, 20, 1880, 44}, primary, POINT{1700, 44}},
        {"right of a row, at the right edge", 1, RECT{1700, 60, 1850, 80}, primary,
         POINT{1550, 60}},
        {"below, at the bottom edge", 0, RECT{100, 990, 130, 1014}, primary, POINT{100, 888}},
        {"a row in the bottom corner", 1, RECT{1700, 1000, 1850, 1020}, primary, POINT{1550, 898}},
        {"fits exactly", 0, RECT{1770, 900, 1800, 938}, primary, POINT{1770, 938}},
        {"on a screen to the right", 0, RECT{3000, 20, 3030, 44}, right, POINT{3000, 44}},
        {"right edge of that screen", 0, RECT{3750, 20, 3780, 44}, right, POINT{3600, 44}},
        {"on a screen above", 0, RECT{100, -1000, 130, -976}, above, POINT{100, -976}},
        {"bottom of the screen above", 0, RECT{100, -130, 130, -106}, above, POINT{100, -232}},
    };
    // The exact fit is the boundary case: 1770 + 150 = 1920 and 938 + 102 = 1040 touch the edges
    // without passing them, so nothing flips.
    for (const auto& c : cases) {
        const POINT at = PlaceMenu(c.side, c.anchor, size, c.area);
        EXPECT_EQ(at.x, c.at.x) << c.name;
        EXPECT_EQ(at.y, c.at.y) << c.name;
    }
}

// These ids must stay between WM_USER + 200 and WM_USER + 210, both exclusive, because Commands()
// picks the menu's messages out of everything the main window received by that range.
constexpr UINT kMsgSettings = WM_USER + 201;
constexpr UINT kMsgAbout = WM_USER + 202;
constexpr UINT kMsgSkinBlue = WM_USER + 203;
constexpr UINT kMsgSkinGreen = WM_USER + 204;
constexpr UINT kMsgLanguage = WM_USER + 205;

// A main window with an options menu: a root of four rows, two of which open submenus.
class PopupMenuTest : public MainWindowTest {
  protected:
    // The base fixture goes first because the menus are created against main_. Submenus name root_
    // as their parent and are then attached to rows 1 and 2, whose message is 0 since such rows
    // send nothing. A failed assertion here keeps the test body from running, so tests can use the
    // three pointers unchecked.
    void SetUp() override {
        MainWindowTest::SetUp();
        root_ = menu_.CreateMenuWnd(&main_, nullptr);
        skins_ = menu_.CreateMenuWnd(&main_, root_);
        languages_ = menu_.CreateMenuWnd(&main_, root_);
        ASSERT_TRUE(root_ && skins_ && languages_);
        root_->AddItem(0, L"设置", kMsgSettings, nullptr);
        root_->AddItem(1, L"更换皮肤", 0, skins_);
        root_->AddItem(2, L"语言", 0, languages_);
        root_->AddItem(3, L"关于VEXA手机祖纳", kMsgAbout, nullptr);
        skins_->AddItem(0, L"蓝色", kMsgSkinBlue, nullptr);
        skins_->AddItem(1, L"绿色", kMsgSkinGreen, nullptr);
        languages_->AddItem(0, L"简体中文", kMsgLanguage, nullptr);
        // The options button of the main window, in screen coordinates.
        anchor_ = RECT{550, 60, 580, 84};
    }
    // The menus are let go before the base fixture tears down, the reverse of the order in SetUp.
    // The raw menu pointers of this fixture must not be used after that.
    void TearDown() override {
        menu_.m_menus.clear();
        MainWindowTest::TearDown();
    }
    // Toggle opens a closed menu but closes an open one, so this may only be called while the menu
    // is closed. The focus arrives through the event loop, hence the wait; keys sent earlier could
    // miss the list. A failed assertion only leaves this helper, not the test that called it.
    void Open() {
        menu_.Toggle(anchor_);
        ASSERT_TRUE(menu_.IsVisible());
        ASSERT_TRUE(WaitFor([this] { return CWnd::GetFocus() == root_->List(); }))
            << "the root's list takes the focus";
    }
    // The pointer moves over a row of a menu.
    static void Hover(CMenuWnd* menu, int row) {
        // With rows 20 pixels high, the 10 added lands in the middle of a row: row 2 is hit at y =
        // 50. The real cursor is moved as well as the event sent, because the menu's reaction to
        // losing the focus depends on where the pointer is. The event is delivered synchronously,
        // so a test can check the result on its next line.
        QWidget* list = menu->List()->GetWidget();
        const QPoint at(20, row * CMenuListBox::kRowHeight + 10);
        QCursor::setPos(list->mapToGlobal(at));
        QMouseEvent move(QEvent::MouseMove, at, list->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(list, &move);
    }
    // This sends only the button events and leaves the cursor alone, so tests call Hover on the
    // same row first, as a user's pointer would get there before the click.
    static void Click(CMenuWnd* menu, int row) {
        QTest::mouseClick(menu->List()->GetWidget(), Qt::LeftButton, {},
                          QPoint(20, row * CMenuListBox::kRowHeight + 10));
    }
    // Follows the chain of open submenus down from the root. The visibility check ends the walk at
    // a submenu that is still linked but already hidden, since keys sent there would go nowhere.
    CMenuListBox* DeepestOpenList() const {
        CMenuListBox* list = root_->List();
        while (list->m_pOpenSubMenu && list->m_pOpenSubMenu->IsWindowVisible()) {
            list = list->m_pOpenSubMenu->List();
        }
        return list;
    }
    // Returns the menu's messages in order of arrival. The main window keeps adding to its record,
    // so a test that runs several rounds has to clear main_.received between them.
    std::vector<UINT> Commands() const {
        std::vector<UINT> sent;
        for (const auto& r : main_.received) {
            if (r.message > WM_USER + 200 && r.message < WM_USER + 210) {
                sent.push_back(r.message);
            }
        }
        return sent;
    }

    CPopupMenu menu_;
    CMenuWnd* root_ = nullptr;
    CMenuWnd* skins_ = nullptr;
    CMenuWnd* languages_ = nullptr;
    // In SetUp this becomes a button 30 by 24 pixels; an open root menu has its top left corner at
    // (550, 84), the button's left and bottom.
    RECT anchor_{};
};

TEST_F(PopupMenuTest, IsAWindowOfItsOwnClassSizedToItsRows) {
    EXPECT_EQ(root_->GetClassName(), kMenuWindowClass);
    WNDCLASS menuClass;
    ASSERT_TRUE(GetClassInfo(kMenuWindowClass, &menuClass));
    EXPECT_EQ(menuClass.style, CS_DROPSHADOW | CS_SAVEBITS);
    Open();
    // Four rows of 20 pixels and a frame of one pixel above and below give a height of 82.
    RECT rect{};
    root_->GetWindowRect(&rect);
    EXPECT_EQ(rect.left, anchor_.left);
    EXPECT_EQ(rect.top, anchor_.bottom);
    EXPECT_EQ(rect.Height(), 4 * 20 + 2);
    EXPECT_EQ(rect.Width(), root_->m_nWidth);
    RECT list{};
    root_->List()->GetWindowRect(&list);
    EXPECT_EQ(list, (RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}))
        << "a frame of one pixel around the rows";
}

TEST_F(PopupMenuTest, ATextWiderThanTheMenuWidensItTo30PixelsBeyondTheText) {
    // A menu of its own, because the rows that SetUp added to the shared ones have already
    // influenced their widths.
    CPopupMenu menu;
    CMenuWnd* wnd = menu.CreateMenuWnd(&main_, nullptr);
    ASSERT_NE(wnd, nullptr);
    // Measures with the list's own font, so the expected widths follow whatever font the skin
    // supplies.
    auto width = [wnd](const std::wstring& text) {
        return GetTextExtent(wnd->List()->m_font, text).cx;
    };
    const std::wstring five(5, L'宽'), two(2, L'宽'), six(6, L'宽'), eight(8, L'宽');
    // These two conditions make the steps below meaningful: six characters must fit into the slack
    // left by five, and eight must not. With a font that breaks either one, the test stops here
    // instead of failing with a misleading width.
    ASSERT_LE(width(six), width(five) + 30);
    ASSERT_GT(width(eight), width(five) + 30);
    const struct {
        std::wstring text;
        int menuWidth;
    } steps[] = {
        {five, width(five) + 30},
        {two, width(five) + 30},     // narrower
        {six, width(five) + 30},     // wider than before, but within the 30 pixels
        {eight, width(eight) + 30},  // wider than the menu
    };
    // The width only grows, and only when a text is wider than the whole menu. If five characters
    // measured 60 pixels, the menu would be 90 wide; six at 72 would leave it at 90, while eight
    // at 96 would make it 126.
    for (const auto& step : steps) {
        wnd->AddItem(0, step.text, kMsgAbout, nullptr);
        EXPECT_EQ(wnd->m_nWidth, step.menuWidth) << step.text.size();
    }
    // The text is given by a resource id here. The failed call must not leave a blank row behind:
    // four rows from the loop plus the one successful insertion make the five counted below. Index
    // 5 lies beyond the last row and is still accepted.
    EXPECT_FALSE(wnd->InsertItem(5, 999999, kMsgAbout, nullptr)) << "a text that does not load";
    EXPECT_TRUE(wnd->InsertItem(5, 724, kMsgAbout, nullptr));
    EXPECT_EQ(wnd->List()->GetCount(), 5);
}

TEST_F(PopupMenuTest, RowsUnderThePointerOpenTheirSubmenusOneAtATime) {
    Open();
    Hover(root_, 1);
    ASSERT_TRUE(skins_->IsWindowVisible());
    RECT row{}, sub{};
    root_->List()->GetItemRect(1, &row);
    root_->List()->ClientToScreen(&row);
    skins_->GetWindowRect(&sub);
    // The extra pixel is the root's frame, which lies between the rows and the outer edge of the
    // menu; the submenu starts right where the root ends.
    EXPECT_EQ(sub.left, row.right + 1) << "to the right of its row";
    EXPECT_EQ(sub.top, row.top);
    // The focus has to be in the submenu before the pointer moves on, so that the next hover
    // really takes it away from an open part of the cascade.
    ASSERT_TRUE(WaitFor([this] { return CWnd::GetFocus() == skins_->List(); }));
    SaveWindow(*root_, "popup_menu_root");
    SaveWindow(*skins_, "popup_menu_submenu");

    Hover(root_, 2);
    EXPECT_FALSE(skins_->IsWindowVisible());
    EXPECT_TRUE(languages_->IsWindowVisible());
    EXPECT_TRUE(root_->IsWindowVisible()) << "moving between submenu rows keeps the cascade";
    ASSERT_TRUE(WaitFor([this] { return CWnd::GetFocus() == languages_->List(); }));
    // Gives a delayed reaction to the focus change time to run. A menu that took the move from one
    // submenu to the other for a loss of focus would close during this wait.
    QTest::qWait(50);
    EXPECT_TRUE(root_->IsWindowVisible());

    // A plain row closes the submenu of its neighbour but leaves the root open.
    Hover(root_, 0);
    EXPECT_FALSE(languages_->IsWindowVisible());
    EXPECT_TRUE(root_->IsWindowVisible());

    Hover(root_, 1);
    Click(root_, 1);
    EXPECT_TRUE(root_->IsWindowVisible()) << "a row with a submenu neither closes the menu";
    EXPECT_TRUE(Commands().empty()) << "nor sends anything";

    // Comparing the whole vector also proves that the message is sent once, and that the hovers
    // and the click on the root before it sent nothing.
    Hover(skins_, 1);
    Click(skins_, 1);
    EXPECT_EQ(Commands(), std::vector<UINT>{kMsgSkinGreen});
    EXPECT_FALSE(root_->IsWindowVisible());
    EXPECT_FALSE(skins_->IsWindowVisible());
    EXPECT_FALSE(menu_.IsVisible());
}

TEST_F(PopupMenuTest, ARowOfTheRootSendsItsMessage) {
    Open();
    Hover(root_, 3);
    Click(root_, 3);
    EXPECT_EQ(Commands(), std::vector<UINT>{kMsgAbout});
    EXPECT_FALSE(menu_.IsVisible());
    // Closing resets both the hot row and the selection. The key cases rely on this, since they
    // reopen the same menu and expect the first Down to land on row 0.
    EXPECT_EQ(root_->List()->m_nHotRow, -1);
    EXPECT_EQ(root_->List()->GetCurSel(), -1);
}

TEST_F(PopupMenuTest, KeysMoveChooseAndClose) {
    // A freshly opened root has no selected row, so Down goes to row 0 and Up wraps to row 3. A
    // submenu entered by key starts with its first row selected, which is why a single Down there
    // reaches the green row. After Left the root is still on row 1, and Up then Return sends the
    // settings message.
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
        std::vector<UINT> sent;
    } cases[] = {
        {"Down, Enter", {Qt::Key_Down, Qt::Key_Return}, {kMsgSettings}},
        {"Up wraps to the last row", {Qt::Key_Up, Qt::Key_Return}, {kMsgAbout}},
        {"into a submenu",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return},
         {kMsgSkinGreen}},
        {"back out of it",
         {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return, Qt::Key_Left, Qt::Key_Up, Qt::Key_Return},
         {kMsgSettings}},
        {"Esc", {Qt::Key_Down, Qt::Key_Escape}, {}},
    };
    for (const auto& c : cases) {
        main_.received.clear();
        Open();
        for (Qt::Key key : c.keys) {
            // The keys go to the deepest menu open, once it has the focus.
            CMenuListBox* list = DeepestOpenList();
            // The list is looked up again for every key because Right, Return and Left change
            // which menu is deepest.
            ASSERT_TRUE(WaitFor([list] { return CWnd::GetFocus() == list; })) << c.name;
            QTest::keyClick(list->GetWidget(), key);
        }
        EXPECT_EQ(Commands(), c.sent) << c.name;
        EXPECT_FALSE(menu_.IsVisible()) << c.name;
        ActivateMain();
    }
}

TEST_F(PopupMenuTest, AGreyedRowNeitherSendsNorOpensItsSubmenu) {
    root_->SetItemDisabled(0, true);
    root_->SetItemDisabled(1, true);
    Open();
    SaveWindow(*root_, "popup_menu_greyed");
    Hover(root_, 1);
    EXPECT_FALSE(skins_->IsWindowVisible());
    Hover(root_, 0);
    Click(root_, 0);
    // Enter on the greyed row is tried as well as the click, since both ways of choosing a row
    // have to respect the disabled state.
    QTest::keyClick(root_->List()->GetWidget(), Qt::Key_Return);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(root_->IsWindowVisible()) << "a greyed row leaves the menu open";

    root_->SetItemDisabled(0, false);
    // The pointer leaves row 0 and returns, so that the row is entered afresh after being enabled.
    // Passing over row 2 opens the language submenu, which closes again on the way back.
    Hover(root_, 2);
    Hover(root_, 0);
    Click(root_, 0);
    EXPECT_EQ(Commands(), std::vector<UINT>{kMsgSettings});
}

TEST_F(PopupMenuTest, LosingTheFocusClosesItUnlessThePointerIsOnTheButton) {
    // The user clicks elsewhere in the main window.
    Open();
    Hover(root_, 1);
    ASSERT_TRUE(WaitFor([this] { return CWnd::GetFocus() == skins_->List(); }));
    // The point (300, 300) is well outside the button's rectangle, so this counts as a click
    // elsewhere.
    QCursor::setPos(300, 300);
    main_.SetFocus();
    ASSERT_TRUE(WaitFor([this] { return !menu_.IsVisible(); }));
    EXPECT_FALSE(skins_->IsWindowVisible()) << "the whole cascade closes";

    // The user clicks the options button again: the button's own toggle closes the menu, once.
    Open();
    // The pointer now rests at (565, 72), the middle of the button. If the loss of focus closed
    // the menu here too, the Toggle below would find it closed and open it again, and the button
    // could never close its own menu.
    QCursor::setPos((anchor_.left + anchor_.right) / 2, (anchor_.top + anchor_.bottom) / 2);
    main_.SetFocus();
    ASSERT_TRUE(WaitFor([this] { return CWnd::GetFocus() != root_->List(); }));
    EXPECT_TRUE(menu_.IsVisible()) << "left to the button";
    menu_.Toggle(anchor_);
    EXPECT_FALSE(menu_.IsVisible());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(PopupMenuTest, AFocusedListBoxElsewhereClosesIt) {
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 110}, &main_, 9));
    Open();
    QCursor::setPos(300, 300);
    // The focus passes through the main window and ends on one of its children, so the menu has to
    // close even though the main window itself does not keep the focus.
    main_.SetFocus();
    list.SetFocus();
    ASSERT_TRUE(WaitFor([this] { return !menu_.IsVisible(); }));
}

TEST(PopupMenuWithoutArrow, SaysSoAndDrawsSubmenuRowsWithoutIt) {
    // The folders are declared first so that they outlive the menus and the log, which both use
    // files in them.
    vexa::test::TempFolders folders;
    ASSERT_EQ(LOG_Init(), 1);
    // The skin has a font but no arrow picture. Widening the path character by character is only
    // right for ASCII paths.
    const std::string path =
        folders.WriteFile("skin/config.xml", "<skin><font name='font_default' size='12'/></skin>");
    ASSERT_TRUE(LoadAppSkin(std::wstring(path.begin(), path.end())));
    RecordingWindow owner;
    ASSERT_TRUE(owner.CreateEx(0, L"owner", L"", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    {
        // The inner scope destroys the menus before the owner window they were created with.
        CPopupMenu menu;
        CMenuWnd* root = menu.CreateMenuWnd(&owner, nullptr);
        CMenuWnd* sub = menu.CreateMenuWnd(&owner, root);
        ASSERT_TRUE(root && sub);
        EXPECT_TRUE(root->List()->m_arrow.isNull());
        root->AddItem(0, L"更换皮肤", 0, sub);
        sub->AddItem(0, L"蓝色", kMsgSkinBlue, nullptr);
        // One row of 20 pixels plus the frame of one pixel above and below.
        root->MoveWindow(0, 0, 120, 22);
        root->GetWidget()->grab();  // paints without the picture
    }
    owner.DestroyWindow();
    // Logging is ended before the file is read.
    LOG_Free();
    const std::string log =
        vexa::test::TempFolders::ReadFile(folders.programFolder() + "/log/app_ui_tests.log");
    EXPECT_NE(log.find("file " + folders.root() + "/skin/right_arrow.png not found."),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace vexa::app::test
