// The image helpers: premultiplied alpha, placement, the in-memory animated picture and the
// image player.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/ui/animated_image.h"
#include "app/ui/image_player.h"
#include "platform/ui/tests/artifacts.h"
#include "testsupport/temp_folders.h"

namespace {

// Widens byte by byte, which is right for ASCII paths only; a multi-byte UTF-8 character would be
// split into several wrong ones.
std::wstring Wide(const std::string& path) {
    return std::wstring(path.begin(), path.end());
}

// Encodes in memory. PNG is lossless, so colours and alpha come back unchanged when a test decodes
// the bytes.
std::string PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

QImage Filled(int width, int height, QColor colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// A GIF of one pixel in three frames: red, green, blue.
std::string ThreeFrameGif() {
    const unsigned char header[] = {
        'G',  'I', 'F', '8', '9',  'a', 1, 0, 1,    0, 0xF1, 0, 0,
        0xFF, 0,   0,   0,   0xFF, 0,   0, 0, 0xFF, 0, 0,    0,  // colour table: red, green, blue,
                                                                 // black
    };
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    std::string gif(reinterpret_cast<const char*>(header), sizeof header);
    // The picture data of each frame: LZW with 2-bit codes, clear, colour index, end.
    const unsigned char codes[] = {0x44, 0x4C, 0x54};
    for (const unsigned char code : codes) {
        const unsigned char frame[] = {0x21, 0xF9, 4,    0,    10, 0, 0, 0,        // 100 ms
                                       0x2C, 0,    0,    0,    0,  1, 0, 1, 0, 0,  // 1 x 1 at 0, 0
                                       2,    2,    code, 0x01, 0};
        gif.append(reinterpret_cast<const char*>(frame), sizeof frame);
    }
    gif.push_back(0x3B);
    return gif;
}

TEST(PremultiplyAlpha, EachColourIsScaledByItsAlphaRoundingDown) {
    QImage image = Filled(3, 2, QColor(50, 100, 200, 128));  // blue 200, green 100, red 50
    // The two ends of the range: alpha 0 wipes even white to zero, and alpha 255 leaves the colour
    // exactly as it was.
    image.setPixelColor(2, 1, QColor(255, 255, 255, 0));
    image.setPixelColor(1, 1, QColor(255, 1, 254, 255));
    ASSERT_TRUE(PremultiplyAlpha(image));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The stored values are read straight from the scan lines, since pixelColor would divide the
    // alpha out again and hide the scaling.
    const QRgb* row0 = reinterpret_cast<const QRgb*>(image.constScanLine(0));
    const QRgb* row1 = reinterpret_cast<const QRgb*>(image.constScanLine(1));
    EXPECT_EQ(row0[0], qRgba(25, 50, 100, 128));
    EXPECT_EQ(row1[2], qRgba(0, 0, 0, 0));
    EXPECT_EQ(row1[1], qRgba(255, 1, 254, 255));
    // Bytes in memory: blue, green, red, alpha.
    const uchar* bytes = image.constBits();
    // A pixel is one 32-bit value with alpha in its highest byte, so on a little-endian machine
    // blue comes first in memory.
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}),
              (std::vector<int>{100, 50, 25, 128}));
}

// The function also reports success when it has nothing to do. Two of these formats are 32 bits
// deep as well: one carries no alpha, and the other is already premultiplied, where a second
// scaling would darken translucent pixels.
TEST(PremultiplyAlpha, PicturesOfOtherDepthsStayAsTheyAre) {
    for (const QImage::Format format :
         {QImage::Format_RGB888, QImage::Format_Indexed8, QImage::Format_RGB32,
          QImage::Format_ARGB32_Premultiplied}) {
        QImage image = Filled(2, 2, QColor(50, 100, 200), format);
        // QImage shares its pixels until one side writes, so this copy keeps the old contents even
        // if the helper changes the image.
        const QImage before = image;
        EXPECT_TRUE(PremultiplyAlpha(image));
        EXPECT_EQ(image, before) << format;
        EXPECT_EQ(image.format(), format);
    }
}

// The comparison ignores case and needs a dot: a file called just "png" does not count, nor does a
// name whose ".png" is followed by another extension.
TEST(IsPngPath, OnlyTheLastExtensionCounts) {
    const struct {
        const wchar_t* path;
        bool png;
    } cases[] = {
        {L"/pictures/a.png", true},
        {L"/pictures/A.PNG", true},
        {L"b.PnG", true},
        {L"/pictures/a.png.bak", false},
        {L"/pictures/png", false},
        {L"a.jpg", false},
        {L"a.", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPngPath(c.path), c.png) << std::string(c.path, c.path + wcslen(c.path));
    }
}

// Centred placement scales by the smaller of the two side ratios, so the whole picture fits. For
// 800 x 600 in 400 x 400 that is 0.5, giving 400 x 300 with 50 pixels free above and below. Cover
// placement takes the larger ratio: 100 x 50 in 300 x 300 grows six times to 600 x 300, starts at
// the top left corner and runs over the right edge. An area without width or height gives an empty
// rectangle.
TEST(Placement, CentredShrinksOrKeepsAndCoverFills) {
    const struct {
        const char* name;
        bool cover;
        int cw, ch, w, h;
        bool noEnlarge;
        RECT expected;
    } cases[] = {
        {"small kept", false, 400, 300, 100, 50, true, {150, 125, 250, 175}},
        {"small enlarged", false, 400, 300, 100, 50, false, {0, 50, 400, 250}},
        {"large shrunk", false, 400, 400, 800, 600, true, {0, 50, 400, 350}},
        {"tall shrunk", false, 400, 400, 300, 800, true, {125, 0, 275, 400}},
        {"exact fit", false, 400, 300, 400, 300, true, {0, 0, 400, 300}},
        {"wide cover", true, 300, 300, 100, 50, true, {0, 0, 600, 300}},
        {"tall cover", true, 300, 200, 100, 100, true, {0, 0, 300, 300}},
        {"empty area", false, 0, 300, 100, 50, true, {}},
        {"empty area cover", true, 300, 0, 100, 50, true, {}},
    };
    for (const auto& c : cases) {
        // The noEnlarge column matters to the centred rows only; cover placement does not take it.
        const RECT placed = c.cover ? CoverPlacement(c.cw, c.ch, c.w, c.h)
                                    : CentredPlacement(c.cw, c.ch, c.w, c.h, c.noEnlarge);
        EXPECT_EQ(placed, c.expected) << c.name;
    }
}

class AnimatedImageTest : public vexa::test::TempFoldersTest {};

TEST_F(AnimatedImageTest, AGifKeepsItsFramesAndStepsThroughThem) {
    const std::string gif = ThreeFrameGif();
    const std::string path = folders_.WriteFile("three.gif", gif);
    AnimatedImage image;
    ASSERT_TRUE(image.LoadFile(Wide(path)));
    EXPECT_EQ(image.FrameCount(), 3u);
    EXPECT_EQ(image.CurrentFrame(), 0u);
    EXPECT_EQ(image.Width(), 1u);
    EXPECT_EQ(image.Height(), 1u);
    // The size is that of the encoded file, not of the decoded pixels.
    EXPECT_EQ(image.FileSize(), gif.size());
    std::remove(path.c_str());  // frames come from memory from now on
    // The steps run in order on one object, forwards, back to the start and with a jump. Index 3
    // is one past the last frame, so it is refused and frame 2 with its blue pixel stays selected.
    const struct {
        UINT index;
        BOOL ok;
        UINT current;
        QColor colour;
    } steps[] = {
        {0, TRUE, 0, Qt::red},   {1, TRUE, 1, Qt::green}, {2, TRUE, 2, Qt::blue},
        {0, TRUE, 0, Qt::red},   {2, TRUE, 2, Qt::blue},  {3, FALSE, 2, Qt::blue},
        {1, TRUE, 1, Qt::green},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(image.SelectFrame(step.index), step.ok) << step.index;
        EXPECT_EQ(image.CurrentFrame(), step.current) << step.index;
        EXPECT_EQ(image.Image().pixelColor(0, 0), step.colour) << step.index;
    }
}

TEST_F(AnimatedImageTest, APictureOfOneFrameOrNoneAtAll) {
    const std::string png = folders_.WriteFile("one.png", PngBytes(Filled(7, 5, Qt::red)));
    const std::string garbage = folders_.WriteFile("bad.png", "not a picture");
    AnimatedImage image;
    ASSERT_TRUE(image.LoadFile(Wide(png)));
    EXPECT_EQ(image.FrameCount(), 1u);
    EXPECT_EQ(image.Width(), 7u);
    EXPECT_EQ(image.Height(), 5u);
    EXPECT_FALSE(image.SelectFrame(1));
    // The object still holds the red picture when the first bad path comes, so a failed load has
    // to drop the old contents. Width and file size fall to 0, while the frame count of an empty
    // image is still 1.
    for (const std::string& path : {garbage, folders_.root() + "/missing.png"}) {
        EXPECT_FALSE(image.LoadFile(Wide(path))) << path;
        EXPECT_FALSE(image.IsLoaded());
        EXPECT_EQ(image.FrameCount(), 1u);
        EXPECT_EQ(image.Width(), 0u);
        EXPECT_EQ(image.FileSize(), 0u);
    }
}

// Gives each test a fresh player window of 400 x 300, the size from which the expected rectangles
// are worked out.
class ImagePlayerTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            player.Create(L"player", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    }
    void TearDown() override { player.DestroyWindow(); }
    CImagePlayer player;
};

TEST_F(ImagePlayerTest, EachLoadPlacesThePictureAsItsKindAsks) {
    const std::string small = PngBytes(Filled(100, 50, Qt::red));
    const std::string path = folders_.WriteFile("small.png", small);
    EXPECT_TRUE(player.LoadFile(Wide(path)));
    // The small picture keeps its size: (400 - 100) / 2 = 150 from the left and (300 - 50) / 2 =
    // 125 from the top.
    EXPECT_EQ(player.DestinationRect(), (RECT{150, 125, 250, 175}));
    player.m_bNoEnlarge = FALSE;
    EXPECT_TRUE(player.LoadMemory(small.size(), reinterpret_cast<const BYTE*>(small.data()), 0));
    // Enlarging is now allowed, and the smaller ratio, 400 / 100 = 4, gives 400 x 200 with 50
    // pixels free above.
    EXPECT_EQ(player.DestinationRect(), (RECT{0, 50, 400, 250}));
    EXPECT_TRUE(player.LoadFileFill(Wide(path)));
    // Filling takes the larger ratio, 300 / 50 = 6, so the picture becomes 600 wide and runs past
    // the 400 wide window.
    EXPECT_EQ(player.DestinationRect(), (RECT{0, 0, 600, 300}));
    EXPECT_TRUE(player.LoadMemoryFill(small.size(), reinterpret_cast<const BYTE*>(small.data())));
    EXPECT_EQ(player.DestinationRect(), (RECT{0, 0, 600, 300}));
    EXPECT_EQ(player.AttachBitmap(Filled(800, 500, Qt::blue)), TRUE);
    // An attached bitmap is centred again even though the load before it filled the window: 800 x
    // 500 is halved to 400 x 250, leaving 25 above.
    EXPECT_EQ(player.DestinationRect(), (RECT{0, 25, 400, 275}));
}

// The first two failures each follow a good load, so a picture left over from before would be
// noticed.
TEST_F(ImagePlayerTest, AFailedLoadLeavesThePlayerEmpty) {
    const std::string path = folders_.WriteFile("pic.png", PngBytes(Filled(10, 10, Qt::red)));
    const std::string garbage = "no picture here";
    ASSERT_TRUE(player.LoadFile(Wide(path)));
    EXPECT_FALSE(player.LoadFile(Wide(folders_.root() + "/missing.png")));
    EXPECT_FALSE(player.HasImage());
    ASSERT_TRUE(player.LoadFile(Wide(path)));
    EXPECT_FALSE(
        player.LoadMemory(garbage.size(), reinterpret_cast<const BYTE*>(garbage.data()), 1));
    EXPECT_FALSE(player.HasImage());
    EXPECT_FALSE(player.LoadMemory(0, nullptr, 0));
    EXPECT_EQ(player.DestinationRect(), RECT{});
}

// LoadFile decides by the extension of the path, so the same bytes give different formats under
// different names. LoadMemory has no name to go by and follows its last argument, while
// LoadMemoryFill leaves the alpha as decoded.
TEST_F(ImagePlayerTest, PngFilesAndAskedForMemoryArePremultiplied) {
    const std::string bytes = PngBytes(Filled(4, 4, QColor(50, 100, 200, 128)));
    const struct {
        const char* name;
        bool premultiplied;
    } files[] = {{"shot.PNG", true}, {"shot.png", true}, {"shot.png.bak", false}};
    for (const auto& f : files) {
        const std::string path = folders_.WriteFile(f.name, bytes);
        ASSERT_TRUE(player.LoadFile(Wide(path))) << f.name;
        EXPECT_EQ(player.Image().format() == QImage::Format_ARGB32_Premultiplied, f.premultiplied)
            << f.name;
    }
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    ASSERT_TRUE(player.LoadMemory(bytes.size(), data, TRUE));
    EXPECT_EQ(reinterpret_cast<const QRgb*>(player.Image().constScanLine(0))[0],
              qRgba(25, 50, 100, 128));
    ASSERT_TRUE(player.LoadMemory(bytes.size(), data, FALSE));
    EXPECT_EQ(player.Image().format(), QImage::Format_ARGB32);
    EXPECT_EQ(player.PremultiplyAlpha(), TRUE);
    ASSERT_TRUE(player.LoadMemoryFill(bytes.size(), data));
    EXPECT_EQ(player.Image().format(), QImage::Format_ARGB32);
    ASSERT_TRUE(player.AttachBitmap(Filled(4, 4, Qt::red, QImage::Format_RGB888)));
    // The player's own method reports FALSE for a 24-bit picture, unlike the free function, which
    // returns true and changes nothing.
    EXPECT_EQ(player.PremultiplyAlpha(), FALSE);
}

TEST_F(ImagePlayerTest, PaintsBackgroundPictureAndCropHighlight) {
    QImage picture = Filled(200, 100, QColor(40, 160, 90));
    {
        // The inner block ends the painter before the picture is attached, so no painter is still
        // active on it by then.
        QPainter painter(&picture);
        painter.fillRect(0, 0, 100, 100, QColor(220, 120, 30));
    }
    player.m_clrBackground = RGB(30, 30, 60);
    player.m_bNoEnlarge = FALSE;  // drawn at (0, 50, 400, 250)
    ASSERT_TRUE(player.AttachBitmap(picture));
    player.EnableCropFrame(TRUE);
    // The crop frame starts out covering the whole window, not just the picture. Its right edge,
    // 400, is exclusive, so the last column that belongs to it is 399.
    EXPECT_EQ(player.GetCropFrame().rect, (RECT{0, 0, 400, 300}));
    EXPECT_EQ(player.GetCropFrame().HitTest(POINT{399, 150}), CropFrame::kRight);
    const QImage shown = player.GetWidget()->grab().toImage();
    EXPECT_TRUE(vexa::ui::test::SaveArtifact(shown, QStringLiteral("image_player_crop_highlight")));
    EXPECT_EQ(shown.pixelColor(200, 20), QColor(30, 30, 60)) << "background above the picture";
    // The picture is drawn at twice its size from y = 50, so window point (100, 150) shows source
    // pixel (50, 50), inside the orange half.
    EXPECT_EQ(shown.pixelColor(100, 150), QColor(220, 120, 30)) << "left half of the picture";
    EXPECT_EQ(shown.pixelColor(300, 150), QColor(40, 160, 90)) << "right half";
    EXPECT_EQ(shown.pixelColor(200, 0), QColor(255, 255, 0)) << "crop highlight";
    EXPECT_EQ(shown.pixelColor(399, 150), QColor(255, 255, 0));
    player.EnableCropFrame(FALSE);
    const QImage plain = player.GetWidget()->grab().toImage();
    EXPECT_EQ(plain.pixelColor(200, 0), QColor(30, 30, 60));
    player.Clear();
    // The same point showed the picture before; with the player cleared it falls back to the
    // background.
    EXPECT_EQ(player.GetWidget()->grab().toImage().pixelColor(100, 150), QColor(30, 30, 60));
}

}  // namespace
