/*
 * Tests a spinner whose frames are drawn by a render thread and announced to its window by
 * message. The recording subclass notes the angle of each announced frame, so the tests can check
 * when frames come, by how much they turn, and where turning resumes. SetImages comes first, as
 * without both pictures no frame is made; showing and hiding the window then starts and stops the
 * turning.
 */
#include "app/ui/rotate_animate_wnd.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/ui/tests/window_driver.h"
#include "platform/ui/tests/artifacts.h"

namespace vexa::app::test {
namespace {

using namespace std::chrono_literals;

// Records the angle of each frame the render thread reports.
class RecordingSpinner : public CRotateAnimateWnd {
  public:
    std::vector<int> angles;

  protected:
    // The message is passed on after the angle is noted, so the spinner still handles its own
    // frames as usual.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kFrameReadyMessage) {
            angles.push_back(static_cast<int>(wParam));
        }
        return CRotateAnimateWnd::WindowProc(message, wParam, lParam);
    }
};

std::wstring SkinFile(const char* name) {
    return FromEnvironment("VEXA_BIN_DIR", "bin", std::string("/skin/") + name);
}

class RotateAnimateWndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200},
                                  nullptr, 0));
        // Created without WS_VISIBLE, so the spinner is hidden until a test shows it. Its size of
        // 48 by 48 is what the drawing test expects of a frame.
        ASSERT_TRUE(spinner.Create(L"spinner", L"", WS_CHILD, RECT{20, 20, 68, 68}, &host, 5));
    }
    void TearDown() override { host.DestroyWindow(); }
    bool FramesAtLeast(size_t count) {
        return WaitFor([&] { return spinner.angles.size() >= count; });
    }
    // Every frame turned by `step` from the one before.
    void ExpectSteps(size_t from, int step) {
        // Starts one past `from`, since each angle is compared with its predecessor; 340 followed
        // by a step of 20 must give 0.
        for (size_t i = from + 1; i < spinner.angles.size(); ++i) {
            EXPECT_EQ(spinner.angles[i], (spinner.angles[i - 1] + step) % 360) << i;
        }
    }

    CWnd host;
    // Declared after the host, so the spinner is destroyed first.
    RecordingSpinner spinner;
};

TEST_F(RotateAnimateWndTest, WithoutBothPicturesNothingIsDrawn) {
    const std::wstring spin = SkinFile("spinner.png");
    const std::wstring missing = SkinFile("no_such_picture.png");
    // Each picture is left out in turn, so a check of just one of them would not pass.
    EXPECT_FALSE(spinner.SetImages(spin, missing));
    EXPECT_FALSE(spinner.SetImages(missing, spin));
    spinner.ShowWindow(SW_SHOW);
    // The spinner is shown for a while because a hidden one would draw no further frames anyway
    // and prove nothing.
    QTest::qWait(150);
    EXPECT_TRUE(spinner.angles.empty());
    EXPECT_TRUE(spinner.Frame().isNull());
}

TEST_F(RotateAnimateWndTest, TurnsOnlyWhileShownAndResumesWhereItStopped) {
    ASSERT_TRUE(spinner.SetImages(SkinFile("spinner.png"), SkinFile("spinner_bkg.png")));
    ASSERT_TRUE(FramesAtLeast(1)) << "the first frame is drawn at once";
    EXPECT_EQ(spinner.angles.front(), 0);
    QTest::qWait(250);
    EXPECT_EQ(spinner.angles.size(), 1u) << "hidden: no further frames";
    spinner.ShowWindow(SW_SHOW);
    ASSERT_TRUE(FramesAtLeast(4));
    spinner.ShowWindow(SW_HIDE);
    // A frame drawn as the window hid may still be on its way.
    ASSERT_TRUE(WaitFor([&] { return spinner.angles.back() == spinner.m_nAngle; }));
    // Counted only after the last reported angle has caught up with the spinner's own, or a late
    // frame would look like turning while hidden.
    const size_t stopped = spinner.angles.size();
    const int last = spinner.angles.back();
    QTest::qWait(250);
    EXPECT_EQ(spinner.angles.size(), stopped);
    EXPECT_EQ(spinner.m_nAngle, last);
    spinner.ShowWindow(SW_SHOW);
    ASSERT_TRUE(FramesAtLeast(stopped + 2));
    // The first frame after showing again goes one step on from the last one, rather than back to
    // 0 or ahead by the time spent hidden.
    EXPECT_EQ(spinner.angles[stopped], (last + 20) % 360);
    ExpectSteps(0, 20);
}

TEST_F(RotateAnimateWndTest, AnglesWrapAtAFullTurnAndNewPicturesStartOver) {
    ASSERT_TRUE(spinner.SetImages(SkinFile("spinner.png"), SkinFile("spinner_bkg.png")));
    ASSERT_TRUE(FramesAtLeast(1));
    // The step is changed while the spinner is still hidden and idle, so the very next frame uses
    // it. A step of 170 passes the full turn quickly: 340 + 170 = 510, which becomes 150.
    spinner.m_nStep = 170;
    spinner.ShowWindow(SW_SHOW);
    ASSERT_TRUE(FramesAtLeast(6));
    spinner.ShowWindow(SW_HIDE);
    // More than six frames may have arrived before the window hid, so only the first six are
    // compared.
    EXPECT_EQ((std::vector<int>(spinner.angles.begin(), spinner.angles.begin() + 6)),
              (std::vector<int>{0, 170, 340, 150, 320, 130}));
    spinner.angles.clear();
    ASSERT_TRUE(spinner.SetImages(SkinFile("spinner.png"), SkinFile("spinner_bkg.png")));
    // New pictures restore the default step as well as the angle.
    EXPECT_EQ(spinner.m_nStep, 20);
    ASSERT_TRUE(FramesAtLeast(1));
    EXPECT_EQ(spinner.angles.front(), 0);
}

TEST_F(RotateAnimateWndTest, DrawsTheTurningPictureOnItsBackgroundAndBackdrop) {
    ASSERT_TRUE(spinner.SetImages(SkinFile("spinner.png"), SkinFile("spinner_bkg.png")));
    spinner.ShowWindow(SW_SHOW);
    ASSERT_TRUE(FramesAtLeast(3));
    const QImage frame = spinner.Frame();
    ASSERT_EQ(frame.size(), QSize(48, 48));
    EXPECT_EQ(frame.pixelColor(0, 0), QColor(204, 232, 204)) << "the backdrop in the corners";
    EXPECT_GT(frame.pixelColor(24, 24).red(), 240) << "the pale disc in the middle";
    int blue = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const QColor c = frame.pixelColor(x, y);
            // Loose colour limits also count the softened edge pixels of the arc.
            blue += c.blue() > 200 && c.red() < 120 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 40) << "the turning arc";
    const QImage shown = spinner.GetWidget()->grab().toImage();
    EXPECT_TRUE(ui::test::SaveArtifact(shown, QStringLiteral("rotating_spinner")));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(204, 232, 204));
    // Destroying the window also has to bring the rendering to an end, so the time it takes is
    // bounded.
    const auto start = std::chrono::steady_clock::now();
    spinner.DestroyWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "well within the 20 s allowed";
    EXPECT_TRUE(spinner.Frame().isNull());
}

}  // namespace
}  // namespace vexa::app::test
