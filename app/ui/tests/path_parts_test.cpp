/*
 * Checks, from a table of paths, how FileInfo splits a path into drive, folder, name and extension
 * while handing the full path back unchanged.
 */
#include "app/ui/path_parts.h"

#include <gtest/gtest.h>

namespace {

// Folders come back with backslashes, and only the last dot of the last part counts: "a.b.c" gives
// "a.b" and "c". A bare name has the folder "\", an empty path none.
TEST(FileInfo, SplitsAPathIntoItsParts) {
    const struct {
        const wchar_t* path;
        const wchar_t* drive;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* extension;
    } cases[] = {
        {L"C:/data/file.jpeg", L"C:", L"\\data\\", L"file", L"jpeg"},
        {L"name", L"", L"\\", L"name", L""},
        {L"a.b.c", L"", L"\\", L"a.b", L"c"},
        {L"/home/用户/彩信 1.mms", L"", L"\\home\\用户\\", L"彩信 1", L"mms"},
        {L"D:\\x.y\\noext", L"D:", L"\\x.y\\", L"noext", L""},
        {L"", L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        const FileInfo info(c.path);
        EXPECT_EQ(info.GetFullPath(), c.path);
        EXPECT_EQ(info.GetDrive(), c.drive) << c.path;
        EXPECT_EQ(info.GetFolder(), c.folder) << c.path;
        EXPECT_EQ(info.GetName(), c.name) << c.path;
        EXPECT_EQ(info.GetExtension(), c.extension) << c.path;
    }
}

}  // namespace
