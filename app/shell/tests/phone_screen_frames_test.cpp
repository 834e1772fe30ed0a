// The phone screen's frame source against the simulated phone over a real Wi-Fi session, and
// its image window on the offscreen screen: one frame in flight, stops, orientation notices,
// failures; size cap, layout, turns and their pixels.
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/shell/image_player_for_screenshot.h"
#include "app/shell/screenshot_provider.h"
#include "app/shell/tests/phone_screen_test_support.h"
#include "app/ui/device_operation_guard.h"
#include "phonesim/phone_screen.h"
#include "platform/ui/tests/recording_window.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::shell {
namespace {

using test::CornerPicture;
using test::CornersOf;
using test::Decode;
using test::EncodeFrame;
using ui::test::FlushDeletes;
using ui::test::RecordingWindow;
using ui::test::WaitFor;

// Two fixtures share the work. One loads pictures encoded in memory into a visible window and
// compares sizes, rectangles and corner colours read back from its bitmaps. The other gives a
// provider a target window: capture is started first, SignalReady then lets one message through,
// and the window's handler stores a copy of each frame in frames_. A wait for something to happen
// ends as soon as it does; a check that nothing happens lets the event loop run for a fixed time
// and counts again.
constexpr UINT kFrame = WM_USER + 1;
constexpr UINT kFailure = WM_USER + 2;
// The provider is handed these three numbers through SetTarget and WatchOrientation. They must
// differ from one another, since Count and Last tell frames, failures and turns apart by number
// alone.
constexpr UINT kOrientation = WM_USER + 16;

// ---------------------------------------------------------------------------------------
// The image window

class ScreenshotImageTest : public ::testing::Test {
  protected:
    // The layout numbers in the tests rest on this 400 x 600 size. A popup without a border leaves
    // the whole window as client area.
    void SetUp() override {
        ASSERT_TRUE(player_.CreateEx(0, L"player", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 600},
                                     nullptr, 1));
    }
    void TearDown() override {
        player_.DestroyWindow();
        FlushDeletes();
    }
    // Goes through the same encoded bytes a phone frame would have. PNG loses nothing, so the
    // tests may compare exact colours afterwards. The result is false when the picture was not
    // taken over.
    bool Load(const QImage& picture, bool resetRotation = false) {
        const ScreenFrame frame = EncodeFrame(picture);
        return player_.LoadFromStream(&frame, resetRotation, false);
    }

    CImagePlayerForScreenshot player_;
};

TEST(ScreenshotGeometry, CapAndLayout) {
    // The longer side is held to 1024 and the other follows in proportion: 800 x 1280 shrinks by
    // 1024/1280 = 0.8 to 640 x 1024. A side of exactly 1024 stays, and a small picture is not
    // enlarged.
    const struct {
        int w, h, cw, ch;
    } caps[] = {{2048, 1000, 1024, 500},
                {800, 1280, 640, 1024},
                {1024, 1024, 1024, 1024},
                {180, 320, 180, 320}};
    for (const auto& c : caps) {
        const SIZE capped = CapScreenshotSize(c.w, c.h);
        EXPECT_EQ(capped.cx, c.cw) << c.w << "x" << c.h;
        EXPECT_EQ(capped.cy, c.ch) << c.w << "x" << c.h;
    }
    // In a 400 x 600 area, 300 x 500 at natural size is centred with (400-300)/2 = 50 on each
    // side. Without natural size it grows by min(400/300, 600/500) = 1.2 to 360 x 600, leaving 20
    // left and right. 800 x 600 is too wide even for natural size and is halved to 400 x 300. An
    // empty picture gives an empty rectangle at the origin, not at the centre.
    const struct {
        int cw, ch, w, h;
        bool natural;
        RECT expected;
    } layouts[] = {{400, 600, 300, 500, true, {50, 50, 350, 550}},
                   {400, 600, 300, 500, false, {20, 0, 380, 600}},
                   {400, 600, 800, 600, true, {0, 150, 400, 450}},
                   {400, 600, 0, 0, true, {0, 0, 0, 0}}};
    for (const auto& l : layouts) {
        const RECT r = ScreenshotLayout(l.cw, l.ch, l.w, l.h, l.natural);
        EXPECT_EQ(r.left, l.expected.left) << l.w << " natural " << l.natural;
        EXPECT_EQ(r.top, l.expected.top);
        EXPECT_EQ(r.right, l.expected.right);
        EXPECT_EQ(r.bottom, l.expected.bottom);
    }
}

TEST_F(ScreenshotImageTest, BigPicturesAreCappedAndLaidOutInTheWindow) {
    ASSERT_TRUE(Load(CornerPicture(2048, 1000)));
    EXPECT_EQ(player_.ScaledSize().cx, 1024);
    EXPECT_EQ(player_.ScaledSize().cy, 500);
    // The bitmap itself must have the capped size, not only the size that is reported.
    EXPECT_EQ(player_.CopyBitmap(CImagePlayerForScreenshot::Bitmap::kScaled).size(),
              QSize(1024, 500));

    ASSERT_TRUE(Load(CornerPicture(300, 500)));
    RECT r = player_.LayoutRect();
    EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
              (std::array<LONG, 4>{50, 50, 350, 550}));
    // Takes effect on the picture already loaded; no new frame is needed.
    player_.SetNaturalSize(false);
    r = player_.LayoutRect();
    EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
              (std::array<LONG, 4>{20, 0, 380, 600}));
    // The window paints the picture into the layout and its background around it.
    player_.SetBackgroundColor(RGB(251, 251, 251));
    const QImage shown = player_.GetWidget()->grab().toImage();
    // The layout begins at x = 20, so x = 5 lies in the background strip.
    EXPECT_EQ(QColor(shown.pixel(5, 300)), QColor(251, 251, 251));
    // Two pixels inside the layout. The red square is 4 pixels wide and drawn 1.2 times larger, so
    // it reaches to about x = 24 and covers this point.
    EXPECT_EQ(QColor(shown.pixel(22, 2)), QColor(255, 0, 0));
}

TEST_F(ScreenshotImageTest, TurnsKeepTheirStoredValuesAndMoveTheCorners) {
    using test::Corners;
    // Unequal sides make a quarter turn visible in the size as well as in the colours.
    ASSERT_TRUE(Load(CornerPicture(40, 20)));
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
               yellow = qRgb(255, 255, 0);
    const auto shown = [&] {
        return CornersOf(player_.CopyBitmap(CImagePlayerForScreenshot::Bitmap::kDisplay));
    };
    EXPECT_TRUE(shown() == (Corners{red, green, blue, yellow}));

    // A turn to the right lowers the stored value and a turn to the left raises it, so one of each
    // comes back to 0.
    player_.RotateRight();
    EXPECT_EQ(player_.Rotation(), -1) << "stored as the truncating remainder";
    EXPECT_EQ(player_.DisplaySize().cx, 20);
    EXPECT_EQ(player_.DisplaySize().cy, 40);
    // In a clockwise quarter turn the bottom left corner moves to the top left, and the top left
    // to the top right: blue, red above, yellow, green below.
    const Corners right{blue, red, yellow, green};
    EXPECT_TRUE(shown() == right);
    player_.RotateLeft();
    EXPECT_EQ(player_.Rotation(), 0);
    EXPECT_TRUE(shown() == (Corners{red, green, blue, yellow}));

    player_.RotateLeft();
    EXPECT_EQ(player_.Rotation(), 1);
    EXPECT_TRUE(shown() == (Corners{green, yellow, red, blue})) << "a quarter turn to the left";
    player_.RotateLeft();
    EXPECT_EQ(player_.Rotation(), 2);
    EXPECT_TRUE(shown() == (Corners{yellow, blue, green, red}));
    // Three quarter turns to the left end where one to the right does.
    player_.SetRotation(3);
    EXPECT_TRUE(shown() == right) << "3 shows what -1 shows";
    // The scaled bitmap stays upright.
    EXPECT_TRUE(CornersOf(player_.CopyBitmap(CImagePlayerForScreenshot::Bitmap::kScaled)) ==
                (Corners{red, green, blue, yellow}));

    // A new picture keeps the turn unless it asks to be upright.
    ASSERT_TRUE(Load(CornerPicture(40, 20)));
    EXPECT_EQ(player_.Rotation(), 3);
    EXPECT_TRUE(shown() == right);
    ASSERT_TRUE(Load(CornerPicture(40, 20), true));
    EXPECT_EQ(player_.Rotation(), 0);
    EXPECT_TRUE(shown() == (Corners{red, green, blue, yellow}));
}

TEST_F(ScreenshotImageTest, AnUndecodablePictureKeepsTheOldOne) {
    ASSERT_TRUE(Load(CornerPicture(30, 50)));
    const ScreenFrame garbage{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    // A reset of the turn is asked for as well, yet the failed load must leave the displayed
    // bitmap in place. A null frame is refused in the same way.
    EXPECT_FALSE(player_.LoadFromStream(&garbage, true, true));
    EXPECT_FALSE(player_.LoadFromStream(nullptr, true, true));
    EXPECT_EQ(player_.CopyBitmap(CImagePlayerForScreenshot::Bitmap::kDisplay).size(),
              QSize(30, 50));
}

// ---------------------------------------------------------------------------------------
// The frame source

class ScreenshotProviderTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    ScreenshotProviderTest() : SimulatedWifiSessionTest("127.0.0.231") {}

    // The session comes first, then the window, because SetTarget needs a handle that already
    // exists.
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_TRUE(target_.CreateEx(0, L"target", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        // The frames are copied while their message is handled, as a window draws them.
        target_.onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT&) {
            if (message == kFrame) {
                frames_.push_back(*reinterpret_cast<const ScreenFrame*>(wParam));
            }
            return false;
        };
        provider_ = std::make_unique<ScreenshotProvider>();
        provider_->SetTarget(target_.GetSafeHwnd(), kFrame, kFailure);
    }
    // Reverse order of SetUp: capture is stopped and the provider destroyed while the window still
    // exists, so nothing is sent to a handle that is gone. StopCapture must therefore also work
    // when a test has stopped already or never started.
    void TearDown() override {
        provider_->StopCapture();
        provider_.reset();
        target_.DestroyWindow();
        FlushDeletes();
        SimulatedWifiSessionTest::TearDown();
    }
    // Lets the event loop run for a while.
    static void Pause(int ms) { QTest::qWait(ms); }

    DeviceGuardState guard_;
    RecordingWindow target_;
    std::vector<ScreenFrame> frames_;
    std::unique_ptr<ScreenshotProvider> provider_;
};

TEST_F(ScreenshotProviderTest, OneFrameShowsThePhoneScreen) {
    ASSERT_TRUE(provider_->CaptureOnce());
    provider_->SignalReady();
    ASSERT_TRUE(WaitFor([&] { return frames_.size() == 1; }, 60000));
    EXPECT_EQ(target_.Last(kFrame)->lParam, 0) << "a single frame";
    EXPECT_EQ(Decode(frames_[0]).size(),
              QSize(phonesim::kPhoneScreenWidth, phonesim::kPhoneScreenHeight));
    // Time enough for a second frame to show up, if a single capture wrongly went on.
    Pause(300);
    EXPECT_EQ(frames_.size(), 1u);
    EXPECT_FALSE(provider_->IsContinuous());
}

TEST_F(ScreenshotProviderTest, LiveFramesWaitForTheReadySignalOneAtATime) {
    ASSERT_TRUE(provider_->StartCapture());
    EXPECT_FALSE(provider_->CaptureOnce()) << "refused while live";
    provider_->SignalReady();
    ASSERT_TRUE(WaitFor([&] { return frames_.size() == 1; }, 60000));
    EXPECT_EQ(target_.Last(kFrame)->lParam, 1);
    // Without the ready signal the next frames are dropped after a second each.
    Pause(1500);
    EXPECT_EQ(frames_.size(), 1u);
    // One signal pays for one frame: the count goes from 1 to 2, not further.
    provider_->SignalReady();
    ASSERT_TRUE(WaitFor([&] { return frames_.size() == 2; }, 60000));
    EXPECT_NE(frames_[0], frames_[1]) << "the phone's screen moved on";

    // With the signal given, a missing frame can only be due to the stop.
    provider_->SignalReady();
    provider_->StopCapture();
    EXPECT_FALSE(provider_->IsContinuous());
    // Counted after the stop, so a frame handled during the stop itself would not fail the test.
    const std::size_t seen = frames_.size();
    Pause(400);
    EXPECT_EQ(frames_.size(), seen) << "no frame after a stop";
}

TEST_F(ScreenshotProviderTest, AFailedCaptureReachesTheWindowAsAPostedMessage) {
    phonesim::FaultSwitches faults;
    faults.end = phonesim::ConnectionEnd::kCloseBeforeReply;
    phone_.SetFaults(faults);
    ASSERT_TRUE(provider_->StartCapture());
    provider_->SignalReady();
    ASSERT_TRUE(WaitFor([&] { return target_.Count(kFailure) == 1; }, 60000));
    // A failure ends live capture by itself, before any call to StopCapture.
    EXPECT_FALSE(provider_->IsContinuous());
    EXPECT_TRUE(frames_.empty());
    // The capture thread is not waiting for the window: a stop returns at once.
    const auto begin = std::chrono::steady_clock::now();
    provider_->StopCapture();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
}

TEST_F(ScreenshotProviderTest, OrientationTextsZeroToThreeArePostedOthersKeepTheSignal) {
    // A push needs the connection to be open, or the texts below would have nowhere to go.
    ASSERT_TRUE(phone_.WaitForPushConnection(std::chrono::seconds(5)));
    provider_->WatchOrientation(kOrientation);
    provider_->SignalReady();
    // Neither text is posted, and neither may use up the ready signal. If one did, the '2' below
    // would wait for a signal that nobody gives.
    ASSERT_TRUE(phone_.PushOrientation('7'));
    ASSERT_TRUE(phone_.PushOrientation('x'));
    Pause(300);
    EXPECT_EQ(target_.Count(kOrientation), 0u);
    ASSERT_TRUE(phone_.PushOrientation('2'));
    ASSERT_TRUE(WaitFor([&] { return target_.Count(kOrientation) == 1; }, 60000))
        << "the ready signal was still there";
    EXPECT_EQ(target_.Last(kOrientation)->wParam, 2u);
    EXPECT_EQ(target_.Last(kOrientation)->lParam, 0);

    // Signalled again so that the silence after '1' comes from UnwatchOrientation and not from a
    // missing signal.
    provider_->SignalReady();
    provider_->UnwatchOrientation();
    ASSERT_TRUE(phone_.PushOrientation('1'));
    Pause(300);
    EXPECT_EQ(target_.Count(kOrientation), 1u);
}

TEST_F(ScreenshotProviderTest, CallbacksForAProviderThatIsGoneDoNothing) {
    // Kept only as a value to pass on. The object is destroyed in the next line, so the callbacks
    // must recognise that without reading through the pointer.
    ScreenshotProvider* gone = provider_.get();
    provider_.reset();
    const unsigned char byte = 0;
    ScreenshotProvider::OnCaptureFrame(nullptr, 0, gone);
    ScreenshotProvider::OnCaptureFrame(&byte, 1, gone);
    wchar_t text[] = L"1";
    ScreenshotProvider::OnTextPush(4, text, gone);
    Pause(100);
    EXPECT_EQ(target_.Count(kFrame) + target_.Count(kFailure) + target_.Count(kOrientation), 0u);
    // TearDown calls StopCapture through provider_, which must not be null there.
    provider_ = std::make_unique<ScreenshotProvider>();
}

}  // namespace
}  // namespace vexa::shell
