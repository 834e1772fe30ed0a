// The listed entry's name and attributes, and the free name an upload takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_item.h"
#include "korlib/data/upload_name.h"

namespace {

TEST(FileItem, NameIsThePartAfterTheLastSlash) {
    // A path with nothing after its last slash, or with no slash, yields no name: GetFileName
    // returns false and leaves the buffer as it was. An empty path differs, returning true with an
    // empty name.
    struct Case {
        const wchar_t* path;
        int size;
        bool named;
        std::wstring name;
    };
    const Case cases[] = {
        {L"/sdcard/a.txt", 256, true, L"a.txt"},
        {L"/sdcard/long name.txt", 5, true, L"long"},  // cut to size - 1
        {L"", 256, true, L""},
        {L"noslash", 256, false, L"untouched"},
        {L"/sdcard/dir/", 256, false, L"untouched"},
        {L"/会议记录.txt", 256, true, L"会议记录.txt"},
    };
    for (const Case& c : cases) {
        vexa::FileItem item;
        item.SetPathName(c.path);
        // The filler text is longer than nothing and matches no real name, so a refused call that
        // still wrote to the buffer would show.
        wchar_t buffer[256] = L"untouched";
        EXPECT_EQ(item.GetFileName(buffer, c.size), c.named) << c.path;
        EXPECT_EQ(std::wstring(buffer), c.name) << c.path;
    }
    vexa::FileItem item;
    item.SetPathName(nullptr);
    EXPECT_STREQ(item.GetPathName(), L"");
}

TEST(FileItem, AttributeBitsAreTheWindowsOnes) {
    vexa::FileItem item;
    item.SetFileAttrLong(0x10 | 0x2);
    EXPECT_TRUE(item.IsDirecotry());
    EXPECT_TRUE(item.IsHidden());
    EXPECT_FALSE(item.IsReadonly() || item.IsSystem() || item.IsVolume() || item.IsArchive());
    // The second value replaces the first as a whole: 0x10 and 0x2 are absent from 0x2D, so
    // directory and hidden must read false again.
    item.SetFileAttrLong(0x1 | 0x4 | 0x8 | 0x20);
    EXPECT_TRUE(item.IsReadonly() && item.IsSystem() && item.IsVolume() && item.IsArchive());
    EXPECT_FALSE(item.IsDirecotry() || item.IsHidden());
}

TEST(FreeUploadPath, CountsUpUntilTheNameIsFree) {
    const std::vector<std::wstring> listed = {L"/s/a.txt", L"/s/a_1.txt", L"/s/README",
                                              L"/s/.profile", L"/s/x.tar.gz"};
    struct Case {
        std::wstring asked;
        std::wstring used;
    };
    // The number goes before the last dot, so x.tar.gz becomes x.tar_1.gz, but a dot that starts
    // the name is no extension: .profile becomes .profile_1. For a.txt the taken a_1.txt is passed
    // over and 2 is used.
    const Case cases[] = {
        {L"/s/a.txt", L"/s/a_2.txt"},       {L"/s/README", L"/s/README_1"},
        {L"/s/.profile", L"/s/.profile_1"}, {L"/s/x.tar.gz", L"/s/x.tar_1.gz"},
        {L"/s/free.txt", L"/s/free.txt"},   {L"/s/A.TXT", L"/s/A.TXT"},  // case counts
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FreeUploadPath(c.asked, listed), c.used);
    }
}

}  // namespace
