/*
 * Checks how CSV files of other programs become contacts, working upwards from single headers and
 * cells to whole files. The row tests hand text lines straight to ContactCsvTable, header first
 * and then data, and ask for one item per row; the file tests let ReadFile do detection, decoding
 * and parsing together. Both compare results as Summary text, so one string states a whole
 * contact. The last tests cover oversized records, junk bytes, refused values and peak memory,
 * using files written to a temporary folder.
 */
#include <gtest/gtest.h>

#include "app/contacts/csv/contact_csv_table.h"
#include "app/contacts/csv/foreign_csv_aliases.h"
#include "app/contacts/csv/foreign_csv_values.h"
#include "app/contacts/csv/tests/contact_summary.h"
#include "outside/rowan/rowan.h"
#include "platform/base/text_convert.h"
#include "testsupport/child_peak_memory.h"
#include "testsupport/temp_folders.h"

namespace {

// An unmatched header has kind foreign_none and type -1. A custom suffix gives type 0 and the text
// before it becomes the label. The suffixes differ when that text is missing: a bare
// "(number_custom)" is still a phone with an empty label, while a bare "(email_custom)" matches
// nothing.
TEST(ForeignCsvHeader, MatchesInTableOrder) {
    const struct {
        std::wstring header;
        ForeignCsvFieldKind kind;
        int type;
        std::wstring label;
    } cases[] = {
        {L"姓名", foreign_name, 1, L""},
        {L"名称", foreign_name, 1, L""},  // the name table comes before the position
        {L"Job title", foreign_name, 11, L""},
        {L"", foreign_email, 1, L""},  // the empty alias of the home e-mail list
        {L"Mobile Phone", foreign_phone, 2, L""},
        {L"Home Phone 2", foreign_phone, 1, L""},
        {L"home", foreign_none, -1, L""},
        {L"私人(number_custom)", foreign_phone, 0, L"私人"},
        {L"(number_custom)", foreign_phone, 0, L""},
        {L"(email_custom)", foreign_none, -1, L""},
        {L"x(email_custom)", foreign_email, 0, L"x"},
        {L"Blog", foreign_web, 2, L""},
        {L"y(web_custom)", foreign_web, 0, L"y"},
        {L"Netmetting", foreign_im, 8, L""},
        {L"Date of birth", foreign_birthday, 0, L""},
        {L"附注", foreign_note, 0, L""},
        {L"ContactGroup", foreign_groups, 0, L""},
        {L"Home Address PO Box", foreign_whole_address, 1, L""},
        {L"店(addr_custom)", foreign_whole_address, 0, L"店"},
        {L"邮编", foreign_postal_code, 1, L""},
        {L"公司详情", foreign_address_extension, 2, L""},
        {L"General city", foreign_city, 3, L""},
        {L" 姓名", foreign_none, -1, L""},  // not trimmed
    };
    for (const auto& c : cases) {
        // The whole result is checked, since a wrong type or label would file a value under
        // another entry of the same kind.
        const ForeignCsvField field = MatchForeignCsvHeader(c.header);
        EXPECT_EQ(field.kind, c.kind) << testing::PrintToString(c.header);
        EXPECT_EQ(field.type, c.type) << testing::PrintToString(c.header);
        EXPECT_EQ(field.label, c.label) << testing::PrintToString(c.header);
    }
}

TEST(ForeignCsvValues, AddressCellsAndDates) {
    // Joins the parts as street|city|region|postal code|country, so an empty part shows as two
    // bars side by side.
    auto parts = [](const std::wstring& text) {
        const PostalAddressParts p = SplitAddressCell(text);
        return p.street + L"|" + p.city + L"|" + p.region + L"|" + p.postalCode + L"|" + p.country;
    };
    // The number of tab-separated pieces decides their meaning, and the last one is the country in
    // each case here. One piece is a country alone, two are street and country, three add the
    // city. With six, the first four keep their places, the sixth is the country and the fifth is
    // dropped.
    EXPECT_EQ(parts(L"China"), L"||||China");
    EXPECT_EQ(parts(L"S\tC"), L"S||||C");
    EXPECT_EQ(parts(L"S\tC\tN"), L"S|C|||N");
    EXPECT_EQ(parts(L"S\tC\tR\tP\tN"), L"S|C|R|P|N");
    EXPECT_EQ(parts(L"S\tC\tR\tP\tdropped\tN"), L"S|C|R|P|N");

    // Accepted dates come out as year-month-day with zero padding; an empty result means refusal.
    // Month-first order makes 5/6/1990 the sixth of May, and 31/12/1985 is refused because it
    // would need a month 31. 2.29.2000 passes as 2000 is a leap year, and 19901306 fails on month
    // 13.
    const std::pair<const wchar_t*, const wchar_t*> dates[] = {
        {L"1990-5-6", L"1990-05-06"},
        {L"1990/05/06", L"1990-05-06"},
        {L"1990.5.6", L"1990-05-06"},
        {L"19900506", L"1990-05-06"},
        {L" 1990-5-6 ", L"1990-05-06"},
        // Month first when the year ends the date, as other programs write it.
        {L"5/6/1990", L"1990-05-06"},
        {L"12/31/1985", L"1985-12-31"},
        {L"2.29.2000", L"2000-02-29"},
        // No date, or an impossible one: refused.
        {L"31/12/1985", L""},
        {L"1990-13-01", L""},
        {L"1990-5", L""},
        {L"-1990/5/6", L""},
        {L"5/6/90", L""},
        {L"1990-05-06T00:00", L""},
        {L"99999999999-1-1", L""},
        {L"0000-01-01", L""},
        {L"19901306", L""},
        {L"0/0/00", L""},
        {L"x", L""},
        {L"", L""},
    };
    for (const auto& [cell, birthday] : dates) {
        EXPECT_EQ(BirthdayOfDateCell(cell), std::wstring(birthday))
            << testing::PrintToString(std::wstring(cell));
    }
}

// Read bypasses files and encodings to test the mapping of columns alone; ReadFile runs the
// complete import of a fixture.
class ForeignCsvTest : public vexa::test::TempFoldersTest {
  protected:
    // Summaries of the contacts a foreign file of these lines gives; "-" for a row with none.
    std::vector<std::string> Read(const std::wstring& header,
                                  const std::vector<std::wstring>& rows) {
        ContactCsvTable table(nullptr);
        // The header has to be parsed before the rows, as it gives their columns a meaning.
        table.ParseHeaderLine(header);
        for (const std::wstring& row : rows) {
            table.AppendDataLine(row);
        }
        std::vector<std::string> summaries;
        // Row 0 is the header, so the data starts at row 1.
        for (std::size_t row = 1; row < table.RowCount(); ++row) {
            const auto item = table.ReadForeignRow(row);
            // No item gives "-", whereas an item that holds no field gives an empty string; the
            // cases below rely on the difference.
            summaries.push_back(item ? Summary(*item) : "-");
        }
        return summaries;
    }

    std::vector<std::string> ReadFile(const std::string& fixture) {
        ContactCsvTable table(nullptr);
        const auto content = table.ReadFile(vexa::text::Utf8ToWide(FixturePath(fixture)));
        EXPECT_TRUE(content);
        // A fixture taken for the own format would leave the foreign path untested.
        EXPECT_FALSE(table.IsOwnFormat());
        std::vector<std::string> summaries;
        for (const auto& item : content->items) {
            summaries.push_back(Summary(*item));
        }
        return summaries;
    }
};

// A filled cell under a recognised column makes a contact even if its value is then dropped:
// "0/0/00" as a birthday gives "". A row whose filled cells all lie under unrecognised headers
// gives "-".
TEST_F(ForeignCsvTest, RowsBecomeContactsThroughTheirHeaders) {
    using Rows = std::vector<std::wstring>;
    using Out = std::vector<std::string>;
    // When two columns mean the given name, the first wins: "张三,三" gives 张三. An address extension
    // is joined to the street with a comma, "Road 1" and "Room 5" becoming "Road 1,Room 5", or
    // stands alone when the street is empty. Group cells are split at tabs, trimmed and stripped
    // of empty names, and several group columns add up, so " a \tb\t" and "c" give a,b,c.
    const struct {
        std::wstring header;
        Rows rows;
        // One entry per data row, in the order of the rows.
        Out contacts;
    } cases[] = {
        {L"姓名,名", {L"张三,三"}, {"given=张三"}},
        {L"名称,Title", {L"Li,Boss"}, {"given=Li; org=/Boss/"}},
        {L"Name,", {L"Li,li@x.cn"}, {"given=Li; email:1::li@x.cn"}},
        {L"Mobile Phone,Home Phone 2,Fax,ISDN,home",
         {L"1,2,3,4,5"},
         {"phone:2::1; phone:1::2; phone:4::3; phone:11::4"}},
        {L"私人(number_custom)", {L"12-34 5"}, {"phone:0:私人:12345"}},
        {L"(number_custom),(email_custom)", {L"5,", L",x@y"}, {"", "-"}},
        {L"街道,城市,Home extension",
         {L"Road 1,Shenzhen,Room 5", L",,Room 5"},
         {"addr:1::Road 1,Room 5|Shenzhen|||", "addr:1::Room 5||||"}},
        {L"家庭(addr),店(addr_custom),(addr_custom)",
         {L"China,,", L",\"S\tC\tN\",", L",,x"},
         {"addr:1::||||China", "addr:0:店:S|C|||N", "-"}},
        {L"生日",
         {L"1990-5-6", L"1990/05/06", L"1990.5.6", L"19900506", L"5/6/1990", L"0/0/00"},
         {"bday=1990-05-06", "bday=1990-05-06", "bday=1990-05-06", "bday=1990-05-06",
          "bday=1990-05-06", ""}},
        {L"Netmetting,QQ", {L"net,10001"}, {"im:8:net; im:4:10001"}},
        {L"Foo,Bar,备注", {L"1,2,", L",,only a note"}, {"-", "note=only a note"}},
        {L"Groups,群组", {L"\" a \tb\t\",c"}, {"groups=a,b,c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.header, c.rows), c.contacts) << testing::PrintToString(c.header);
    }
}

// The first note keeps a line break inside its text, so a record may span several lines of the
// file. The phones appear as types 4, 3, 2, which shows that they are not sorted by type.
TEST_F(ForeignCsvTest, AMailProgramsExport) {
    EXPECT_EQ(ReadFile("outlook_export.csv"),
              (std::vector<std::string>{
                  "family=李; given=四; org=示例公司/经理/市场部; phone:4::07552345678; "
                  "phone:3::07551234567; phone:2::13800138000; email:1::li.si@example.com; "
                  "web:1::http://example.com; addr:2::高新南一道 8 号|深圳|广东|518057|中国; "
                  "bday=1985-03-07; note=常用联系人\r\n第二行",
                  "family=Wang; given=Wu; nick=先生; phone:1::01088886666; "
                  "email:1::wang@example.cn; email:3::wu@example.org; addr:1::Road 1|Beijing|||"}));
}

// The leading + of an international number survives the reduction, and quotation marks inside a
// note stay part of its text.
TEST_F(ForeignCsvTest, APhonesExport) {
    EXPECT_EQ(ReadFile("phone_export.csv"),
              (std::vector<std::string>{
                  "given=赵六; phone:2::13911112222; phone:1::01012345678; "
                  "email:1::zhao@example.com; im:4:10001; bday=1990-05-06; groups=家人",
                  "given=钱七; org=某某科技/工程师/; phone:2::+8613900001111; "
                  "phone:3::02155556666; note=喜欢\"咖啡\"; groups=同事"}));
}

TEST_F(ForeignCsvTest, UntrustedFilesNeitherCrashNorSwell) {
    // Writes the bytes to a file and imports it, so that decoding and record splitting are
    // exercised too.
    auto load = [this](const std::string& bytes) {
        ContactCsvTable table(nullptr);
        const auto content =
            table.ReadFile(vexa::text::Utf8ToWide(folders_.WriteFile("u.csv", bytes)));
        EXPECT_TRUE(content);
        std::vector<std::string> summaries;
        for (const auto& item : content->items) {
            summaries.push_back(Summary(*item));
        }
        return summaries;
    };
    // Thousands of cells: the first given-name column wins, the rest are read and dropped.
    std::string wide = "名";
    std::string row = "v";
    // Gives 20,001 columns, all meaning the given name; only the first holds "v".
    for (int k = 0; k < 20000; ++k) {
        wide += ",名";
        row += ",w";
    }
    // Only the header needs converting to GB18030; the rows are ASCII, whose bytes are the same
    // there.
    const std::string wideFile = vexa::text::WideToGb18030(vexa::text::Utf8ToWide(wide)) + "\r\n" +
                                 row + "\r\n" + row + "\r\n";
    EXPECT_EQ(load(wideFile), (std::vector<std::string>{"given=v", "given=v"}));
    // A record beyond what a contact fills is refused and counted; the rows after it are read.
    ContactCsvTable cut(nullptr);
    // The x's alone already reach kMaxContactRecordBytes, and a record of that size is expected to
    // be refused.
    const auto refused = cut.ReadFile(vexa::text::Utf8ToWide(folders_.WriteFile(
        "cut.csv", "Name\r\n" + std::string(kMaxContactRecordBytes, 'x') + "\r\nrow\r\n")));
    ASSERT_TRUE(refused);
    ASSERT_EQ(refused->items.size(), 1u);
    EXPECT_EQ(Summary(*refused->items[0]), "given=row");
    EXPECT_EQ(refused->refusedRecords, 1);
    // Binary junk.
    std::string junk;
    // The multiplier is odd, so the low byte runs through all 256 values, including zero, quotes
    // and line ends, before repeating. The junk is the same on each run, which keeps a failure
    // repeatable.
    for (int k = 0; k < 100000; ++k) {
        junk += static_cast<char>((k * 7919) & 0xFF);
    }
    // The summaries do not matter here; the import just has to finish and return content.
    load(junk);
}

// Brackets, blanks, dots and dashes are removed from numbers, but letters make a number refused. A
// refused value keeps its original text beside the contact, which is still imported with its other
// fields. Bob's empty Business Phone is not reported as refused.
TEST_F(ForeignCsvTest, NumbersAndDatesAsProgramsWriteThemAreKeptOrNamedAsRefused) {
    ContactCsvTable table(nullptr);
    const auto content = table.ReadFile(vexa::text::Utf8ToWide(
        folders_.WriteFile("numbers.csv",
                           "Name,Mobile Phone,Home Phone,Business Phone,Birthday\r\n"
                           "Ann,(010) 1234 5678,555.010.0100,+1 (555) 010-0199,12/31/1985\r\n"
                           "Bob,1-800-FLOWERS,138 0013 8000,,31/12/1985\r\n")));
    ASSERT_TRUE(content);
    ASSERT_EQ(content->items.size(), 2u);
    EXPECT_EQ(Summary(*content->items[0]),
              "given=Ann; phone:2::01012345678; phone:1::5550100100; phone:3::+15550100199; "
              "bday=1985-12-31");
    EXPECT_TRUE(content->items[0]->refused.empty());
    EXPECT_EQ(Summary(*content->items[1]), "given=Bob; phone:1::13800138000");
    const auto& refused = content->items[1]->refused;
    // The size is asserted first because the entries are then indexed; they follow the order of
    // the columns.
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].field, ImportField::number);
    EXPECT_EQ(refused[0].value, L"1-800-FLOWERS");
    EXPECT_EQ(refused[1].field, ImportField::birthday);
    EXPECT_EQ(refused[1].value, L"31/12/1985");
}

TEST_F(ForeignCsvTest, AMillionShortLinesStayWithinBoundedMemory) {
    // A header and a million one-character lines: 3 MB that once took about 1 GB.
    const std::string path = folders_.root() + "/million.csv";
    {
        // The block releases this text before the measurements start. The reserve of 3,145,728
        // bytes covers the 3,000,008 written, so the string does not grow on the way.
        std::string bytes = "姓名\r\n";
        bytes.reserve(3u << 20);
        for (int i = 0; i < 1000000; ++i) {
            bytes += "a\r\n";
        }
        folders_.WriteFile("million.csv", bytes);
    }
    // The peak of a child that does nothing is subtracted later, leaving the cost of the import
    // itself.
    const long empty = vexa::test::EmptyChildPeakKib();
    const vexa::test::ChildRun run = vexa::test::RunInChild([&] {
        ContactCsvTable table(nullptr);
        const auto content = table.ReadFile(vexa::text::Utf8ToWide(path));
        // Contacts kept and contacts refused must add up to the million lines: 50,000 kept leave
        // 950,000 counted as refused. The outcome leaves the child as its status.
        return content && content->items.size() == kMaxImportContacts &&
                       content->refusedContacts == 1000000 - static_cast<int>(kMaxImportContacts)
                   ? 0
                   : 1;
    });
    EXPECT_EQ(run.status, 0);
    // About 50 MB for the 50,000 contacts kept (972 MB before the limits).
    EXPECT_LT(run.peakKib - empty, 128 * 1024 + vexa::test::kSanitizerAllowanceKib)
        << "peak " << run.peakKib << " KiB, empty child " << empty << " KiB";
}

}  // namespace
