// The image crop dialog driven like a user: the picture loads once the dialog is open, the
// preview follows the cut-out, and OK leaves a 63 x 63 PNG in a private temporary file.
#include "app/ui/image_cut_dialog.h"

#include <QFileInfo>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/ui/tests/popup_driver.h"
#include "platform/base/text_convert.h"
#include "platform/ui/geometry.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

namespace fs = std::filesystem;
namespace skin = image_cut_skin;

// Points TEMP at an empty folder of the test's own, so that each file the dialog leaves there can
// be counted, and puts the variable back afterwards.
class ImageCutDialogTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        temp_ = folders_.root() + "/temp";
        fs::create_directories(temp_);
        const char* old = std::getenv("TEMP");
        // The value is copied before setenv runs, because that call may invalidate the pointer
        // from getenv. An empty optional means the variable was not set, so TearDown removes it
        // instead of setting it to an empty string.
        savedTemp_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TEMP", temp_.c_str(), 1);
    }
    void TearDown() override {
        if (savedTemp_) {
            ::setenv("TEMP", savedTemp_->c_str(), 1);
        } else {
            ::unsetenv("TEMP");
        }
        MainWindowTest::TearDown();
    }

    // The path is the same for each call, so a second photo in one test replaces the first.
    std::wstring WritePhoto(int w, int h) {
        QImage photo(w, h, QImage::Format_RGB32);
        photo.fill(QColor(30, 140, 60));
        const std::string path = folders_.root() + "/photo.jpg";
        EXPECT_TRUE(photo.save(QString::fromStdString(path), "JPG"));
        return text::Utf8ToWide(path);
    }
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    static void Click(CVexaImageCutDialog& open, const wchar_t* node) {
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), node));
    }
    // Picture and preview are filled only after the dialog has opened, so tests wait for both
    // before they click.
    static bool Loaded(CVexaImageCutDialog& open) {
        return open.m_wndPicture.HasPicture() && open.m_wndPreview.HasImage();
    }

    vexa::test::TempFolders folders_;
    std::string temp_;
    std::optional<std::string> savedTemp_;
};

TEST_F(ImageCutDialogTest, OkSavesTheCutOutInANewPrivateFile) {
    // Someone planted a link where the fixed name would have been.
    const std::string planted = temp_ + "/edit_result.png";
    // The target does not exist. Writing through the link would create it, which the last check of
    // this test would notice.
    fs::create_symlink(folders_.root() + "/victim", planted);

    CVexaImageCutDialog dialog;
    dialog.m_strImagePath = WritePhoto(2048, 1536);
    RECT placed{};
    QSize preview;
    QSize cutOut;
    // Registered before DoModal, which blocks until the dialog has ended. The script copies what
    // it sees into locals for the checks that follow.
    WhenOpen<CVexaImageCutDialog>([&](CVexaImageCutDialog& open) {
        ASSERT_TRUE(WaitFor([&open] { return Loaded(open); }));
        open.GetWindowRect(&placed);
        // The photo is halved on loading, from 2048 x 1536 to 1024 x 768, which keeps its 4:3
        // shape.
        EXPECT_EQ(open.m_wndPicture.Source().size(), QSize(1024, 768));
        EXPECT_DOUBLE_EQ(open.m_wndPicture.Aspect(), 1.0) << "a square frame for a photo";
        Click(open, skin::kRotate);
        Click(open, skin::kFlipX);
        // A quarter turn swaps the sides, 1024 x 768 becoming 768 x 1024. The wait ends only when
        // the preview has caught up with the new cut-out as well.
        ASSERT_TRUE(WaitFor([&open] {
            return open.m_wndPreview.Image().size() == open.m_wndPicture.Result().size() &&
                   open.m_wndPicture.Source().size() == QSize(768, 1024);
        }));
        preview = open.m_wndPreview.Image().size();
        cutOut = open.m_wndPicture.Result().size();
        SaveWindow(open, "image_cut_dialog");
        Click(open, skin::kOk);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(preview, cutOut) << "the preview shows the cut-out";
    // The main window is 600 x 400 with its corner at (50, 50), so the dialog is 20 pixels taller
    // than the window it is centred on.
    EXPECT_EQ(placed, CenteredRect(RECT{50, 50, 650, 450}, 580, 420))
        << "centred over the main window";

    const std::string result = text::WideToUtf8(dialog.m_strResultPath);
    ASSERT_FALSE(result.empty());
    const fs::path path(result);
    EXPECT_EQ(path.parent_path(), fs::path(temp_));
    EXPECT_TRUE(path.filename().string().starts_with("edit_result-"));
    EXPECT_EQ(path.extension(), ".png");
    struct stat status {};
    // lstat does not follow links, so a symbolic link at the result path would fail the
    // regular-file check instead of being reported as its target.
    ASSERT_EQ(::lstat(result.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // The mask keeps the permission bits alone; 0600 lets the owner read and write and gives
    // nobody else access.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_uid, ::getuid());
    const QImage saved(QString::fromStdString(result));
    EXPECT_EQ(saved.size(), QSize(63, 63));
    EXPECT_FALSE(fs::exists(folders_.root() + "/victim")) << "the planted link was not followed";
}

TEST_F(ImageCutDialogTest, EachOkMakesItsOwnFile) {
    std::vector<std::wstring> paths;
    // Both runs use the same source path and a fresh dialog, so differing results can only come
    // from the name chosen on OK. The count of two shows that the second file did not replace the
    // first.
    for (int run = 0; run < 2; ++run) {
        CVexaImageCutDialog dialog;
        dialog.m_strImagePath = WritePhoto(300, 200);
        WhenOpen<CVexaImageCutDialog>([&](CVexaImageCutDialog& open) {
            ASSERT_TRUE(WaitFor([&open] { return Loaded(open); }));
            Click(open, skin::kOk);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        paths.push_back(dialog.m_strResultPath);
    }
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_EQ(TempFiles().size(), 2u);
}

TEST_F(ImageCutDialogTest, WithoutAPictureOkGivesNoPathAndCancel) {
    const std::string junk = folders_.WriteFile("junk.jpg", "no picture in here");
    // Three ways to have no picture: a path that does not exist, a file that exists but cannot be
    // decoded, and an empty path.
    for (const std::wstring& picture :
         {std::wstring(L"/nonexistent/photo.jpg"), text::Utf8ToWide(junk), std::wstring()}) {
        CVexaImageCutDialog dialog;
        dialog.m_strImagePath = picture;
        WhenOpen<CVexaImageCutDialog>([&](CVexaImageCutDialog& open) {
            // The loaded state never comes here, so there is nothing to wait for; a short fixed
            // wait runs the event loop and gives the load its chance to fail.
            QTest::qWait(20);
            EXPECT_FALSE(open.m_wndPicture.HasPicture());
            // The turn and flip buttons do nothing.
            Click(open, skin::kRotate);
            Click(open, skin::kFlipY);
            Click(open, skin::kOk);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(dialog.m_strResultPath.empty());
    }
    EXPECT_TRUE(TempFiles().empty()) << "no file is left behind";
}

TEST_F(ImageCutDialogTest, KeysNeverEndItAndCancelLeavesNoPath) {
    CVexaImageCutDialog dialog;
    dialog.m_strImagePath = WritePhoto(300, 200);
    bool stillOpen = false;
    WhenOpen<CVexaImageCutDialog>([&](CVexaImageCutDialog& open) {
        ASSERT_TRUE(WaitFor([&open] { return Loaded(open); }));
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) {
            Key(open, key);
        }
        // Read before the click on Cancel, since that click ends the dialog itself and would hide
        // an end caused by one of the keys.
        stillOpen = !open.HasEnded();
        Click(open, skin::kCancel);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(dialog.m_strResultPath.empty());
    EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
}  // namespace vexa::app::test
