/*
 * Drives the modal progress dialog from a worker thread and from its own window thread, and checks
 * texts, bar, buttons and result. DoModal blocks the test, so the checks sit in a WhenOpen
 * callback that runs once the dialog is up; either that callback or the worker has to end the
 * dialog, or DoModal would not return. Where both threads take part, Turns orders them so that one
 * does not overwrite a value before the other has read it.
 */
#include "app/ui/progress_dialog.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "app/ui/tests/window_driver.h"
#include "app/ui/worker_task.h"
#include "platform/ui/geometry.h"
#include "platform/ui/tests/artifacts.h"

namespace vexa::app::test {
namespace {

namespace skin = progress_dialog_skin;
using namespace std::chrono_literals;

// Lets the worker and the test take turns.
class Turns {
  public:
    // Turn numbers only ever go up in a test. Both waiting sides compare with "at least", so a
    // side that arrives late does not miss its turn.
    void Pass(int turn) { turn_ = turn; }
    // Worker side: waits for the test to hand over the turn.
    void AwaitOnWorker(int turn) const {
        // The worker has no events to serve and can simply sleep between looks at the counter.
        while (turn_ < turn) {
            std::this_thread::sleep_for(1ms);
        }
    }
    // Test side: serves events until the worker hands over the turn.
    bool AwaitOnUi(int turn) const {
        // Events must keep running during this wait, because the worker's updates are applied on
        // the window thread; blocking here would hold them up.
        return WaitFor([&] { return turn_ >= turn; });
    }

  private:
    std::atomic<int> turn_{0};
};

class ProgressDialogTest : public ProductSkinTest {};

// The work fills the part of the range above the start: 1 of 2 from 30 gives 30 + 70 / 2 = 65.
// Results round down, so one short of UINT_MAX stays at 99, and multiplying by 100 must not
// overflow 32 bits. With a total of zero the start itself is returned. A start outside 0 to 100 is
// clamped, so -20 counts as 0 and half the work gives 50.
TEST(ProgressPercent, MapsTheWorkOntoTheRangeFromTheStartWithoutOverflow) {
    const struct {
        UINT done;
        UINT total;
        int start;
        int percent;
    } cases[] = {
        {3, 10, 0, 30},
        {1, 2, 30, 65},
        {0, 10, 30, 30},
        {57, 100, 0, 57},
        {10, 10, 0, 100},
        {1, 3, 0, 33},
        {0, 0, 0, 0},
        {5, 0, 30, 30},
        {12, 10, 0, 100},
        {UINT_MAX, UINT_MAX, 0, 100},
        {UINT_MAX - 1, UINT_MAX, 0, 99},
        {1, 2, 150, 100},
        {1, 2, -20, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CVexaProgressDlg::PercentOf(c.done, c.total, c.start), c.percent)
            << c.done << "/" << c.total << " from " << c.start;
    }
}

TEST_F(ProgressDialogTest, AWorkersUpdatesReachTheNodesOnTheWindowThread) {
    CVexaProgressDlg dlg(nullptr);
    dlg.m_strTitle = L"导入联系人";
    Turns turns;
    WorkerTask worker([&] {
        dlg.SetRemindText(L"正在导入：张三");
        // The last argument selects the rate text: 1 shows the counts as "3/10", 0 shows a
        // percentage.
        dlg.SetProgress(3, 10, 1);
        turns.Pass(1);
        // The worker holds back until the test has read the first set of values; otherwise the
        // next update could replace them unseen.
        turns.AwaitOnWorker(2);
        dlg.m_nStartPercent = 30;
        dlg.SetProgress(1, 2, 0);
        dlg.SetRemindText(L"正在导入：李四");
        turns.Pass(3);
        turns.AwaitOnWorker(4);
        dlg.PostEnd(IDOK);
    });
    WhenOpen open(dlg, [&] {
        ASSERT_TRUE(turns.AwaitOnUi(1));
        // The progress was sent after the tip, so once the rate text has arrived the tip is there
        // too and needs no wait of its own.
        EXPECT_TRUE(WaitFor([&] { return TextOf(dlg, skin::kRate) == L"3/10"; }));
        EXPECT_EQ(NodeOf(dlg, skin::kBar)->GetPos(), 30);
        EXPECT_EQ(TextOf(dlg, skin::kRemind), L"正在导入：张三");
        EXPECT_EQ(TextOf(dlg, skin::kLayout), L"导入联系人");
        turns.Pass(2);
        ASSERT_TRUE(turns.AwaitOnUi(3));
        // Here the tip was sent last, so this is the text to wait for before the rate and the bar
        // are checked.
        EXPECT_TRUE(WaitFor([&] { return TextOf(dlg, skin::kRemind) == L"正在导入：李四"; }));
        EXPECT_EQ(TextOf(dlg, skin::kRate), L"65 %");
        EXPECT_EQ(NodeOf(dlg, skin::kBar)->GetPos(), 65);
        turns.Pass(4);
    });
    // The worker starts before the dialog exists; its first update waits until the dialog is
    // ready.
    worker.Start();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(open.Ran());
    EXPECT_FALSE(dlg.m_bCancelRequested);
}

TEST_F(ProgressDialogTest, ProgressBeforeTheDialogIsReadyIsDroppedButTheTipIsKept) {
    CVexaProgressDlg dlg(nullptr);
    const auto start = std::chrono::steady_clock::now();
    // The dialog is never opened during this call, so the worker runs into the full time limit and
    // its progress is given up.
    std::thread([&] { dlg.SetProgress(5, 10, 1); }).join();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 500ms) << "a worker waits for the dialog up to 500 ms";
    EXPECT_LT(waited, 30s) << "and no longer";
    // The thread that owns the dialog is the one that would open it, so waiting here could only
    // waste time. The text is kept and shown on opening.
    dlg.SetRemindText(L"正在连接手机...");  // the owner's thread never waits
    WhenOpen open(dlg, [&] {
        EXPECT_EQ(TextOf(dlg, skin::kRemind), L"正在连接手机...");
        EXPECT_EQ(TextOf(dlg, skin::kRate), L"");
        EXPECT_EQ(NodeOf(dlg, skin::kBar)->GetPos(), 0);
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_TRUE(open.Ran());
}

TEST_F(ProgressDialogTest, AWorkerThatEndsBeforeTheWindowExistsStillEndsTheDialog) {
    CVexaProgressDlg dlg(nullptr);
    WorkerTask worker([&] { dlg.PostEnd(IDCANCEL); });
    worker.Start();  // before DoModal has made the window
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // With the run finished, no window will come for PostEnd to wait for. A call that waited
    // without limit would hang in join().
    const auto start = std::chrono::steady_clock::now();
    std::thread([&] { dlg.PostEnd(IDOK); }).join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "the run is over: no wait";
}

TEST_F(ProgressDialogTest, AtOneHundredPercentTheViewAndCompleteButtonsMayTakeOver) {
    // Buttons switch only when the view button was asked for and the percentage reaches 100. Zero
    // of zero yields 0 percent, so an empty job does not count as finished.
    const struct {
        const char* name;
        BYTE showViewSync;
        UINT done;
        UINT total;
        bool switched;
    } cases[] = {
        {"all done with the view button", 1, 10, 10, true},
        {"more than all done", 1, 12, 10, true},
        {"not yet all done", 1, 9, 10, false},
        {"all done without the view button", 0, 10, 10, false},
        {"nothing to do", 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        CVexaProgressDlg dlg(nullptr);
        dlg.m_bCancellable = 1;
        dlg.m_bShowViewSync = c.showViewSync;
        WhenOpen open(dlg, [&] {
            EXPECT_TRUE(IsShown(dlg, skin::kCancel)) << c.name;
            // This runs on the window thread, so the change is visible on the next line without
            // waiting.
            dlg.SetProgress(c.done, c.total, 0);
            EXPECT_EQ(IsShown(dlg, skin::kCancel), !c.switched) << c.name;
            EXPECT_EQ(IsShown(dlg, skin::kViewSync), c.switched) << c.name;
            EXPECT_EQ(IsShown(dlg, skin::kComplete), c.switched) << c.name;
            EXPECT_LE(NodeOf(dlg, skin::kBar)->GetPos(), 100);
            if (c.switched) {
                const QRect view = RectOf(NodeOf(dlg, skin::kViewSync));
                const QRect complete = RectOf(NodeOf(dlg, skin::kComplete));
                // QRect::right() is the last pixel inside the rectangle, hence the 1 before the
                // gap of 5 pixels.
                EXPECT_EQ(complete.left(), view.right() + 1 + 5) << c.name;
                EXPECT_EQ(complete.top(), view.top()) << c.name;
                // The click itself ends the dialog with kViewResult; the other cases need
                // EndDialog to get out of DoModal.
                ClickNode(dlg, NodeOf(dlg, skin::kViewSync));
            } else {
                dlg.EndDialog(IDOK);
            }
        });
        EXPECT_EQ(dlg.DoModal(), c.switched ? CVexaProgressDlg::kViewResult : IDOK) << c.name;
    }
    // The second button of the finished state ends with the ordinary IDOK, so callers can tell the
    // two apart.
    CVexaProgressDlg dlg(nullptr);
    dlg.m_bShowViewSync = 1;
    WhenOpen open(dlg, [&] {
        dlg.SetProgress(3, 3, 1);
        EXPECT_EQ(TextOf(dlg, skin::kRate), L"3/3");
        ClickNode(dlg, NodeOf(dlg, skin::kComplete));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

// A window that counts the messages it is posted.
class CountingWindow : public CWnd {
  public:
    // The message is stored before the window is created, so WindowProc can already compare with
    // it. A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed
    // creation is only recorded.
    explicit CountingWindow(UINT message) : message_(message) {
        EXPECT_TRUE(CreateEx(0, L"owner", L"", WS_POPUP | WS_VISIBLE, RECT{100, 100, 700, 500},
                             nullptr, 0));
    }
    int count = 0;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == message_) {
            ++count;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

  private:
    UINT message_;
};

TEST_F(ProgressDialogTest, ACancelClickAsksTheWorkerToStopAndTellsTheOwner) {
    CountingWindow owner(0x7001);
    CVexaProgressDlg dlg(&owner);
    dlg.m_bCancellable = 1;
    dlg.m_bNotifyCancel = 1;
    // This has to be the same number the owner was constructed with, or the owner would count
    // nothing.
    dlg.m_nCancelMessage = 0x7001;
    dlg.m_strRemind = L"正在同步";
    std::atomic<bool> sawCancel{false};
    WorkerTask worker([&] {
        // Cancelling is cooperative: the dialog only raises the flag, and it stays open until the
        // worker notices and posts the end.
        while (!dlg.m_bCancelRequested) {
            std::this_thread::sleep_for(1ms);
        }
        sawCancel = true;
        dlg.PostEnd(IDCANCEL);
    });
    WhenOpen open(dlg, [&] {
        IPlugin* cancel = NodeOf(dlg, skin::kCancel);
        ClickNode(dlg, cancel);
        EXPECT_EQ(TextOf(dlg, skin::kRemind), L"正在取消，请稍候...");
        EXPECT_EQ(TextOf(dlg, skin::kCancel), L"正在取消");
        EXPECT_FALSE(dlg.HasEnded()) << "the dialog waits for its worker";
        ClickNode(dlg, cancel);
        // The worker starts only after the second click; started earlier, it could end the dialog
        // between the two clicks and the owner would count one message.
        worker.Start();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(dlg.m_bCancelRequested);
    // The notifications are posted, so they may still be in the queue when DoModal returns.
    EXPECT_TRUE(WaitFor([&] { return owner.count == 2; })) << "once per click";
    owner.DestroyWindow();
}

TEST_F(ProgressDialogTest, KeysCannotCloseIt) {
    CVexaProgressDlg dlg(nullptr);
    WhenOpen open(dlg, [&] {
        Key(dlg, Qt::Key_Escape);
        Key(dlg, Qt::Key_Return);
        // Alt+F4 is sent as well because closing through the window system takes another path than
        // the dialog's own keys.
        QTest::keyClick(dlg.GetWidget(), Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(dlg.HasEnded());
        EXPECT_TRUE(dlg.IsWindowVisible());
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(ProgressDialogTest, TheBarCreepsToItsTargetOrLoopsOnTimers) {
    CVexaProgressDlg dlg(nullptr);
    dlg.m_nTargetPercent = 30;
    WhenOpen open(dlg, [&] {
        IPlugin* bar = NodeOf(dlg, skin::kBar);
        for (int tick = 0; tick < 40; ++tick) {
            // The timer messages are sent by hand, so the test does not depend on real time. A
            // tick shows the current value and then advances it: tick 0 shows 0, tick 30 shows 30,
            // and the counter stops at 31, one past the target.
            dlg.SendMessage(WM_TIMER, CVexaProgressDlg::kCreepTimer, 0);
            EXPECT_EQ(bar->GetPos(), std::min(tick, 30)) << tick;
        }
        EXPECT_EQ(dlg.m_nAnimPercent, 31) << "no change after 31 ticks";
        EXPECT_EQ(TextOf(dlg, skin::kRate), L"30 %");
        dlg.m_nAnimPercent = 92;
        // The loop advances by 4 and starts over on reaching 100, so 96 is followed by 0.
        for (const int expected : {92, 96, 0, 4}) {
            dlg.SendMessage(WM_TIMER, CVexaProgressDlg::kLoopTimer, 0);
            EXPECT_EQ(bar->GetPos(), expected);
        }
        EXPECT_FALSE(IsShown(dlg, skin::kRate)) << "a loop shows no rate";
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    EXPECT_TRUE(open.Ran());
}

TEST_F(ProgressDialogTest, RendersCentredOverTheMainWindowWithItsChineseTexts) {
    CWnd main;
    ASSERT_TRUE(
        main.CreateEx(0, L"main", L"", WS_POPUP | WS_VISIBLE, RECT{50, 40, 1050, 740}, nullptr, 0));
    AfxSetMainWnd(&main);
    CVexaProgressDlg dlg(nullptr);
    dlg.m_strTitle = L"导入联系人";
    dlg.m_strRemind = L"正在导入：张三";
    dlg.m_bCancellable = 1;
    QImage image;
    RECT placed{};
    WhenOpen open(dlg, [&] {
        dlg.SetProgress(3, 10, 1);
        dlg.GetWindowRect(&placed);
        // The picture and the position are taken while the dialog is open, as its window is gone
        // after DoModal.
        image = dlg.GetWidget()->grab().toImage();
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    // The global pointer is reset before the window it refers to is destroyed.
    AfxSetMainWnd(nullptr);
    main.DestroyWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(ui::test::SaveArtifact(image, QStringLiteral("progress_dialog")));
    // Centring 420 by 170 in the main window's 1000 by 700 gives a left top corner at (340, 305).
    EXPECT_EQ(placed, CenteredRect(RECT{50, 40, 1050, 740}, 420, 170));
    EXPECT_GT(InkIn(image, QRect(18, 13, 90, 20)), 30) << "title";
    EXPECT_GT(InkIn(image, QRect(30, 50, 120, 22)), 30) << "tip";
    EXPECT_GT(InkIn(image, QRect(330, 80, 60, 20)), 10) << "3/10";
    // At 30 percent the bar is filled at x = 31 near its left end, while x = 250 still shows the
    // track.
    EXPECT_EQ(image.pixelColor(31, 89), QColor(0x2d, 0x8c, 0xf0)) << "the filled bar";
    EXPECT_EQ(image.pixelColor(250, 89), QColor(0xe6, 0xeb, 0xf1)) << "the track";
    EXPECT_GT(InkIn(image, QRect(330, 128, 40, 16)), 10) << "取消";
}

}  // namespace
}  // namespace vexa::app::test
