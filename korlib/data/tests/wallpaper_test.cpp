// vexa::Ring and vexa::Wallpaper as other programs see them, through libkorlib.so. The
// wallpaper keeps the picture block it is given: run under AddressSanitizer, a copy, a
// block freed twice or the wrong way, or one never freed, fails here.
#include <gtest/gtest.h>

#include <cstring>

#include "common/ring.h"
#include "common/wallpaper.h"

namespace {

TEST(WallpaperTest, KeepsThePictureBlockItIsGivenAndFreesIt) {
    auto* wallpaper = new vexa::Wallpaper;
    EXPECT_EQ(wallpaper->GetData(), nullptr);
    EXPECT_EQ(wallpaper->GetDataSize(), 0u);

    auto* first = new unsigned char[8];
    std::memcpy(first, "\x89PNG\r\n\x1a\n", 8);
    wallpaper->SetData(first);
    wallpaper->SetDataSize(8);
    EXPECT_EQ(wallpaper->GetData(), first);  // the block itself, not a copy
    wallpaper->SetData(first);               // the same block again stays
    EXPECT_EQ(std::memcmp(wallpaper->GetData(), "\x89PNG", 4), 0);

    wallpaper->SetData(new unsigned char[3]{1, 2, 3});  // frees the first block
    wallpaper->SetDataSize(3);
    EXPECT_EQ(wallpaper->GetData()[2], 3);
    delete wallpaper;  // frees the second

    vexa::Wallpaper emptied;
    emptied.SetData(new unsigned char[1]{});
    emptied.SetData(nullptr);
    EXPECT_EQ(emptied.GetData(), nullptr);
}

TEST(WallpaperTest, TextsCopyAndNullIsEmpty) {
    vexa::Wallpaper wallpaper;
    wchar_t path[] = L"/mnt/sdcard/wallpaper/a.png";
    wallpaper.SetPathName(path);
    path[0] = L'x';
    EXPECT_STREQ(wallpaper.GetPathName(), L"/mnt/sdcard/wallpaper/a.png");
    wallpaper.SetPathName(nullptr);
    EXPECT_STREQ(wallpaper.GetPathName(), L"");
    wallpaper.SetFileSize(std::uint64_t{5} << 32);
    EXPECT_EQ(wallpaper.GetFileSize(), std::uint64_t{5} << 32);

    vexa::Ring ring;
    EXPECT_STREQ(ring.GetFullPath(), L"");
    ring.SetFullPath(L"/mnt/sdcard/ringtones/a.wav");
    ring.SetFileSize(std::uint64_t{6} << 32);
    EXPECT_STREQ(ring.GetFullPath(), L"/mnt/sdcard/ringtones/a.wav");
    EXPECT_EQ(ring.GetFileSize(), std::uint64_t{6} << 32);
    ring.SetFullPath(nullptr);
    EXPECT_STREQ(ring.GetFullPath(), L"");
}

}  // namespace
