// The crop dialog's picture control in a real window: the working copy, the layout of the
// picture and its frame, dragging and resizing the frame with the mouse, turning, flipping
// and saving the cut-out.
#include "app/ui/picture_ctrl.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/tests/recording_window.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::ui::test::RecordingWindow;
using vexa::ui::test::WaitFor;

// The message number handed to the control as m_nNotifyMessage; the parent's handler counts only
// messages with this number.
constexpr UINT kNotice = WM_USER + 2;

// A picture whose four quadrants have different colours, so that turns and flips show.
QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // With odd sizes the right and bottom quadrants take the extra pixel: a height of 7 gives 3
    // rows above and 4 below.
    const int w = width / 2;
    const int h = height / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, width - w, h, Qt::green);
    painter.fillRect(0, h, w, height - h, Qt::blue);
    painter.fillRect(w, h, width - w, height - h, Qt::yellow);
    return image;
}

class PictureCtrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The parent comes first because the control is created as its child. The control's 400 x
        // 300 area is the base of the coordinates and scales in these tests.
        ASSERT_TRUE(parent_.CreateEx(0, L"parent", L"", WS_POPUP | WS_VISIBLE,
                                     RECT{40, 40, 540, 440}, nullptr, 0));
        ASSERT_TRUE(picture_.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &parent_, 101));
        picture_.m_nNotifyMessage = kNotice;
        parent_.onMessage = [this](UINT message, WPARAM, LPARAM lParam, LRESULT&) {
            if (message == kNotice) {
                // The notice carries a pointer to the cut-out, or null when there is none. Only
                // the size is stored, so nothing here depends on how long that image lives. Null
                // is recorded as -1 x -1 and still counts as a notice.
                const auto* cutOut = reinterpret_cast<const QImage*>(lParam);
                noticed_.push_back(cutOut ? cutOut->size() : QSize(-1, -1));
            }
            return false;
        };
    }
    // The windows go while the fixture is still whole. The handler writes to noticed_, which is
    // declared last and so would be destroyed before the windows.
    void TearDown() override { parent_.DestroyWindow(); }

    std::wstring WritePicture(const QImage& image, const char* name) {
        const std::string path = folders_.root() + "/" + name;
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        // Widens byte by byte, which is right only for ASCII paths, so the names given here must
        // be plain. The file format follows from the name's suffix.
        return std::wstring(path.begin(), path.end());
    }
    // Loads a 1024 x 768 picture with the square frame the crop dialog asks for.
    void LoadSquare() {
        // Loading comes before SetAspect, so that the change from the initial 4:3 lays out the
        // square frame and sends exactly one notice. Tests that count notices start from that 1.
        ASSERT_TRUE(picture_.LoadImage(WritePicture(Quadrants(1024, 768), "photo.png")));
        picture_.SetAspect(1.0);
    }
    QWidget* Widget() { return picture_.GetWidget(); }
    // The pointer moves over the control with no button down.
    void MoveTo(QPoint at) { SendMove(at, Qt::NoButton); }
    void SendMove(QPoint at, Qt::MouseButtons buttons) {
        // The event is built by hand so that it can state which buttons are held. It is delivered
        // at once, so the control has handled it when this returns.
        QMouseEvent move(QEvent::MouseMove, at, Widget()->mapToGlobal(at), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(Widget(), &move);
    }
    // Presses on `from`, moves through each step and lets go at the last.
    void Drag(QPoint from, std::initializer_list<QPoint> steps) {
        // The pointer first hovers over the start, as a real one would, and the button is let go
        // at the last step. With no steps this would be a click at the starting point.
        MoveTo(from);
        QTest::mousePress(Widget(), Qt::LeftButton, {}, from);
        QPoint at = from;
        for (const QPoint& step : steps) {
            at = step;
            SendMove(at, Qt::LeftButton);
        }
        QTest::mouseRelease(Widget(), Qt::LeftButton, {}, at);
    }
    // Needed beside LastNoticed, which gives -1 x -1 both when no notice came and when the last
    // one carried no picture.
    size_t Notices() const { return noticed_.size(); }
    // The size of the cut-out the last notice carried.
    QSize LastNoticed() const { return noticed_.empty() ? QSize() : noticed_.back(); }

    vexa::test::TempFolders folders_;
    RecordingWindow parent_;
    CPictureCtrl picture_;
    std::vector<QSize> noticed_;
};

TEST_F(PictureCtrlTest, TheWorkingCopyIsAtMost1024PixelsOnItsLongerSide) {
    // The longer side is brought down to 1024 and the other follows: 2048 x 1536 is halved.
    // Smaller pictures are not enlarged. For 3000 x 7 the height is 7 * 1024 / 3000 = 2.39, which
    // becomes 2.
    const struct {
        int w, h;
        int workingW, workingH;
    } cases[] = {
        {2048, 1536, 1024, 768},  {300, 200, 300, 200}, {1536, 2048, 768, 1024},
        {1024, 1024, 1024, 1024}, {3000, 7, 1024, 2},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(picture_.LoadImage(WritePicture(Quadrants(c.w, c.h), "p.png"))) << c.w;
        EXPECT_EQ(picture_.Source().size(), QSize(c.workingW, c.workingH)) << c.w << "x" << c.h;
    }
    // The quadrants survive the scaling.
    EXPECT_EQ(picture_.Source().pixelColor(1, 0), QColor(Qt::red));
}

TEST_F(PictureCtrlTest, AnUnreadableFileKeepsWhatWasLoaded) {
    LoadSquare();
    // Remembered to show that a failed load changes neither the picture nor the frame laid out on
    // it.
    const RECT frame = picture_.Frame().rect;
    const std::string junk = folders_.WriteFile("junk.png", "not a picture");
    EXPECT_FALSE(picture_.LoadImage(std::wstring(junk.begin(), junk.end())));
    EXPECT_FALSE(picture_.LoadImage(L"/nonexistent/photo.jpg"));
    EXPECT_EQ(picture_.Source().size(), QSize(1024, 768));
    EXPECT_EQ(picture_.Frame().rect, frame);

    // Without a window even a good picture is refused.
    CPictureCtrl windowless;
    EXPECT_FALSE(windowless.LoadImage(WritePicture(Quadrants(10, 10), "small.png")));
}

TEST_F(PictureCtrlTest, ThePictureIsScaledIntoTheAreaAndTheFrameStartsTopLeft) {
    // The picture is fitted to 400 x 300 and its rectangle drawn in by one pixel on each side. The
    // tall one has scale 300 / 600 = 0.5 and width 150, so it spans 125 to 275, drawn in to 126 to
    // 274. The aspect is height over width: at 4:3 a height of 300 gives a width of 225, drawn in
    // to 1 to 224.
    const struct {
        int w, h;
        double aspect;
        RECT image;
        double scale;
        RECT frame;
    } cases[] = {
        // Wide: fills the width; the square frame takes the full height.
        {1024, 768, 1.0, RECT{1, 1, 399, 299}, 400.0 / 1024, RECT{1, 1, 299, 299}},
        // Tall: fills the height, centred; the square frame takes the full width.
        {300, 600, 1.0, RECT{126, 1, 274, 299}, 150.0 / 300, RECT{126, 1, 274, 149}},
        // The initial 4:3 frame on a wide picture: as wide as the picture allows.
        {1024, 768, 4.0 / 3.0, RECT{1, 1, 399, 299}, 400.0 / 1024, RECT{1, 1, 224, 299}},
        // A free frame is half the picture each way.
        {1024, 768, -1, RECT{1, 1, 399, 299}, 400.0 / 1024, RECT{1, 1, 199, 149}},
    };
    for (const auto& c : cases) {
        // A new control for each case, so that no frame or aspect is carried over. Here the aspect
        // is set before loading, the other way round from LoadSquare.
        CPictureCtrl picture;
        ASSERT_TRUE(picture.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &parent_, 102));
        picture.SetAspect(c.aspect);
        ASSERT_TRUE(picture.LoadImage(WritePicture(Quadrants(c.w, c.h), "p.png")));
        EXPECT_EQ(picture.ImageRect(), c.image) << c.w << "x" << c.h << " " << c.aspect;
        EXPECT_DOUBLE_EQ(picture.Scale(), c.scale);
        EXPECT_EQ(picture.Frame().rect, c.frame) << c.w << "x" << c.h << " " << c.aspect;
        EXPECT_EQ(picture.Frame().HitTest(POINT{c.frame.left, c.frame.top}), CropFrame::kTopLeft)
            << "the handles follow the frame";
    }
}

TEST_F(PictureCtrlTest, AControlWithNoRoomHasNoCutOut) {
    CPictureCtrl picture;
    ASSERT_TRUE(picture.Create(WS_CHILD | WS_VISIBLE, RECT{}, &parent_, 102));
    // Loading still succeeds, since the control has a window. Only the cut-out is missing, and
    // writing it then fails without putting a single byte into the buffer.
    ASSERT_TRUE(picture.LoadImage(WritePicture(Quadrants(1024, 768), "photo.png")));
    picture.SetAspect(1.0);
    EXPECT_TRUE(picture.Result().isNull());
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_FALSE(picture.WriteResultPng(buffer));
    EXPECT_TRUE(png.isEmpty());
}

TEST_F(PictureCtrlTest, SetAspectLaysOutAndNotifiesOnlyForARealChange) {
    LoadSquare();
    EXPECT_EQ(picture_.Frame().rect, (RECT{1, 1, 299, 299}));
    ASSERT_EQ(Notices(), 1u) << "sent at once";
    // The cut-out is the frame at the working copy's scale: 298 / 0.390625.
    EXPECT_EQ(picture_.Result().size(), QSize(762, 762));
    EXPECT_EQ(LastNoticed(), QSize(762, 762));

    // A difference of 0.005 counts as no change: no notice goes out and the old value stays.
    picture_.SetAspect(1.005);
    EXPECT_EQ(Notices(), 1u);
    EXPECT_DOUBLE_EQ(picture_.Aspect(), 1.0);

    // Zero is stored as -1, the value for a free frame. This takes effect for later resizing only,
    // so neither the frame nor the cut-out changes and there is nothing to report.
    picture_.SetAspect(0);
    EXPECT_EQ(picture_.Aspect(), -1);
    EXPECT_EQ(picture_.Frame().rect, (RECT{1, 1, 299, 299})) << "kept until the next layout";
    EXPECT_EQ(Notices(), 1u);
}

TEST_F(PictureCtrlTest, DraggingMovesTheFrameButNeverOffThePicture) {
    LoadSquare();
    // From the middle of the frame 50 to the right, then on past the right edge.
    Drag(QPoint(150, 150), {QPoint(200, 150), QPoint(300, 150), QPoint(220, 150)});
    // The step to 300 would put the right edge at 449, beyond 399, and is refused whole. The way
    // back to 220 is then 80 to the left of the pointer's last place, which would put the left
    // edge at -29, so it is refused too. Measured from 200 instead, the frame would have ended at
    // 71.
    EXPECT_EQ(picture_.Frame().rect, (RECT{51, 1, 349, 299}))
        << "the step past the edge was refused and the way back starts from the pointer";
    EXPECT_EQ(picture_.DragMode(), CPictureCtrl::kDragNone);
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << "the capture ends with the button";
    // The cut-out follows at the end of the drag: x = 50 / 0.390625.
    ASSERT_EQ(Notices(), 2u);
    // The offset is taken from the picture's left edge, so (51 - 1) / 0.390625 = 128. One notice
    // came from LoadSquare and one from the end of the drag; the steps between sent none.
    QImage expected = picture_.Source().copy(128, 0, 762, 762);
    EXPECT_EQ(picture_.Result(), expected);

    // Outside the frame nothing is dragged.
    Drag(QPoint(20, 150), {QPoint(30, 150)});
    EXPECT_EQ(picture_.Frame().rect, (RECT{51, 1, 349, 299}));
}

TEST_F(PictureCtrlTest, ResizingWithTheSquareAspectKeepsTheFrameSquare) {
    LoadSquare();
    // The bottom-right handle: anchored at the top-left.
    Drag(QPoint(299, 298), {QPoint(199, 268)});
    // The 100 pixels sideways decide the new size and the 30 upwards do not: 298 - 100 = 198 on
    // both sides.
    EXPECT_EQ(picture_.Frame().rect, (RECT{1, 1, 199, 199}));
    // The top-middle handle (centred on x 100): anchored at the right edge.
    Drag(QPoint(100, 1), {QPoint(100, 51)});
    // The height shrinks by 50 to 148 and the width follows. With the right edge held at 199, the
    // left one moves to 51.
    EXPECT_EQ(picture_.Frame().rect, (RECT{51, 51, 199, 199}));
    // The left-middle handle: the bottom edge stays.
    Drag(QPoint(51, 125), {QPoint(41, 125)});
    // Ten pixels to the left make the width 158. The height follows, so the top edge rises to 199
    // - 158 = 41.
    EXPECT_EQ(picture_.Frame().rect, (RECT{41, 41, 199, 199}));
}

TEST_F(PictureCtrlTest, ResizingAFreeFrameMovesOnlyTheHandlesEdges) {
    ASSERT_TRUE(picture_.LoadImage(WritePicture(Quadrants(1024, 768), "photo.png")));
    picture_.SetAspect(-1);
    // Going through 1.0 lays out the square frame, and the -1 after it frees the aspect but keeps
    // that frame. This gives the free frame the same starting point as in the other tests.
    picture_.SetAspect(1.0);
    picture_.SetAspect(-1);
    ASSERT_EQ(picture_.Frame().rect, (RECT{1, 1, 299, 299}));
    Drag(QPoint(299, 298), {QPoint(349, 248)});
    EXPECT_EQ(picture_.Frame().rect, (RECT{1, 1, 349, 249}));
    // The bottom-middle handle sits at x = (1 + 349) / 2 = 175. Moving it up by 48 takes the
    // bottom edge from 249 to 201 and leaves the other three alone.
    Drag(QPoint(175, 248), {QPoint(175, 200)});
    EXPECT_EQ(picture_.Frame().rect, (RECT{1, 1, 349, 201}));
}

TEST_F(PictureCtrlTest, TheCutOutNeverGetsSmallerThan63WorkingPixels) {
    LoadSquare();
    // 25 displayed pixels are 64 working pixels; 24 would be 61.
    Drag(QPoint(299, 298), {QPoint(26, 25)});
    EXPECT_EQ(picture_.Frame().rect, (RECT{1, 1, 26, 26}));
    // The refused step leaves the frame as it was instead of shrinking it to the limit. The limit
    // also means that the 63-pixel PNG is not enlarged from a smaller cut-out.
    Drag(QPoint(26, 25), {QPoint(25, 24)});
    EXPECT_EQ(picture_.Frame().rect, (RECT{1, 1, 26, 26}));
    EXPECT_EQ(picture_.Result().size(), QSize(64, 64));
}

TEST_F(PictureCtrlTest, TurningAndFlippingChangeThePictureExactly) {
    ASSERT_TRUE(picture_.LoadImage(WritePicture(Quadrants(40, 20), "q.png")));
    picture_.SetAspect(1.0);
    // A separate copy, to compare with after the picture has been turned and flipped.
    const QImage loaded = picture_.Source().copy();
    // Moves the frame off its starting place, so that its return to the top-left after a turn can
    // be seen.
    Drag(QPoint(150, 150), {QPoint(200, 150)});
    const size_t before = Notices();

    picture_.Rotate90();
    EXPECT_EQ(picture_.Source().size(), QSize(20, 40));
    // A quarter turn clockwise: the bottom-left quadrant comes to the top-left.
    EXPECT_EQ(picture_.Source().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(picture_.Source().pixelColor(19, 0), QColor(Qt::red));
    EXPECT_EQ(picture_.Frame().rect.left, picture_.ImageRect().left) << "back at the top-left";
    EXPECT_EQ(picture_.Frame().rect.top, picture_.ImageRect().top);

    picture_.Rotate90();
    // Taken after the second turn, because a turn lays the frame out anew while a flip must leave
    // it where it is.
    const RECT frame = picture_.Frame().rect;
    picture_.FlipHorizontal();
    EXPECT_EQ(picture_.Source().pixelColor(0, 0), QColor(Qt::blue));
    picture_.FlipVertical();
    EXPECT_EQ(picture_.Source(), loaded) << "two turns and both flips give the picture back";
    EXPECT_EQ(picture_.Frame().rect, frame) << "flips keep the frame";

    // Turns and flips post their notices, while SetAspect and the end of a drag send theirs
    // directly. The count therefore stays the same until WaitFor lets the event loop run, and then
    // rises by four: two turns and two flips.
    EXPECT_EQ(Notices(), before) << "posted, not sent";
    ASSERT_TRUE(WaitFor([&] { return Notices() == before + 4; }))
        << "each change is posted to the parent";
    EXPECT_EQ(LastNoticed(), picture_.Result().size());
}

TEST_F(PictureCtrlTest, WithoutAPictureNothingTurnsAndNothingIsSaved) {
    picture_.Rotate90();
    picture_.FlipHorizontal();
    picture_.FlipVertical();
    // Notices of turns and flips arrive through the event loop, so it must run for a while before
    // a count of zero proves anything.
    QTest::qWait(20);
    EXPECT_EQ(Notices(), 0u);
    const std::string path = folders_.root() + "/cut.png";
    EXPECT_FALSE(picture_.SaveResult(std::wstring(path.begin(), path.end())));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

TEST_F(PictureCtrlTest, TheCutOutIsSavedAsA63PixelPng) {
    LoadSquare();
    // The frame over the red top-left quadrant only.
    Drag(QPoint(299, 298), {QPoint(150, 149)});
    // The frame is now 149 pixels wide, which is 381 working pixels. That fits into the red
    // quadrant of 512 x 384, so no other colour can get into the scaled picture.
    const std::string path = folders_.root() + "/cut.png";
    ASSERT_TRUE(picture_.SaveResult(std::wstring(path.begin(), path.end())));
    const QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(63, 63));
    EXPECT_TRUE(saved.hasAlphaChannel());
    EXPECT_EQ(saved.pixelColor(31, 31), QColor(Qt::red));

    const std::wstring unwritable = L"/nonexistent/folder/cut.png";
    EXPECT_FALSE(picture_.SaveResult(unwritable));
}

TEST_F(PictureCtrlTest, AShowOnlyControlIgnoresTheMouse) {
    LoadSquare();
    // Switched off only after LoadSquare, so the one notice expected below is the one from setting
    // the aspect.
    picture_.m_bCropEnabled = FALSE;
    Drag(QPoint(150, 150), {QPoint(200, 150)});
    EXPECT_EQ(picture_.Frame().rect, (RECT{1, 1, 299, 299}));
    EXPECT_EQ(Widget()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Notices(), 1u);
}

TEST_F(PictureCtrlTest, TheCursorShowsWhatADragWouldDo) {
    LoadSquare();
    // The frame spans 1 to 299 both ways. The points are its middle, a place on the picture beside
    // it, two corners and two edge handles; opposite diagonals need different cursors.
    const struct {
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {
        {QPoint(150, 150), Qt::SizeAllCursor},   {QPoint(350, 150), Qt::ArrowCursor},
        {QPoint(299, 298), Qt::SizeFDiagCursor}, {QPoint(1, 298), Qt::SizeBDiagCursor},
        {QPoint(150, 1), Qt::SizeVerCursor},     {QPoint(298, 150), Qt::SizeHorCursor},
    };
    for (const auto& c : cases) {
        MoveTo(c.at);
        EXPECT_EQ(Widget()->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
}

TEST(PngEncoder, IsFound) {
    QByteArray format;
    // The answer comes back as the name of an image format, not as a class identifier.
    EXPECT_TRUE(GetPngEncoderClsid(&format));
    EXPECT_EQ(format, QByteArray("png"));
}

}  // namespace
