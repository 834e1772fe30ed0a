/*
 * Drives the skin's nodes with synthetic mouse input and checks which events come out, in what
 * order and with what values. Each test opens the "controls" layout in a SkinWindow, looks nodes
 * up by name, acts on them, then reads back node state, painted pixels or the window's record of
 * events. A handler set as onEvent runs while the input is being handled, so tests use it for
 * state that must hold at that very moment. The record builds up from Open onward, so a test that
 * needs a fresh list clears it first.
 */
#include <QApplication>
#include <QLineEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <thread>

#include "outside/jotter/jotter.h"
#include "outside/qorvel/tests/skin_window.h"
#include "platform/ui/edit.h"
#include "testsupport/temp_folders.h"

namespace qorvel::test {
namespace {

class EventsTest : public ::testing::Test {
  protected:
    // Runs even when a failed ASSERT has left the test body early, so the window is destroyed on
    // that path too.
    void TearDown() override { window_.DestroyWindow(); }
    SkinWindow window_;
};

TEST_F(EventsTest, AClickOnAButtonRaisesClickSynchronouslyWithTheNode) {
    ASSERT_TRUE(window_.Open(L"controls"));
    IPlugin* ok = window_.Node(L"ok_button");
    int seenInHandler = 0;
    window_.onEvent = [&](IPlugin* node, const PluginEventArgs& args) -> LRESULT {
        if (node == ok && args.code == PLUGIN_EVENT_CLICK) {
            ++seenInHandler;
            return 77;
        }
        return 0;
    };
    // The button is 80 px wide, so 20 px right of its centre is still on it.
    window_.ClickAt(SkinWindow::Centre(ok) + QPoint(20, 0));
    EXPECT_EQ(seenInHandler, 1) << "the event arrives while the click is handled";
    const auto actions = window_.Actions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].name, L"ok_button");
    EXPECT_EQ(GetFocusPlugin(window_.GetSafeHwnd()), ok);

    // A press that ends outside the node is no click; a disabled node reports nothing.
    window_.events.clear();
    // Press and release go to the same widget with positions local to it; 200 px to the right is
    // well past the button's edge.
    auto [target, local] = window_.At(SkinWindow::Centre(ok));
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QTest::mouseRelease(target, Qt::LeftButton, {}, local + QPoint(200, 0));
    window_.Click(window_.Node(L"off_button"));
    EXPECT_TRUE(window_.Actions().empty());

    window_.ClickAt(SkinWindow::Centre(ok), Qt::RightButton);
    window_.DoubleClickAt(SkinWindow::Centre(ok) + QPoint(20, 0));
    // The list was cleared and then found empty, so it holds just these two gestures. The right
    // click adds RCLICK without a CLICK; the double click adds three entries, with DBLCLICK
    // between two CLICKs.
    std::vector<int> codes;
    for (const auto& e : window_.Actions()) {
        codes.push_back(e.code);
    }
    EXPECT_EQ(codes, (std::vector<int>{PLUGIN_EVENT_RCLICK, PLUGIN_EVENT_CLICK,
                                       PLUGIN_EVENT_DBLCLICK, PLUGIN_EVENT_CLICK}));
}

TEST_F(EventsTest, ANodeWithoutMouseLetsClicksThrough) {
    ASSERT_TRUE(window_.Open(L"controls"));
    // The click is aimed at the centre of the covering node, yet the single action recorded bears
    // the name of the button underneath.
    window_.Click(window_.Node(L"transparent_over_ok"));
    const auto actions = window_.Actions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].name, L"ok_button");
}

TEST_F(EventsTest, CheckBoxesRadiosAndTabsKeepTheirStates) {
    ASSERT_TRUE(window_.Open(L"controls"));
    IPlugin* check = window_.Node(L"check");
    // Starts at -1, which is neither check state, so an event that never came can't pass for one
    // that reported 0.
    int stateSeen = -1;
    window_.onEvent = [&](IPlugin* node, const PluginEventArgs& args) -> LRESULT {
        if (node == check && args.code == PLUGIN_EVENT_CHECK) {
            stateSeen = node->GetCheck();
        }
        return 0;
    };
    window_.Click(check);
    EXPECT_EQ(check->GetCheck(), 1);
    EXPECT_EQ(stateSeen, 1) << "the event tells the new state";
    window_.Click(check);
    EXPECT_EQ(check->GetCheck(), 0);

    IPlugin* a = window_.Node(L"radio_a");
    IPlugin* c = window_.Node(L"radio_c");
    EXPECT_EQ(a->GetCheck(), 1);
    window_.Click(c);
    EXPECT_EQ(a->GetCheck(), 0);
    EXPECT_EQ(c->GetCheck(), 1);
    // Sets the state from code, not by a click. The expected list below has a single RADIO entry,
    // from the click on radio_c, so this call must raise no action event.
    a->SetCheck(1);
    EXPECT_EQ(c->GetCheck(), 0) << "setting one radio clears the others";

    IPlugin* pageOne = window_.Node(L"page_one");
    IPlugin* pageTwo = window_.Node(L"page_two");
    window_.Click(window_.Node(L"tab_two"));
    EXPECT_EQ(window_.Node(L"tab_two")->GetCheck(), 1);
    EXPECT_EQ(window_.Node(L"tab_one")->GetCheck(), 0);
    EXPECT_EQ(Plugin_IsVisible(pageTwo), 1);
    EXPECT_EQ(Plugin_IsVisible(pageOne), 0);

    std::vector<std::tuple<std::wstring, int, int>> got;
    for (const auto& e : window_.Actions()) {
        got.emplace_back(e.name, e.code, e.value1);
    }
    // The whole sequence is compared, so an extra, missing or reordered event fails. For the check
    // box value1 is its new state, 1 and then 0; for radio_c it is 2, which is not its check
    // state, as GetCheck gives 1.
    const std::vector<std::tuple<std::wstring, int, int>> expected = {
        {L"check", PLUGIN_EVENT_CHECK, 1},
        {L"check", PLUGIN_EVENT_CHECK, 0},
        {L"radio_c", PLUGIN_EVENT_RADIO, 2},
        {L"tab_two", PLUGIN_EVENT_TAB_SELECT, 1},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(EventsTest, ProgressBarsClampAndPaintTheirShare) {
    ASSERT_TRUE(window_.Open(L"controls"));
    IPlugin* bar = window_.Node(L"bar");
    // -5 is raised to 0 and 130 cut to 100; the closing 30 shows that a clamped bar still takes
    // ordinary values.
    const struct { int set, expected; } cases[] = {{50, 50}, {-5, 0}, {130, 100}, {30, 30}};
    for (const auto& c : cases) {
        bar->SetPos(c.set);
        EXPECT_EQ(bar->GetPos(), c.expected);
    }
    // At 50 the left half is filled: 10 px in must show the bar's colour and 150 px in the
    // background. That holds for a bar wider than 150 px and no wider than 300.
    bar->SetPos(50);
    const QImage image = window_.GetWidget()->grab().toImage();
    const RECT r = RectOf(bar);
    EXPECT_EQ(image.pixelColor(r.left + 10, r.top + 5), QColor(0x00, 0xa0, 0x00));
    EXPECT_EQ(image.pixelColor(r.left + 150, r.top + 5), QColor(0xe0, 0xe0, 0xe0));
}

TEST_F(EventsTest, HostsPlaceANativeChildInTheirArea) {
    ASSERT_TRUE(window_.Open(L"controls"));
    CEdit edit;
    // Created with an empty rectangle, so the place and size found later can only come from
    // AttachWindow.
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{}, &window_, 101));
    IPlugin* host = window_.Node(L"host");
    ASSERT_TRUE(host->AttachWindow(edit.GetSafeHwnd()));
    RECT rect{};
    edit.GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while RectOf counts from the window's client area;
    // without this the two could not be compared.
    window_.ScreenToClient(&rect);
    EXPECT_EQ(rect, RectOf(host));
    EXPECT_TRUE(edit.IsWindowVisible());
    EXPECT_EQ(edit.GetParent(), &window_);

    host->SetWidth(100);
    edit.GetWindowRect(&rect);
    EXPECT_EQ(rect.right - rect.left, 100) << "the hosted window follows the host";
    edit.DestroyWindow();
    EXPECT_FALSE(host->AttachWindow(edit.GetSafeHwnd())) << "a dead window";
    EXPECT_FALSE(window_.Node(L"check")->AttachWindow(nullptr));
}

TEST_F(EventsTest, EnterLeaveAndHoverReachTheWindow) {
    ASSERT_TRUE(window_.Open(L"controls"));
    auto [target, local] =
        window_.At(SkinWindow::Centre(window_.Node(L"ok_button")) + QPoint(20, 0));
    // The event carries the same point three times: relative to the widget, to the window and to
    // the screen.
    QEnterEvent enter(QPointF(local), QPointF(target->mapTo(window_.GetWidget(), local)),
                      QPointF(target->mapToGlobal(local)));
    QApplication::sendEvent(target, &enter);
    // Keeps the event loop running until a hover event is recorded, for at most 60 seconds.
    // Leaving is sent only afterwards, which fixes the order enter, hover, leave.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& e : window_.events) {
                if (e.code == PLUGIN_EVENT_HOVER) {
                    return true;
                }
            }
            return false;
        }, 60000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target, &leave);
    std::vector<int> codes = window_.Codes();
    EXPECT_EQ(codes, (std::vector<int>{PLUGIN_EVENT_MOUSE_ENTER, PLUGIN_EVENT_HOVER,
                                       PLUGIN_EVENT_MOUSE_LEAVE}));
    for (const auto& e : window_.events) {
        EXPECT_EQ(e.name, L"ok_button");
    }
}

TEST_F(EventsTest, CallsOffTheUserInterfaceThreadAreRefusedAndLogged) {
    // The log is read from this folder at the end, so the object has to outlive the logging.
    vexa::test::TempFolders folders;
    ASSERT_EQ(LOG_Init(), 1);
    ASSERT_TRUE(window_.Open(L"controls"));
    // Node and handle are fetched here, on the interface thread, because the same lookup on the
    // worker is refused and gives null.
    IPlugin* ok = window_.Node(L"ok_button");
    const HWND hwnd = window_.GetSafeHwnd();
    std::thread worker([&] {
        EXPECT_EQ(GetPluginByName(hwnd, L"ok_button"), nullptr);
        ok->SetText(L"改了");
        EXPECT_EQ(ok->GetWidth(), 0);
        EXPECT_EQ(ok->GetName(), nullptr);
        Plugin_SetVisible(ok, 0);
        EXPECT_EQ(TestSkin()->AttachLayout(hwnd, L"anchors"), 0);
        // A path that does not exist could explain the null as well, so only the log line proves
        // that this call was refused.
        EXPECT_EQ(LoadStyleW(L"/nonexistent/config.xml"), nullptr);
    });
    // Joined before the checks, so the node is read once the worker can no longer touch it.
    worker.join();
    EXPECT_STREQ(ok->GetText(), L"确定") << "a refused call changed the node";
    EXPECT_EQ(Plugin_IsVisible(ok), 1);
    EXPECT_EQ(window_.Node(L"ok_button"), ok);
    LOG_Free();
    const std::string log =
        vexa::test::TempFolders::ReadFile(folders.programFolder() + "/log/qorvel_tests.log");
    for (const char* call : {"GetPluginByName", "SetText", "GetWidth", "GetName",
                             "Plugin_SetVisible", "AttachLayout", "LoadStyleW"}) {
        EXPECT_NE(log.find(std::string(call) + " refused"), std::string::npos) << call;
    }
}

}  // namespace
}  // namespace qorvel::test
