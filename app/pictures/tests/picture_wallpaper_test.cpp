// The shrinking of a refused wallpaper, and the wallpaper setting over Wi-Fi.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include "app/pictures/picture_compress.h"
#include "app/pictures/tests/pictures_phone.h"
#include "phonesim/modules/media_section.h"

namespace vexa::pictures::test {
namespace {

// Each row gives a source size, whether it must shrink, and the expected result against a 480 x
// 800 screen, so the bounds are 1440 wide and 800 high. 1000 x 4000 is limited by height, factor
// 0.2, giving 200 x 800. 4000 x 1000 is limited by width, factor 0.36, giving 1440 x 360. 480 x
// 800 lies exactly on the height bound and stays unchanged.
TEST(PictureCompressTest, TargetSizeFitsTheScreenHeightAndThreeScreenWidths) {
    const struct {
        int width, height;
        bool limited;
        int targetWidth, targetHeight;
    } cases[] = {
        {1000, 4000, true, 200, 800}, {4000, 1000, true, 1440, 360}, {480, 600, false, 480, 600},
        {480, 800, false, 480, 800},  {2000, 700, true, 1440, 503},  {300, 801, true, 299, 800},
    };
    // Sizes are truncated: 0.35 x 1440 is a little below 504 in floating point.
    for (const auto& c : cases) {
        CPictureCompress compress;
        compress.SetMaxSize(480, 800);
        compress.SetSourceSize(c.width, c.height);
        // The call works out the target that the two getters below return, so it has to come
        // first. When it returns false the getters still give a usable answer, the source size
        // itself.
        EXPECT_EQ(compress.ComputeTargetSize(), c.limited) << c.width << "x" << c.height;
        EXPECT_EQ(compress.TargetWidth(), c.targetWidth) << c.width << "x" << c.height;
        EXPECT_EQ(compress.TargetHeight(), c.targetHeight) << c.width << "x" << c.height;
    }
}

class PictureCompressFilesTest : public vexa::test::TempFoldersTest {};

// With a 48 x 80 screen the bounds are 144 x 80, so 100 x 400 shrinks by 0.2 to 20 x 80.
TEST_F(PictureCompressFilesTest, ShrunkCopiesAreWrittenOrReportedNeverClaimed) {
    const std::string source = folders_.root() + "/tall.jpg";
    QImage(100, 400, QImage::Format_RGB32).save(QString::fromStdString(source));
    CPictureCompress compress;
    // Load supplies the source size here, which is why SetSourceSize is not called.
    ASSERT_TRUE(compress.Load(vexa::text::Utf8ToWide(source)));
    compress.SetMaxSize(48, 80);
    ASSERT_TRUE(compress.ComputeTargetSize());
    const std::wstring copy = CPictureCompress::ResizedCopyPath(vexa::text::Utf8ToWide(source));
    EXPECT_EQ(vexa::text::WideToUtf8(copy), folders_.root() + "/tall_tmp.jpg");
    ASSERT_TRUE(compress.SaveResized(copy));
    // The size is read back from the written file, so a true result from SaveResized is not taken
    // on its word.
    EXPECT_EQ(QImageReader(QString::fromStdWString(copy)).size(), QSize(20, 80));

    // GIF cannot be written: the copy becomes a PNG.
    const std::wstring gifCopy = CPictureCompress::ResizedCopyPath(L"/x/D.gif");
    EXPECT_EQ(gifCopy, L"/x/D_tmp.png");
    // Nothing loaded: nothing written, and it says so.
    CPictureCompress empty;
    empty.SetMaxSize(48, 80);
    EXPECT_FALSE(empty.SaveResized(vexa::text::Utf8ToWide(folders_.root() + "/none.png")));
    EXPECT_FALSE(empty.Load(vexa::text::Utf8ToWide(folders_.root() + "/missing.jpg")));
}

class PictureWallpaperWifiTest : public PicturesPhoneTest {
  protected:
    PictureWallpaperWifiTest() : PicturesPhoneTest("127.0.66.3") {}
    std::string CurrentWallpaper() {
        // The lock is held until the returned string has been copied out of the store.
        auto lock = phone_.Store().Lock();
        return phonesim::MediaOf(phone_.Store()).currentWallpaper;
    }
};

TEST_F(PictureWallpaperWifiTest, OverWiFiPicturesAreSetAndRefusedOnesShrunk) {
    UsePictures({"/mnt/sdcard/one/fits.jpg"}, 480, 600);
    Load();
    PhotoHandle picture = model_->GetCurrentAlbum()->GetAt(0)->GetHandle();
    // Drops the events of loading, so the exact list below holds what SetWallpaper sent.
    events_.Clear();
    ASSERT_TRUE(model_->SetWallpaper(picture, L""));
    EXPECT_EQ(CurrentWallpaper(), "/mnt/sdcard/one/fits.jpg");
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_WALLPAPER_DONE});
    EXPECT_EQ(events_.Events()[0].lparam2, picture);

    UsePictures({"/mnt/sdcard/one/tall.jpg"}, 1000, 4000);
    Load();
    // The library was replaced and loaded again, so the handle is fetched anew.
    picture = model_->GetCurrentAlbum()->GetAt(0)->GetHandle();
    ASSERT_TRUE(model_->SetWallpaper(picture, L""));
    // The phone goes on naming the shrunk copy as its wallpaper although the copy's file is
    // deleted afterwards. The original must stay.
    EXPECT_EQ(CurrentWallpaper(), "/mnt/sdcard/one/tall_1.jpg");
    EXPECT_FALSE(std::filesystem::exists(OnPhone("/mnt/sdcard/one/tall_1.jpg")));
    EXPECT_TRUE(std::filesystem::exists(OnPhone("/mnt/sdcard/one/tall.jpg")));
}

TEST_F(PictureWallpaperWifiTest, APictureGoneFromThePhoneCountsAsMissing) {
    UsePictures({"/mnt/sdcard/one/a.jpg"});
    Load();
    const PhotoHandle a = model_->GetCurrentAlbum()->GetAt(0)->GetHandle();
    // Just the file goes; the model still lists the picture, so the failure appears while the
    // wallpaper is being set. The done event then carries 0 in place of the handle, and the error
    // event names the picture.
    std::filesystem::remove(OnPhone("/mnt/sdcard/one/a.jpg"));
    events_.Clear();
    EXPECT_FALSE(model_->SetWallpaper(a, L""));
    EXPECT_EQ(events_.Codes(), (std::vector<int>{PIC_EVENT_WALLPAPER_DONE, PIC_EVENT_ERROR}));
    EXPECT_EQ(events_.Events()[0].lparam2, 0u);
    EXPECT_EQ(events_.Events()[1].lparam2, a);
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_NOT_FOUND);
    EXPECT_EQ(Pauses(), std::vector<int>{200});
    // A stale picture: one event, nothing else.
    events_.Clear();
    EXPECT_FALSE(model_->SetWallpaper(a + 1000, L""));
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_WALLPAPER_DONE});
}

}  // namespace
}  // namespace vexa::pictures::test
