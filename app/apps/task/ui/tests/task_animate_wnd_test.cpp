// The flying task icon: 30 steps from the start to the end point shrinking 12 pixels each
// way, a second flight restarting the size, and the tick thread ending at once when stopped.
#include "app/apps/task/ui/task_animate_wnd.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/vm_messages.h"

namespace vexa::task::test {
namespace {

// Stands in for the main window: each tick message takes one step of the flight. Ticks
// posted before the flight ended may still arrive (also while the icon fades out) and move
// nothing, so the frame counts the messages and, apart, the steps that moved the icon on.
class FlightFrame : public CWnd {
  public:
    TaskFlight flight;
    int messages = 0;
    int steps = 0;
    // How long the last step that moved the icon took.
    qint64 lastStepMs = 0;

  protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{CWnd::GetMessageMap(),
                                    {OnMessage(VM_TASK_ANIMATION_STEP, &FlightFrame::OnStep)}};
        return &map;
    }

  private:
    LRESULT OnStep(WPARAM, LPARAM) {
        ++messages;
        const int before = flight.StepNumber();
        const bool shown = flight.Window() && flight.Window()->IsWindowVisible();
        QElapsedTimer clock;
        clock.start();
        flight.Step();
        if (shown && flight.StepNumber() != before) {
            ++steps;
            lastStepMs = clock.elapsed();
        }
        return 0;
    }
};

class TaskAnimateWndTest : public app::test::ProductSkinTest {
  protected:
    void SetUp() override {
        ProductSkinTest::SetUp();
        ASSERT_TRUE(frame_.CreateEx(0, L"frame", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 700, 500},
                                    nullptr, 0));
        frame_.flight.SetEndPoint(POINT{400, 40});
    }
    void TearDown() override {
        frame_.flight.Stop();
        frame_.DestroyWindow();
    }
    FlightFrame frame_;
};

TEST_F(TaskAnimateWndTest, AFlightTakesThirtyStepsToTheButtonAndShrinksTwelvePixels) {
    QElapsedTimer clock;
    clock.start();
    frame_.flight.Start(&frame_, POINT{100, 340}, VM_TASK_ANIMATION_STEP);
    EXPECT_GE(clock.elapsed(), 1000) << "the icon slides in for a second first";
    CTaskAnimateWnd* icon = frame_.flight.Window();
    ASSERT_TRUE(icon && icon->GetSafeHwnd());
    EXPECT_TRUE(icon->IsWindowVisible());
    EXPECT_TRUE(icon->GetWidget()->mask().isEmpty()) << "all of it shows once it is in";
    double lowestOpacity = 1.0;
    QTimer fadeWatch;
    QObject::connect(&fadeWatch, &QTimer::timeout, [&] {
        if (icon->IsWindowVisible()) {
            lowestOpacity = std::min(lowestOpacity, icon->GetWidget()->windowOpacity());
        }
    });
    fadeWatch.start(5);
    const double width = icon->m_pRoot->GetWidth();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->IsWindowVisible(); }, 60000));
    EXPECT_EQ(frame_.steps, 30);
    EXPECT_EQ(frame_.flight.StepNumber(), 0);
    // The first of the 30 steps redraws the start point at full size.
    EXPECT_NEAR(icon->m_dWidth, width - 12 - 0.4, 1e-9);
    RECT last{};
    icon->GetWindowRect(&last);
    EXPECT_EQ(last.left, 100 + 29 * ((400 - 100) / 30));
    EXPECT_EQ(last.top, 340 + 29 * ((40 - 340) / 30));
    QTest::qWait(50);  // ticks posted before the end arrive; then no more come
    const int messages = frame_.messages;
    QTest::qWait(100);
    EXPECT_EQ(frame_.messages, messages);
    EXPECT_EQ(frame_.steps, 30);
    // After its last step it faded out for a second.
    EXPECT_GE(frame_.lastStepMs, 1000);
    EXPECT_LT(lowestOpacity, 1.0);
    EXPECT_DOUBLE_EQ(icon->GetWidget()->windowOpacity(), 1.0) << "ready for the next flight";
}

TEST_F(TaskAnimateWndTest,
       ASecondFlightStartsAtItsPointWithTheFullSizeAndGoesOnFromTheStepReached) {
    frame_.flight.Start(&frame_, POINT{100, 340}, VM_TASK_ANIMATION_STEP);
    CTaskAnimateWnd* icon = frame_.flight.Window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame_.flight.StepNumber() >= 10; }, 60000));
    frame_.flight.Start(&frame_, POINT{200, 300}, VM_TASK_ANIMATION_STEP);
    EXPECT_EQ(frame_.flight.Window(), icon);  // the window is used again
    RECT at{};
    icon->GetWindowRect(&at);
    EXPECT_EQ(at.left, 200);
    EXPECT_EQ(at.top, 300);
    EXPECT_EQ(at.right - at.left, icon->m_pRoot->GetWidth());
    const int reached = frame_.flight.StepNumber();
    EXPECT_GE(reached, 10);
    const int stepsBefore = frame_.steps;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->IsWindowVisible(); }, 60000));
    EXPECT_EQ(frame_.steps - stepsBefore, 30 - reached);
}

TEST(TimerTickThreadTest, StoppingWhileTicksAreWantedEndsAtOnce) {
    TimerTickThread ticks;
    ticks.Start();
    ticks.Arm(10, 120'000);
    ticks.runEvent.Set();
    const auto before = std::chrono::steady_clock::now();
    ticks.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(60))
        << "not the next tick";
    EXPECT_FALSE(ticks.IsRunning());
    ticks.Stop();  // a second stop does nothing
}

}  // namespace
}  // namespace vexa::task::test
