// The picture view in a real window: the working bitmap read scaled, the turns that never
// touch the file, zoom by buttons and wheel with the percentage that goes after eleven
// ticks, the crop frame and its reports, and the crop saved in the format of its suffix.
#include "app/pictures/ui/picture_show.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/ui/tests/artifacts.h"
#include "platform/ui/tests/recording_window.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::ui::test::RecordingWindow;

// Tests the picture view as a child of a recording window that also receives its reports. The
// source pictures have four differently coloured quadrants, so a turn can be recognised from a
// single pixel. They are written to a temporary folder and loaded from there, since the view reads
// files. Wheel, timer and mouse input is sent directly to the window, so the checks follow without
// waiting.
QImage Quadrants(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // The second half takes what the first leaves, so an odd width or height has no unpainted
    // strip.
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

QByteArray Digest(const std::string& path) {
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class PictureShowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(parent_.CreateEx(0, L"parent", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 600, 400},
                                     nullptr, 0));
        ASSERT_TRUE(view_.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 400}, &parent_, 10));
        // Reports go to this handle, so the crop messages can be read back from the parent.
        view_.m_hReceiver = parent_.GetSafeHwnd();
    }
    void TearDown() override { parent_.DestroyWindow(); }

    std::string Write(const QImage& image, const char* name, const char* format = nullptr) {
        const std::string path = folders_.root() + "/" + name;
        // Without a format the picture is saved in the one its suffix names.
        EXPECT_TRUE(image.save(QString::fromStdString(path), format));
        return path;
    }
    static std::wstring Wide(const std::string& path) {
        // Widens byte by byte, which is right for plain ASCII paths such as the ones used here.
        return std::wstring(path.begin(), path.end());
    }
    void Wheel(int delta) {
        // The distance travels in the high word. The cast keeps its bits, so -120 becomes 0xFF88
        // and reads as negative again when taken as a signed 16-bit number.
        view_.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
    }

    vexa::test::TempFolders folders_;
    RecordingWindow parent_;
    CPictureShow view_;
};

TEST_F(PictureShowTest, ReadsAWorkingBitmapOfAtMost1024PixelsAndFitsIt) {
    ASSERT_TRUE(view_.LoadPicture(Wide(Write(Quadrants(3000, 2000), "wide.jpg"))));
    // The longer side becomes 1024 and the other is rounded down: 2000 * 1024 / 3000 = 682.67
    // gives 682. The window then limits the width to 600, and 682 * 600 / 1024 = 399.6 gives a
    // height of 399.
    EXPECT_EQ(view_.Working().size(), QSize(1024, 682));
    EXPECT_EQ(view_.FileSize().cx, 3000);
    const RECT shown = view_.DisplayRect();
    EXPECT_EQ(shown.left, 0);
    EXPECT_EQ(shown.top, 0);
    EXPECT_EQ(shown.Width(), 600);
    EXPECT_EQ(shown.Height(), 399);

    ASSERT_TRUE(view_.LoadPicture(Wide(Write(Quadrants(1000, 3000), "tall.png"))));
    EXPECT_EQ(view_.Working().size(), QSize(341, 1024));

    // A file that is no picture leaves the shown one.
    const std::string broken = folders_.root() + "/broken.jpg";
    QFile file(QString::fromStdString(broken));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xff\xd8\xff\xe0 not really a jpeg");
    file.close();
    EXPECT_FALSE(view_.LoadPicture(Wide(broken)));
    EXPECT_EQ(view_.Working().size(), QSize(341, 1024));
}

TEST_F(PictureShowTest, TurnsChangeOnlyTheViewAndTurnBackExactly) {
    const std::string path = Write(Quadrants(400, 200), "photo.png");
    const QByteArray before = Digest(path);
    ASSERT_TRUE(view_.LoadPicture(Wide(path)));
    // A separate copy of the pixels, to compare with after the view has turned its own bitmap.
    const QImage original = view_.Working().copy();
    view_.RotateLeft();
    EXPECT_EQ(view_.Working().size(), QSize(200, 400));
    // The top-left quadrant (red) is now at the bottom left.
    EXPECT_EQ(view_.Working().pixelColor(10, 390), QColor(Qt::red));
    view_.RotateRight();
    // Exact equality holds because a quarter turn moves pixels without blending them. The PNG
    // source also keeps the quadrant colours exact.
    EXPECT_EQ(view_.Working(), original);
    view_.RotateRight();
    EXPECT_EQ(view_.Working().pixelColor(190, 10), QColor(Qt::red));
    EXPECT_EQ(Digest(path), before);
}

TEST_F(PictureShowTest, WheelShowsThePercentageUntilTheEleventhTick) {
    ASSERT_TRUE(view_.LoadPicture(Wide(Write(Quadrants(200, 100), "small.png"))));
    Wheel(120);
    // One notch of 120 enlarges by a tenth: 200 pixels become 220.
    EXPECT_EQ(view_.DisplayRect().Width(), 220);
    EXPECT_EQ(view_.PercentText(), L"110%");
    // The ticks are sent by hand, so no real time passes. Ten leave the text and the next one
    // clears it.
    for (int tick = 0; tick < 10; ++tick) {
        view_.SendMessage(WM_TIMER, CPictureShow::kPercentTimer, 0);
    }
    EXPECT_EQ(view_.PercentText(), L"110%");
    view_.SendMessage(WM_TIMER, CPictureShow::kPercentTimer, 0);
    EXPECT_TRUE(view_.PercentText().empty());
    // Less than a notch of 120 changes no size but brings the percentage back.
    Wheel(50);
    EXPECT_EQ(view_.DisplayRect().Width(), 220);
    EXPECT_EQ(view_.PercentText(), L"110%");
    // In crop mode the wheel does nothing.
    view_.m_bCropMode = TRUE;
    Wheel(-120);
    EXPECT_EQ(view_.DisplayRect().Width(), 220);
}

TEST_F(PictureShowTest, CropFrameReportsItselfRefusesSmallFramesAndSavesBySuffix) {
    ASSERT_TRUE(view_.LoadPicture(Wide(Write(Quadrants(3000, 2000), "wide.jpg"))));
    view_.RotateLeft();
    view_.ZoomStep(true);
    view_.m_bCropMode = TRUE;
    // Undoes the zoom step before the frame is laid out, because the frame is placed on the
    // picture as it is displayed. The turned 682 x 1024 bitmap is then 400 high.
    view_.FitToWindow();
    view_.InitCropFrame();
    const RECT frame = view_.Frame().rect;
    EXPECT_EQ(frame.Width(), frame.Height());
    ASSERT_NE(parent_.Last(PVM_CROP_SIZE), nullptr);
    // The reported size is the frame's width in the window, not in the working bitmap.
    EXPECT_EQ(parent_.Last(PVM_CROP_SIZE)->wParam, static_cast<WPARAM>(frame.Width()));
    ASSERT_NE(parent_.Last(PVM_CROP_BAR_MOVE), nullptr);
    EXPECT_EQ(parent_.Last(PVM_CROP_BAR_MOVE)->lParam, frame.bottom);
    ASSERT_NE(parent_.Last(PVM_CROP_LABEL_POS), nullptr);

    // Dragging the bottom-right handle up to a frame under 60 working pixels is refused.
    QWidget* widget = view_.GetWidget();
    const RECT handle = view_.Frame().handles.at(CropFrame::kBottomRight);
    const QPoint grab((handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2);
    QMouseEvent hover(QEvent::MouseMove, grab, widget->mapToGlobal(grab), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &hover);
    QTest::mousePress(widget, Qt::LeftButton, {}, grab);
    // Leaves a side of 20 window pixels. At 400 window pixels for 1024 working pixels that is
    // about 51, below the 60 required.
    const int shrink = frame.Width() - 20;
    const QPoint to = grab - QPoint(shrink, shrink);
    // A move changes no button, so the first button argument is none; the held left button in the
    // second is what makes it a drag.
    QMouseEvent drag(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &drag);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
    // The frame keeps its old edges: a drag that goes too far is dropped and not cut down to the
    // smallest size.
    EXPECT_EQ(view_.Frame().rect.right, frame.right);
    EXPECT_EQ(view_.Frame().rect.bottom, frame.bottom);

    vexa::ui::test::SaveArtifact(view_.GetWidget()->grab().toImage(),
                                 QStringLiteral("picture_view"));

    const std::string png = folders_.root() + "/crop.png";
    const std::string jpg = folders_.root() + "/crop.jpg";
    // The refused drag left the frame across the full width of the picture, so the crop is 682
    // pixels wide although it is displayed much smaller.
    ASSERT_TRUE(view_.SaveCrop(Wide(png)));
    ASSERT_TRUE(view_.SaveCrop(Wide(jpg)));
    EXPECT_EQ(QImageReader(QString::fromStdString(png)).format(), QByteArray("png"));
    EXPECT_EQ(QImageReader(QString::fromStdString(jpg)).format(), QByteArray("jpeg"));
    // The crop has working resolution: the whole square of the turned 682 x 1024 bitmap.
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(682, 682));
    // A missing folder makes the save fail; it is not created.
    EXPECT_FALSE(view_.SaveCrop(Wide(folders_.root() + "/missing/crop.png")));
}

}  // namespace
