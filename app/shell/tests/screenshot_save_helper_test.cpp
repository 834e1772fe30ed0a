// Screenshot saving: the file names the user's typing gives, the formats written, the
// results, framing in a phone shell picture (from a skin folder of the test's own and from
// the product skin for the simulated phone) and the clipboard picture. A framed PNG is left
// as a test artefact.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/phone_shell.h"
#include "app/shell/screenshot_save_helper.h"
#include "app/shell/tests/phone_screen_test_support.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/test_skins.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/artifacts.h"
#include "testsupport/simulated_wifi_session.h"
#include "testsupport/temp_folders.h"

namespace vexa::shell {
namespace {

using test::CornerPicture;

// Answers the save dialog at once with whatever the test put into choice and ignores both
// arguments, so no window opens. An empty choice stands for a user who cancelled.
class FixedChooser final : public IScreenshotFileChooser {
  public:
    std::optional<ScreenshotSaveChoice> ChooseSavePath(const std::wstring&,
                                                       const std::wstring&) override {
        return choice;
    }
    // Starts empty, so a test that sets nothing gets the cancelled answer.
    std::optional<ScreenshotSaveChoice> choice;
};

// Reads up to the given number of bytes from the start of a file, enough to recognise its format.
// A file that cannot be opened gives an empty array, so the comparison in the test fails and
// nothing crashes.
QByteArray FileStart(const std::string& path, int bytes) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

int Alpha(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

TEST(ScreenshotNames, TheProposedNameAndTheTypedExtension) {
    std::tm at{};
    // std::tm counts years from 1900 and months from zero, so 2026 is stored as 126 and month 11
    // is December. The one-digit day, hour, minute and second check that the name pads them to two
    // digits.
    at.tm_year = 2026 - 1900;
    at.tm_mon = 11;
    at.tm_mday = 7;
    at.tm_hour = 9;
    at.tm_min = 5;
    at.tm_sec = 3;
    EXPECT_EQ(CScreenshotSaveHelper::ProposedFileName(at), L"VEXA手机祖纳截屏2026-12-07-09-05-03");

    // Filter 0 stands for png, 1 for jpg and 2 for bmp, and it matters only when the typed name
    // has no picture extension of its own. "shot.png" with filter 1 stays a png, while the
    // unsupported ".gif" is kept and gets ".png" after it. The dot in the folder "/d.x" does not
    // count as an extension, and a trailing dot is kept, which gives "shot..png".
    const struct {
        const wchar_t* typed;
        int filter;
        const wchar_t* path;
    } names[] = {{L"/d/shot.gif", 0, L"/d/shot.gif.png"}, {L"/d/shot", 2, L"/d/shot.bmp"},
                 {L"/d/shot.JPG", 0, L"/d/shot.JPG"},     {L"/d/shot.png", 1, L"/d/shot.png"},
                 {L"/d.x/shot", 1, L"/d.x/shot.jpg"},     {L"/d/shot.", 0, L"/d/shot..png"}};
    for (const auto& n : names) {
        EXPECT_EQ(CScreenshotSaveHelper::ResolveSavePath(n.typed, n.filter), n.path)
            << text::WideToUtf8(n.typed);
    }
}

TEST(ScreenshotNames, ShellNamesComeFromTheFirmwareAndStaySafe) {
    // The shell name is the text before the first underscore, so "AB12_1_0" gives "AB12". Without
    // an underscore there is no model part and the answer is "default". The name becomes part of a
    // file name, so a slash, two dots in a row or a character outside ASCII also leads to
    // "default", while single dots and hyphens pass, as in "v1.2-x".
    const struct {
        const wchar_t* firmware;
        const wchar_t* shell;
    } cases[] = {{L"AB12_1_0", L"AB12"},   {L"Z1_V2.1.0", L"Z1"},      {L"AB12", L"default"},
                 {L"", L"default"},        {L"../../x_1", L"default"}, {L"a/b_1", L"default"},
                 {L"v1.2-x_3", L"v1.2-x"}, {L"手机_1", L"default"},    {L"a..b_1", L"default"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ShellNameOfFirmware(c.firmware), c.shell) << text::WideToUtf8(c.firmware);
    }
}

TEST(ScreenshotFraming, FitsThePictureIntoTheScreenArea) {
    // The area is 300 x 600. The width allows a scale of 300/480 = 0.625 and the height 600/800 =
    // 0.75; the smaller one wins and gives 300 x 500. The 100 spare rows are split evenly, so the
    // top moves from 20 to 70 and the bottom ends at 570.
    const RECT fit = CScreenshotSaveHelper::FitIntoScreenRect(RECT{10, 20, 310, 620}, 480, 800);
    EXPECT_EQ((std::array{fit.left, fit.top, fit.right, fit.bottom}),
              (std::array<LONG, 4>{10, 70, 310, 570}));
}

// A skin folder of the test's own with a transparent "default" shell of 300 x 700 whose
// screen area is 300 x 600 from y 50, and an opaque "AB12" shell.
class ShellSkinTest : public vexa::test::TempFoldersTest {
  protected:
    // Writes the default picture and keys for both shells, but no picture for "AB12". That gap is
    // what the fallback test starts from.
    void SetUp() override {
        vexa::test::TempFoldersTest::SetUp();
        skin_ = folders_.programFolder() + "/skin";
        std::filesystem::create_directories(skin_ + "/screenshot");
        QImage clear(300, 700, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        ASSERT_TRUE(
            clear.save(QString::fromStdString(skin_ + "/screenshot/phone_shell_default.png")));
        ini_ = skin_ + "/screenshot/phone_shell.ini";
        // The unnamed stream is closed at the end of the statement, so the keys are on disk before
        // a test reads them. Each key holds six numbers: the picture's width and height, then the
        // left, top, width and height of the screen area.
        std::ofstream(ini_) << "[shell_info]\ndefault=300,700,0,50,300,600\nAB12=40,40,5,5,30,30\n";
    }
    std::wstring Skin() const { return text::Utf8ToWide(skin_); }

    std::string skin_;
    std::string ini_;
};

TEST_F(ShellSkinTest, AMissingModelShellFallsBackToTheDefaultOne) {
    // 480 x 800 scales by 0.625 to 300 x 500 in the default shell, which leaves 100 of the area's
    // 600 rows to share above and below.
    const QImage shot = CornerPicture(480, 800);
    const std::optional<QImage> framed =
        CScreenshotSaveHelper::FrameInShell(shot, L"AB12_1_0", Skin(), ini_);
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->size(), QSize(300, 700));
    // Drawn 300 x 500, 50 below the screen area's top: from y 100 to 600.
    EXPECT_EQ(Alpha(*framed, 150, 99), 0) << "transparent outside";
    // Rows 99 and 100, and 599 and 600, are the two sides of each edge, so an error of a single
    // row in scaling or centring shows up here.
    EXPECT_EQ(Alpha(*framed, 150, 100), 255) << "opaque inside";
    EXPECT_EQ(Alpha(*framed, 150, 599), 255);
    EXPECT_EQ(Alpha(*framed, 150, 600), 0);
    EXPECT_EQ(QColor(framed->pixel(1, 101)), QColor(255, 0, 0)) << "the picture's top left";

    // With its own picture the model's shell and key are used.
    QImage opaque(40, 40, QImage::Format_ARGB32);
    opaque.fill(Qt::black);
    // This file is the only thing that changes between the two calls. The result going from 300 x
    // 700 to 40 x 40 therefore shows that the picture's presence decides, and that it is looked up
    // again on each call.
    ASSERT_TRUE(opaque.save(QString::fromStdString(skin_ + "/screenshot/phone_shell_AB12.png")));
    const std::optional<QImage> model =
        CScreenshotSaveHelper::FrameInShell(shot, L"AB12_1_0", Skin(), ini_);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->size(), QSize(40, 40));

    // Without a default picture, or its key, there is no framing.
    EXPECT_FALSE(CScreenshotSaveHelper::FrameInShell(shot, L"AB12_1_0", Skin() + L"/none", ini_));
    // Replaces the whole file with a default key of five numbers, which counts as no key. "X_1"
    // has no shell of its own, so nothing is left to fall back to.
    std::ofstream(ini_) << "[shell_info]\ndefault=300,700,0,50,300\n";
    EXPECT_FALSE(CScreenshotSaveHelper::FrameInShell(shot, L"X_1", Skin(), ini_));
}

// Saving and copying with the product skin, for the simulated phone (firmware "Z1_...": no
// shell of its own, so the default one).
class ScreenshotSaveTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    ScreenshotSaveTest() : SimulatedWifiSessionTest("127.0.0.233") {}
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        // The helper is handed the address of a fixture member, so TearDown has to take it back
        // before the fixture is destroyed.
        CScreenshotSaveHelper::SetFileChooser(&chooser_);
    }
    void TearDown() override {
        CScreenshotSaveHelper::SetFileChooser(nullptr);
        SimulatedWifiSessionTest::TearDown();
    }
    // Sets the dialog's answer to a name in the program folder, saves shot_ and returns the
    // helper's result code. A nonzero includeShell asks for the phone frame.
    int Save(const std::string& name, int filter, int includeShell) {
        chooser_.choice = ScreenshotSaveChoice{text::Utf8ToWide(Path(name)), filter};
        return CScreenshotSaveHelper::SaveToFile(shot_, includeShell);
    }
    std::string Path(const std::string& name) { return folders_.programFolder() + "/" + name; }

    DeviceGuardState guard_;
    FixedChooser chooser_;
    const QImage shot_ = CornerPicture(180, 320);
};

TEST_F(ScreenshotSaveTest, FilesAreWrittenInTheFormatOfTheirExtension) {
    EXPECT_EQ(Save("shot.gif", 0, 0), CScreenshotSaveHelper::kSaved);
    // A PNG file begins with the byte 0x89 followed by "PNG", so four bytes are read and only
    // their end is compared.
    EXPECT_TRUE(FileStart(Path("shot.gif.png"), 4).endsWith("PNG"));
    EXPECT_EQ(Save("shot", 2, 0), CScreenshotSaveHelper::kSaved);
    EXPECT_TRUE(FileStart(Path("shot.bmp"), 2) == "BM");
    EXPECT_EQ(Save("shot.JPG", 0, 0), CScreenshotSaveHelper::kSaved);
    // Every JPEG file starts with the bytes FF D8.
    EXPECT_TRUE(FileStart(Path("shot.JPG"), 2) == QByteArray("\xFF\xD8"));
    // An unframed picture covers its whole area, so it is written without transparency.
    EXPECT_FALSE(QImage(QString::fromStdString(Path("shot.gif.png"))).hasAlphaChannel());

    // Saving does not create missing folders: the write fails and gets a code different from that
    // of a cancelled dialog.
    EXPECT_EQ(Save("no-such-folder/shot", 0, 0), CScreenshotSaveHelper::kSaveFailed);
    chooser_.choice.reset();
    EXPECT_EQ(CScreenshotSaveHelper::SaveToFile(shot_, 0), CScreenshotSaveHelper::kSaveCancelled);
}

TEST_F(ScreenshotSaveTest, FramedPicturesAreClearAroundTheShellOnFileAndWhiteOnTheClipboard) {
    ASSERT_EQ(Save("framed", 0, 1), CScreenshotSaveHelper::kSaved);
    const QImage framed(QString::fromStdString(Path("framed.png")));
    ASSERT_EQ(framed.size(), QSize(170, 340)) << "the default shell picture";
    EXPECT_TRUE(framed.hasAlphaChannel());
    // The corner lies outside the phone's outline and must stay transparent. The next check takes
    // the middle of the 170 x 340 picture, which the screenshot covers.
    EXPECT_EQ(Alpha(framed, 0, 0), 0) << "outside the phone";
    EXPECT_EQ(Alpha(framed, 85, 170), 255) << "the screen";
    EXPECT_EQ(QColor(framed.pixel(14, 43)), QColor(255, 0, 0));
    EXPECT_TRUE(ui::test::SaveArtifact(framed, QStringLiteral("framed_screenshot")));

    // Empties the clipboard first, so the picture read back can only come from the copy below.
    QGuiApplication::clipboard()->clear();
    ASSERT_EQ(CScreenshotSaveHelper::CopyToClipboard(shot_, 1), CScreenshotSaveHelper::kCopied);
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(170, 340));
    // The same corner that is transparent in the file is white here, while the size and the red
    // screen pixel match the file.
    EXPECT_EQ(QColor(copied.pixel(0, 0)), QColor(Qt::white));
    EXPECT_EQ(QColor(copied.pixel(14, 43)), QColor(255, 0, 0));
    ASSERT_EQ(CScreenshotSaveHelper::CopyToClipboard(shot_, 0), CScreenshotSaveHelper::kCopied);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(180, 320));
    // A null picture is refused even when no shell is asked for.
    EXPECT_EQ(CScreenshotSaveHelper::CopyToClipboard(QImage(), 0),
              CScreenshotSaveHelper::kCopyFailed);

    // Without a phone the shell cannot be chosen.
    bridge_->CloseSession();
    // With a shell requested, both calls fail and do not fall back to the bare picture. The
    // session stays closed from here on, so checks that need the phone belong above.
    EXPECT_EQ(Save("framed_without_phone", 0, 1), CScreenshotSaveHelper::kSaveFailed);
    EXPECT_EQ(CScreenshotSaveHelper::CopyToClipboard(shot_, 1), CScreenshotSaveHelper::kCopyFailed);
}

}  // namespace
}  // namespace vexa::shell
