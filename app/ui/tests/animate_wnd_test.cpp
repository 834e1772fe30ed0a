/*
 * Drives the small and the big animation window inside a host window, with a real frame thread
 * behind them. Recording notes the number of each posted frame before the window's own handler
 * runs, and the tests compare those numbers with the style shown. Setting m_hRunEvent lets frames
 * flow and resetting it holds them back, so a test creates the window, sets the event and waits
 * for a count of frames. The last test loads a skin of its own to see creation refused.
 */
#include "app/ui/animate_wnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "app/ui/tests/window_driver.h"
#include "outside/jotter/jotter.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

namespace skin = animate_skin;
using namespace std::chrono_literals;

// Records the frames its window is posted.
template <class Base>
class Recording : public Base {
  public:
    std::vector<int> frames;

  protected:
    // The frame number travels in lParam when the message also carries a node, and in wParam
    // otherwise. Passing the call on to Base keeps the window's own frame change working. The
    // this-> is needed because the member comes from a dependent base class.
    LRESULT OnFrame(WPARAM wParam, LPARAM lParam) override {
        frames.push_back(static_cast<int>(this->FramesCarryNode() ? lParam : wParam));
        return Base::OnFrame(wParam, lParam);
    }
};

class AnimateWndTest : public ProductSkinTest {
  protected:
    void SetUp() override {
        ProductSkinTest::SetUp();
        ASSERT_TRUE(host.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200},
                                  nullptr, 0));
    }
    void TearDown() override { host.DestroyWindow(); }

    // Runs the animation until it has shown `count` frames.
    template <class Window>
    void RunFrames(Window& window, size_t count) {
        // Leaves the event set, so the animation runs on after the return. The count covers all
        // frames recorded since the list was last empty, not since this call.
        window.m_hRunEvent.Set();
        ASSERT_TRUE(WaitFor([&] { return window.frames.size() >= count; }));
    }

    CWnd host;
};

std::wstring FrameStyle(CWnd& window) {
    return NodeOf(window, skin::kFrame)->GetStyle();
}

template <class Window>
void ExpectFramesInTurn(const Window& window) {
    for (size_t i = 1; i < window.frames.size(); ++i) {
        // Frame 3 is followed by 3 % 7 + 1 = 4 and frame 7 by 7 % 7 + 1 = 1. Only neighbours are
        // compared, so a run may start anywhere, and fewer than two frames check nothing.
        EXPECT_EQ(window.frames[i], window.frames[i - 1] % CAnimateWnd::kFrameCount + 1)
            << "frame " << i;
    }
}

TEST_F(AnimateWndTest, FramesRunOneToSevenInTurnOnOneThread) {
    Recording<CAnimateWnd> small;
    Recording<CBigAnimateWnd> big;
    const struct {
        CAnimateWnd* window;
        const std::vector<int>* frames;
        const wchar_t* prefix;
    } cases[] = {
        {&small, &small.frames, L"style_animate_"},
        {&big, &big.frames, L"style_big_animate_"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.window->Create(WS_VISIBLE, RECT{10, 10, 50, 50}, &host, 1));
        // A second start while the frame thread runs starts no second thread.
        c.window->PostMessage(CAnimateWnd::kStartMessage, 0, 0);
        c.window->m_hRunEvent.Set();
    }
    ASSERT_TRUE(WaitFor([&] { return small.frames.size() >= 9 && big.frames.size() >= 9; }));
    for (const auto& c : cases) {
        c.window->m_hRunEvent.Reset();
        EXPECT_EQ((std::vector<int>(c.frames->begin(), c.frames->begin() + 9)),
                  (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2}));
        const int last = c.frames->back();
        EXPECT_EQ(FrameStyle(*c.window), c.prefix + std::to_wstring(last));
        EXPECT_EQ(c.window->ShownFrame(), last);
    }
    // A second frame thread would post numbers of its own in between, and a repeated or skipped
    // one would break the turn.
    ExpectFramesInTurn(small);
    ExpectFramesInTurn(big);
}

TEST_F(AnimateWndTest, ResettingTheRunEventFreezesTheFrameAndSettingItResumes) {
    Recording<CBigAnimateWnd> window;
    ASSERT_TRUE(window.Create(WS_VISIBLE, RECT{10, 10, 50, 50}, &host, 1));
    RunFrames(window, 3);
    window.m_hRunEvent.Reset();
    QTest::qWait(150);  // a frame already under way may still arrive
    const size_t frozen = window.frames.size();
    const std::wstring style = FrameStyle(window);
    QTest::qWait(300);
    EXPECT_EQ(window.frames.size(), frozen);
    EXPECT_EQ(FrameStyle(window), style);
    // The list still holds the frozen frames, so two new ones are asked for by total. The check
    // after it then spans the pause: after a frozen frame 3 the next must be 4, not 1.
    RunFrames(window, frozen + 2);
    ExpectFramesInTurn(window);
}

TEST_F(AnimateWndTest, TheBackgroundStyleIsAppliedBeforeAndAfterCreation) {
    CAnimateWnd window;
    // No window exists yet, so the name has to be kept until Create can apply it.
    window.SetBkgStyle(L"style_bkg_animate_wnd_2");
    ASSERT_TRUE(window.Create(WS_VISIBLE, RECT{10, 10, 50, 50}, &host, 1));
    EXPECT_EQ(std::wstring(NodeOf(window, skin::kBackground)->GetStyle()),
              L"style_bkg_animate_wnd_2");
    window.SetBkgStyle(L"style_bkg_animate_wnd_1");
    EXPECT_EQ(std::wstring(NodeOf(window, skin::kBackground)->GetStyle()),
              L"style_bkg_animate_wnd_1");
    EXPECT_EQ(window.m_strBkgStyle, L"style_bkg_animate_wnd_1");
}

TEST_F(AnimateWndTest, DestroyingARunningAnimationEndsItsThreadAtOnce) {
    Recording<CAnimateWnd> window;
    ASSERT_TRUE(window.Create(WS_VISIBLE, RECT{10, 10, 50, 50}, &host, 1));
    RunFrames(window, 2);
    const auto start = std::chrono::steady_clock::now();
    window.DestroyWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "well within the 20 s allowed";
    // The same object makes its window again and animates again.
    window.frames.clear();
    ASSERT_TRUE(window.Create(WS_VISIBLE, RECT{10, 10, 50, 50}, &host, 1));
    RunFrames(window, 2);
    // The list was cleared, so its front is the first frame of the second run, which starts at 1
    // again whatever frame was showing at the destruction.
    EXPECT_EQ(window.frames.front(), 1);
}

TEST(AnimateWndWithoutItsNodes, CannotBeCreated) {
    vexa::test::TempFolders folders;
    ASSERT_EQ(LOG_Init(), 1);
    // This skin has the animation node but not the background node, which is the one named in the
    // expected log line.
    const std::string path =
        folders.WriteFile("skin/config.xml",
                          "<skin><layout name='animate_wnd' width='20' height='20'>"
                          "<image name='static_animate'/></layout></skin>");
    ASSERT_TRUE(LoadAppSkin(std::wstring(path.begin(), path.end())));
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"host", L"", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
    CAnimateWnd window;
    EXPECT_FALSE(window.Create(WS_VISIBLE, RECT{0, 0, 20, 20}, &host, 1));
    EXPECT_EQ(window.GetSafeHwnd(), nullptr);
    host.DestroyWindow();
    ReleaseAppSkin();
    const std::string log =
        vexa::test::TempFolders::ReadFile(folders.programFolder() + "/log/app_ui_tests.log");
    EXPECT_NE(log.find("static_wnd_bkg is missing"), std::string::npos);
    LOG_Free();
}

}  // namespace
}  // namespace vexa::app::test
