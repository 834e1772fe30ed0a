/*
 * Saves call records to a CSV file, compares its bytes and loads them again, then tries files with
 * wrong headers and incomplete lines. Each test works in the temporary folders of its fixture.
 * Records are counted without the header row, so record 0 is the first line after the header.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/contacts/csv/call_record_csv.h"
#include "common/call_record.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

class CallRecordCsvTest : public vexa::test::TempFoldersTest {
  protected:
    // The folder helper works with UTF-8 paths, while the table takes wide ones.
    std::wstring PathOf(const std::string& name) const {
        return vexa::text::Utf8ToWide(folders_.root() + "/" + name);
    }
};

// The weekday and milliseconds stay zero from the initialiser.
SYSTEMTIME Time(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

TEST_F(CallRecordCsvTest, WritesTheFileAndReadsItBack) {
    vexa::CallRecord call;
    call.SetNumber(L"13800138000");
    call.SetDate(Time(2013, 5, 6, 7, 8, 9));
    call.SetDuration(65);
    call.SetType(vexa::CallRecord::call_outgoing);
    call.SetNumberFrom(L"广东 深圳, 移动");
    // Duration and number origin are left unset to show how they are written: as 0 and as an empty
    // last cell.
    vexa::CallRecord missed;
    missed.SetNumber(L"10086");
    missed.SetDate(Time(2024, 12, 31, 23, 59, 58));
    missed.SetType(vexa::CallRecord::call_missed);

    CallRecordCsv table;
    table.AddRecord(call);
    table.AddRecord(missed);
    ASSERT_TRUE(table.SaveToFile(PathOf("CallRecord.csv")));
    // The date is written as fourteen digits, year first, and the type as its number, here 2 and
    // 3. The origin text holds a comma, so it has to appear in quotes; its bytes are in the ANSI
    // code page, not UTF-8.
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(folders_.root() + "/CallRecord.csv"),
              "Touch Number,Touch Date,Touch Duration,Touch Type,Number State\r\n"
              "13800138000,20130506070809,65,2,\"" +
                  vexa::text::WideToAnsi(L"广东 深圳, 移动") +
                  "\"\r\n"
                  "10086,20241231235958,0,3,\r\n");

    CallRecordCsv read;
    read.LoadFromFile(PathOf("CallRecord.csv"));
    ASSERT_EQ(read.RecordCount(), 2u);
    vexa::CallRecord back;
    read.FillRecord(0, back);
    SYSTEMTIME date{};
    back.GetDate(&date);
    EXPECT_EQ(std::wstring(back.GetNumber()), L"13800138000");
    // Folds the date into one number: 2013 * 10000 + 5 * 100 + 6 is 20130506. The time below works
    // the same way, and 07:08:09 gives 70809 without the leading zero.
    EXPECT_EQ(date.wYear * 10000 + date.wMonth * 100 + date.wDay, 20130506);
    EXPECT_EQ(date.wHour * 10000 + date.wMinute * 100 + date.wSecond, 70809);
    EXPECT_EQ(back.GetDuration(), 65u);
    EXPECT_EQ(back.GetType(), vexa::CallRecord::call_outgoing);
    EXPECT_EQ(std::wstring(back.GetNumberFrom()), L"广东 深圳, 移动");
}

TEST_F(CallRecordCsvTest, AnEmptyTableMakesNoFile) {
    CallRecordCsv table;
    // Having nothing to save counts as success, yet no file may appear.
    EXPECT_TRUE(table.SaveToFile(PathOf("CallRecord.csv")));
    EXPECT_FALSE(std::filesystem::exists(folders_.root() + "/CallRecord.csv"));
}

TEST_F(CallRecordCsvTest, OnlyTheExactHeaderIsRead) {
    // The first case has three lines after the header, but the blank one makes no record, which
    // leaves 2. The next two differ from the header only by a lower-case letter and by a trailing
    // blank, and both yield no records.
    const struct {
        std::string content;
        std::size_t records;
    } cases[] = {
        {"Touch Number,Touch Date,Touch Duration,Touch Type,Number State\r\n1,2\r\n\r\n3\r\n", 2},
        {"Touch number,Touch Date,Touch Duration,Touch Type,Number State\r\n1,2\r\n", 0},
        {"Touch Number,Touch Date,Touch Duration,Touch Type,Number State \r\n1,2\r\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        CallRecordCsv table;
        table.LoadFromFile(vexa::text::Utf8ToWide(folders_.WriteFile("c.csv", c.content)));
        EXPECT_EQ(table.RecordCount(), c.records) << c.content;
    }
    // A file that does not exist leaves the table with its header row alone: no records, but one
    // row.
    CallRecordCsv table;
    table.LoadFromFile(PathOf("missing.csv"));
    EXPECT_EQ(table.RecordCount(), 0u);
    EXPECT_EQ(table.RowCount(), 1u);
}

TEST_F(CallRecordCsvTest, ShortAndBrokenLinesFillWhatTheyHold) {
    CallRecordCsv table;
    table.LoadFromFile(vexa::text::Utf8ToWide(
        folders_.WriteFile("c.csv",
                           "Touch Number,Touch Date,Touch Duration,Touch Type,Number State\r\n"
                           "10086,20130506070809\r\n"
                           "1,2013,abc,x,y,extra\r\n")));
    ASSERT_EQ(table.RecordCount(), 2u);
    vexa::CallRecord record;
    // Filled with old values first, so that the checks show FillRecord overwriting fields whose
    // cells are absent instead of keeping them.
    record.SetDuration(9);
    record.SetType(vexa::CallRecord::call_missed);
    record.SetNumberFrom(L"old");
    table.FillRecord(0, record);
    EXPECT_EQ(record.GetDuration(), 0u);
    EXPECT_EQ(record.GetType(), vexa::CallRecord::call_unknown);
    EXPECT_EQ(std::wstring(record.GetNumberFrom()), L"");

    // Set again because the first fill has reset it. The second line holds "abc" as duration and
    // "x" as type, which become 0 and call_unknown; its sixth cell, "extra", belongs to no field.
    record.SetDuration(9);
    table.FillRecord(1, record);
    EXPECT_EQ(record.GetDuration(), 0u);
    EXPECT_EQ(record.GetType(), vexa::CallRecord::call_unknown);
    EXPECT_EQ(std::wstring(record.GetNumberFrom()), L"y");
}

}  // namespace
