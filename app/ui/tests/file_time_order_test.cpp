/*
 * Checks two helpers against real files whose write times are set by hand: one turns a file's last
 * write into a twelve-digit minute stamp, the other is a sort predicate that puts newer files
 * first. The fixture writes each file into the test's temporary folder and stamps it in UTC, so
 * the expected strings do not depend on the machine's time zone.
 */
#include "app/ui/file_time_order.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::text::Utf8ToWide;

class FileTimeOrder : public vexa::test::TempFoldersTest {
  protected:
    // A file whose last write lies at the given UTC time.
    std::wstring FileWrittenAt(const std::string& name, int year, int month, int day, int hour,
                               int minute, int second) {
        const std::string path = folders_.WriteFile(name, "backup");
        std::tm fields{};
        // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
        fields.tm_year = year - 1900;
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        // timegm reads the fields as UTC, where mktime would apply the local zone. The first entry
        // is the access time and the second the modification time.
        const timespec times[2] = {{::timegm(&fields), 0}, {::timegm(&fields), 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        return Utf8ToWide(path);
    }
};

TEST_F(FileTimeOrder, FormatsTheMinuteOfTheLastWriteInUtc) {
    EXPECT_EQ(FormatFileWriteTime(FileWrittenAt("备份.bak", 2024, 3, 7, 9, 5, 59)),
              L"202403070905");
    EXPECT_EQ(FormatFileWriteTime(Utf8ToWide(folders_.root() + "/missing")), L"");
}

TEST_F(FileTimeOrder, SortsTheNewestFirstAndFilesWithoutATimeLast) {
    const std::wstring older = FileWrittenAt("a", 2023, 12, 31, 23, 59, 0);
    const std::wstring newer = FileWrittenAt("b", 2024, 1, 1, 0, 0, 0);
    const std::wstring sameMinute = FileWrittenAt("c", 2024, 1, 1, 0, 0, 30);
    const std::wstring missing = Utf8ToWide(folders_.root() + "/gone");

    EXPECT_TRUE(IsNewerFile(newer, older));
    EXPECT_FALSE(IsNewerFile(older, newer));
    // Both files fall in the minute 202401010000, so neither is newer. std::sort relies on such
    // ties comparing false in both directions.
    EXPECT_FALSE(IsNewerFile(newer, sameMinute));
    EXPECT_FALSE(IsNewerFile(sameMinute, newer));

    std::vector<std::wstring> files = {missing, older, newer};
    std::sort(files.begin(), files.end(), IsNewerFile);
    EXPECT_EQ(files, (std::vector<std::wstring>{newer, older, missing}));
}

}  // namespace
