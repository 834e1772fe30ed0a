// The photo library of the sample phone: a few hundred real JPEG pictures in several
// albums, thumbnails that are real scaled JPEG pictures, and the library surviving the
// store's file; the JPEG codec refuses what is no whole picture.
#include <gtest/gtest.h>

#include <json/value.h>

#include <map>
#include <set>
#include <string>

#include "phonesim/jpeg_codec.h"
#include "phonesim/modules/photo_section.h"
#include "phonesim/phone_store.h"
#include "testsupport/temp_folders.h"

namespace vexa::phonesim {
namespace {

std::string Folder(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

TEST(PhotoSectionTest, SamplePhoneHoldsAlbumsOfRealPictures) {
    PhotoSection section;
    section.FillSample(5);
    ASSERT_GE(section.photos.size(), 200u);
    std::map<std::string, int> albums;
    std::set<std::string> paths;
    for (const PhonePhoto& photo : section.photos) {
        ++albums[Folder(photo.path)];
        EXPECT_TRUE(paths.insert(photo.path).second) << photo.path;
        EXPECT_EQ(photo.format, kPhotoFormatJpeg);
        EXPECT_EQ(section.Find(photo.id), &photo);
    }
    EXPECT_GE(albums.size(), 5u);
    EXPECT_TRUE(albums.count("/sdcard/Pictures/旅行"));
    EXPECT_TRUE(albums.count("/storage/sdcard1/DCIM/Camera"));

    // Every few pictures: the file decodes to its stated size, the thumbnail to a
    // proportional copy that fits the thumbnail square.
    for (std::size_t i = 0; i < section.photos.size(); i += 37) {
        const PhonePhoto& photo = section.photos[i];
        SCOPED_TRACE(photo.path);
        const auto picture = DecodeJpeg(photo.bytes);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, photo.width);
        EXPECT_EQ(picture->height, photo.height);
        const auto thumbnail = DecodeJpeg(ThumbnailOf(photo));
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(std::max(thumbnail->width, thumbnail->height), kThumbnailSide);
        EXPECT_NEAR(static_cast<double>(thumbnail->width) / thumbnail->height,
                    static_cast<double>(photo.width) / photo.height, 0.05);
    }

    PhotoSection again;
    again.FillSample(5);
    EXPECT_EQ(again.photos, section.photos);
}

TEST(PhotoSectionTest, LibrarySurvivesTheFile) {
    test::TempFolders folders;
    const std::string path = folders.root() + "/phone.json";
    PhoneStore store;
    store.UseSamplePhone(5);
    Json::Value sample;
    store.Section<PhotoSection>().Save(sample);
    ASSERT_TRUE(store.SaveToFile(path));

    PhoneStore loaded;
    loaded.UseSamplePhone(6);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    Json::Value back;
    loaded.Section<PhotoSection>().Save(back);
    EXPECT_EQ(back, sample);

    PhotoSection refused;
    Json::Value badBytes = sample;
    badBytes["photos"][0]["bytes"] = "not base64!";
    EXPECT_FALSE(refused.Load(badBytes));
    EXPECT_FALSE(refused.Load(Json::Value(Json::arrayValue)));
    EXPECT_TRUE(refused.photos.empty());
}

TEST(PhotoSectionTest, NewPhotosTakeNewIdsAndThumbnailPaths) {
    PhotoSection section;
    PhonePhoto photo;
    photo.id = 77;
    const PhonePhoto& first = section.Add(photo);
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.thumbPath, "/sdcard/DCIM/.thumbnails/1.jpg");
    EXPECT_EQ(section.Add(photo).id, 2);
    EXPECT_TRUE(section.Erase(1));
    EXPECT_FALSE(section.Erase(1));
    EXPECT_EQ(section.Find(1), nullptr);
    // A picture whose bytes do not decode has no thumbnail.
    EXPECT_EQ(ThumbnailOf(*section.Find(2)), "");
}

TEST(PhotoSectionTest, TheCodecRefusesWhatIsNoWholePicture) {
    RgbImage image(40, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            image.Set(x, y, static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8),
                      100);
        }
    }
    const std::string jpeg = EncodeJpeg(image, 90);
    ASSERT_TRUE(DecodeJpeg(jpeg));
    EXPECT_FALSE(DecodeJpeg(""));
    EXPECT_FALSE(DecodeJpeg("\xFF\xD8\xFF\xE0 not a picture"));
    EXPECT_FALSE(DecodeJpeg(std::string_view(jpeg).substr(0, jpeg.size() / 2)));
    EXPECT_EQ(EncodeJpeg(RgbImage(0, 0), 90), "");
    // A header that claims a giant picture is not decoded.
    std::string giant = jpeg;
    const std::size_t frame = giant.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    giant.replace(frame + 5, 4, "\xFF\xFF\xFF\xFF");
    EXPECT_FALSE(DecodeJpeg(giant));

    const RgbImage small = ScaleToFit(image, 10);
    EXPECT_EQ(small.width, 10);
    EXPECT_EQ(small.height, 7);
    EXPECT_EQ(ScaleToFit(image, 50).pixels, image.pixels);
    // Area averaging keeps a flat colour flat.
    RgbImage flat(9, 3);
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 3; ++y) {
            flat.Set(x, y, 10, 20, 30);
        }
    }
    const RgbImage line = ScaleToFit(flat, 3);
    ASSERT_EQ(line.width, 3);
    ASSERT_EQ(line.height, 1);
    EXPECT_EQ(line.pixels, (std::vector<std::uint8_t>{10, 20, 30, 10, 20, 30, 10, 20, 30}));
}

}  // namespace
}  // namespace vexa::phonesim
