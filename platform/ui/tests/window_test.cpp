/*
 * Exercises CWnd through real Qt widgets: handles, creation and destruction, message maps, timers,
 * geometry, visibility, fonts and the main window. Most tests use a RecordingWindow, which stores
 * each message before default processing, so a test acts on the window and then checks both its
 * state and the recorded messages. Destroying a window clears its handle at once, but its widget
 * is deleted later, which is why some tests call FlushDeletes.
 */
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

#include "platform/ui/tests/recording_window.h"
#include "platform/ui/wnd.h"

namespace vexa::ui::test {
namespace {

TEST(Window, HandleLivesExactlyAsLongAsTheWindowAndIsNeverReused) {
    RecordingWindow window;
    // Holds the handles of all rounds, so a value that comes back in a later round fails the
    // insert.
    std::set<HWND> seen;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(window.CreateEx(0, L"test", L"t", WS_POPUP, Rect(10, 10, 100, 50), nullptr, 0));
        const HWND handle = window.GetSafeHwnd();
        // A QPointer turns null when its widget is deleted, so it can be asked after the window is
        // gone.
        QPointer<QWidget> widget = window.GetWidget();
        EXPECT_TRUE(IsWindow(handle));
        EXPECT_EQ(CWnd::FromHandle(handle), &window);
        EXPECT_TRUE(seen.insert(handle).second) << "handle handed out twice";

        EXPECT_TRUE(window.DestroyWindow());
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_EQ(window.GetSafeHwnd(), nullptr);
        EXPECT_EQ(CWnd::FromHandle(handle), nullptr);
        // A second destroy finds no window and reports FALSE rather than failing.
        EXPECT_FALSE(window.DestroyWindow());
        FlushDeletes();
        EXPECT_TRUE(widget.isNull()) << "the widget outlived its window";
    }
}

TEST(Window, OnCreateReturningMinusOneFailsCreation) {
    class Refusing : public RecordingWindow {
      protected:
        // The refusal comes while WM_CREATE is being handled, when the window already exists.
        // Creation must therefore undo itself with WM_DESTROY and WM_NCDESTROY, which gives the
        // minimum of three messages checked below.
        int OnCreate() override { return -1; }
    };
    Refusing window;
    EXPECT_FALSE(
        window.CreateEx(0, L"test", L"", WS_POPUP | WS_VISIBLE, Rect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
    ASSERT_GE(window.received.size(), 3u);
    EXPECT_EQ(window.received[0].message, WM_CREATE);
    EXPECT_EQ(window.Count(WM_DESTROY), 1u);
    EXPECT_EQ(window.Count(WM_NCDESTROY), 1u);
}

TEST(Window, DestroyingAParentDestroysItsChildrenAndOwnedWindows) {
    std::vector<std::pair<std::string, UINT>> order;
    auto track = [&order](const std::string& name, RecordingWindow& w) {
        // The name is captured by value because the string made from the literal ends with the
        // call to track. The order list is captured by reference and outlives the windows.
        w.onMessage = [&order, name](UINT m, WPARAM, LPARAM, LRESULT&) {
            if (m == WM_DESTROY || m == WM_NCDESTROY) {
                order.emplace_back(name, m);
            }
            return false;
        };
    };
    RecordingWindow parent, child, owned;
    track("parent", parent);
    track("child", child);
    track("owned", owned);
    ASSERT_TRUE(parent.CreateEx(0, L"p", L"", WS_POPUP, Rect(0, 0, 200, 200), nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, L"c", L"", WS_CHILD | WS_VISIBLE, Rect(5, 5, 20, 20),
                               parent.GetSafeHwnd(), 7));
    ASSERT_TRUE(owned.CreateEx(WS_EX_TOOLWINDOW, L"o", L"", WS_POPUP, Rect(0, 0, 20, 20),
                               parent.GetSafeHwnd(), 0));
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(child.GetTopLevelParent(), &parent);
    EXPECT_EQ(child.GetDlgCtrlID(), 7u);
    EXPECT_EQ(child.GetWidget()->parentWidget(), parent.GetWidget());

    parent.DestroyWindow();
    EXPECT_EQ(child.GetSafeHwnd(), nullptr);
    EXPECT_EQ(owned.GetSafeHwnd(), nullptr);
    // Three windows with two messages each make six entries. The parent's WM_DESTROY must come
    // first and its WM_NCDESTROY last, enclosing those of the child and the owned window; the
    // order among those is left open.
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order.front(), std::make_pair(std::string("parent"), WM_DESTROY));
    EXPECT_EQ(order.back(), std::make_pair(std::string("parent"), WM_NCDESTROY));
    FlushDeletes();
}

TEST(Window, MessageMapRowsWinOverBaseRowsAndDefaults) {
    class Base : public CWnd {
      public:
        LRESULT OnFirst(WPARAM w, LPARAM) { return 100 + static_cast<LRESULT>(w); }
        LRESULT OnSecond(WPARAM, LPARAM) { return 2; }

      protected:
        const MessageMap* GetMessageMap() const override {
            // The map is static so that the returned pointer stays valid. Its first member links
            // to the base class's map, which is searched when no row here matches.
            static const MessageMap map{
                CWnd::GetMessageMap(),
                {OnMessage(WM_USER + 1, &Base::OnFirst), OnMessage(WM_USER + 2, &Base::OnSecond)}};
            return &map;
        }
    };
    class Derived : public Base {
      public:
        LRESULT OnSecondAgain(WPARAM, LPARAM) { return 22; }

      protected:
        const MessageMap* GetMessageMap() const override {
            // The qualified call fetches the table of Base; an unqualified one would call this
            // override again.
            static const MessageMap map{Base::GetMessageMap(),
                                        {OnMessage(WM_USER + 2, &Derived::OnSecondAgain)}};
            return &map;
        }
    };
    Derived window;
    ASSERT_TRUE(window.CreateEx(0, L"m", L"", WS_POPUP, Rect(0, 0, 10, 10), nullptr, 0));
    const struct {
        UINT message;
        WPARAM wParam;
        LRESULT expected;
    } cases[] = {
        {WM_USER + 1, 5, 105},  // base row, reached through the derived map
        {WM_USER + 2, 0, 22},   // the derived row hides the base row
        {WM_USER + 3, 0, 0},    // no row: default processing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window.SendMessage(c.message, c.wParam, 0), c.expected) << c.message;
    }
    window.DestroyWindow();
}

TEST(Window, TimersTickByIdUntilKilledAndRestartWhenSetAgain) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"t", L"", WS_POPUP, Rect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(window.SetTimer(7, 5), 7u);
    EXPECT_EQ(window.SetTimer(7, 5), 7u);  // set again: still one timer
    EXPECT_EQ(window.SetTimer(9, 5), 9u);
    // Both ids must tick at least three times, which shows that they repeat and do not replace
    // each other.
    ASSERT_TRUE(WaitFor([&] {
        size_t sevens = 0, nines = 0;
        for (const Received& r : window.received) {
            if (r.message == WM_TIMER) {
                (r.wParam == 7 ? sevens : nines)++;
            }
        }
        return sevens >= 3 && nines >= 3;
    }));
    EXPECT_TRUE(window.KillTimer(7));
    EXPECT_FALSE(window.KillTimer(7));
    // Forget the ticks from before KillTimer, so any 7 found after the wait comes from a timer
    // that should be dead.
    window.received.clear();
    QTest::qWait(40);
    for (const Received& r : window.received) {
        if (r.message == WM_TIMER) {
            EXPECT_EQ(r.wParam, 9u) << "a killed timer still ticks";
        }
    }
    window.DestroyWindow();
    // Without a window there is nothing to attach a timer to, and SetTimer returns 0.
    EXPECT_EQ(window.SetTimer(1, 5), 0u);
}

TEST(Window, GeometryOfAHiddenWindowChangesAtOnceWithItsMessages) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"g", L"", WS_POPUP, Rect(30, 40, 100, 50), nullptr, 0));
    // Drop the messages of creation, so Last can only find those caused by MoveWindow.
    window.received.clear();
    window.MoveWindow(60, 70, 200, 120);
    const Received* size = window.Last(WM_SIZE);
    const Received* move = window.Last(WM_MOVE);
    ASSERT_NE(size, nullptr) << "no WM_SIZE before the window is shown";
    ASSERT_NE(move, nullptr);
    // WM_SIZE packs the width into the low word of lParam and the height into the high word.
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(size->lParam)), 200);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(size->lParam)), 120);
    EXPECT_EQ(GET_X_LPARAM(move->lParam), 60);
    EXPECT_EQ(GET_Y_LPARAM(move->lParam), 70);

    RECT rect{};
    window.GetWindowRect(&rect);
    // MoveWindow takes a position and a size, a RECT holds edges: 60 + 200 = 260 and 70 + 120 =
    // 190.
    EXPECT_EQ(rect, (RECT{60, 70, 260, 190}));
    window.GetClientRect(&rect);
    EXPECT_EQ(rect, (RECT{0, 0, 200, 120}));
    POINT p{5, 6};
    // The client area starts at the window's corner, so (5, 6) becomes (60 + 5, 70 + 6) = (65,
    // 76).
    window.ClientToScreen(&p);
    EXPECT_EQ(p.x, 65);
    EXPECT_EQ(p.y, 76);
    window.ScreenToClient(&p);
    EXPECT_EQ(p.x, 5);

    RecordingWindow child;
    ASSERT_TRUE(child.CreateEx(0, L"c", L"", WS_CHILD | WS_VISIBLE, Rect(10, 20, 30, 40),
                               window.GetSafeHwnd(), 1));
    child.GetWindowRect(&rect);
    // The child's position counts from its parent's client area: 60 + 10 = 70 and 70 + 20 = 90,
    // then 30 and 40 more for the right and bottom edges.
    EXPECT_EQ(rect, (RECT{70, 90, 100, 130}));
    window.DestroyWindow();
}

TEST(Window, ShowHideEnableAndTextReachTheWidgetAndTheMessages) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"s", L"标题", WS_POPUP, Rect(0, 0, 50, 50), nullptr, 0));
    EXPECT_EQ(window.GetWindowText(), L"标题");
    EXPECT_FALSE(window.IsWindowVisible());
    // ShowWindow returns whether the window was visible before the call, hence FALSE here and TRUE
    // when it is hidden below.
    EXPECT_FALSE(window.ShowWindow(SW_SHOWNA));
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_TRUE(window.GetStyle() & WS_VISIBLE);
    const Received* shown = window.Last(WM_WINDOWPOSCHANGED);
    ASSERT_NE(shown, nullptr);
    // Only the recorded pointer is checked; the WINDOWPOS behind it belongs to the message and is
    // not read after it.
    EXPECT_TRUE(reinterpret_cast<const WINDOWPOS*>(shown->lParam) != nullptr);
    EXPECT_TRUE(window.ShowWindow(SW_HIDE));
    EXPECT_EQ(window.Last(WM_SHOWWINDOW)->wParam, static_cast<WPARAM>(FALSE));
    // EnableWindow returns whether the window was disabled before, so disabling an enabled one
    // gives FALSE.
    EXPECT_FALSE(window.EnableWindow(FALSE));
    EXPECT_FALSE(window.IsWindowEnabled());
    EXPECT_TRUE(window.GetStyle() & WS_DISABLED);
    window.DestroyWindow();
}

TEST(Window, CloseDestroysAPlainWindow) {
    RecordingWindow window;
    ASSERT_TRUE(
        window.CreateEx(0, L"c", L"", WS_POPUP | WS_VISIBLE, Rect(0, 0, 50, 50), nullptr, 0));
    // Closing the widget takes the path of a user's close: it becomes one WM_CLOSE, whose default
    // processing destroys the window.
    window.GetWidget()->close();
    EXPECT_EQ(window.Count(WM_CLOSE), 1u);
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
}

TEST(Window, SetFontReachesTheWidget) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"f", L"", WS_POPUP, Rect(0, 0, 50, 50), nullptr, 0));
    FontObject font{QFont(QStringLiteral("WenQuanYi Micro Hei"))};
    font.font.setPixelSize(17);
    window.SetFont(&font);
    // The window hands back the very pointer it was given, here and through WM_GETFONT, so the
    // FontObject must live as long as the window uses it.
    EXPECT_EQ(window.GetFont(), &font);
    EXPECT_EQ(window.GetWidget()->font().pixelSize(), 17);
    EXPECT_EQ(window.SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(&font));
    EXPECT_NE(GetStockObject(DEFAULT_GUI_FONT), nullptr);
    window.DestroyWindow();
}

TEST(Window, AMainWindowThatIsDestroyedIsNoLongerTheMainWindow) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"m", L"", WS_POPUP, Rect(0, 0, 50, 50), nullptr, 0));
    AfxSetMainWnd(&window);
    EXPECT_EQ(AfxGetMainWnd(), &window);
    // The window object is a local of this test, so a main window pointer left behind would dangle
    // once the test returns.
    window.DestroyWindow();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(Window, AChildMadeWithoutWsVisibleStaysHiddenWhenItsParentIsShown) {
    RecordingWindow parent, hidden, shown;
    ASSERT_TRUE(parent.CreateEx(0, L"p", L"", WS_POPUP, Rect(0, 0, 100, 100), nullptr, 0));
    ASSERT_TRUE(
        hidden.CreateEx(0, L"h", L"", WS_CHILD, Rect(0, 0, 10, 10), parent.GetSafeHwnd(), 1));
    ASSERT_TRUE(shown.CreateEx(0, L"s", L"", WS_CHILD | WS_VISIBLE, Rect(0, 0, 10, 10),
                               parent.GetSafeHwnd(), 2));
    // Qt shows a parent's children along with it unless they were hidden explicitly, so a child
    // made without WS_VISIBLE has to count as hidden in its own right.
    parent.ShowWindow(SW_SHOW);
    EXPECT_FALSE(hidden.IsWindowVisible());
    EXPECT_TRUE(shown.IsWindowVisible());
    // With the parent visible, showing the child itself is enough to make it appear.
    hidden.ShowWindow(SW_SHOW);
    EXPECT_TRUE(hidden.IsWindowVisible());
    parent.DestroyWindow();
}

}  // namespace
}  // namespace vexa::ui::test
