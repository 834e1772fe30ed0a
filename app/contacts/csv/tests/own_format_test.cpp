/*
 * Checks the program's own CSV format in both directions. The main test builds contacts, appends
 * them to a table, inspects single cells, saves the table and reads the file into a new one,
 * comparing Summary text. Others write lines by hand to reach cells that the writer would not
 * produce, or try near misses of the header. The last ones require an existing file to be
 * reproduced byte for byte and a failed save to leave the old file alone.
 */
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "korlib/text/contact_char_rules.h"

#include <filesystem>
#include <functional>
#include <map>

#include "app/contacts/csv/contact_csv_format.h"
#include "app/contacts/csv/contact_csv_table.h"
#include "app/contacts/csv/tests/contact_summary.h"
#include "common/contact_group.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using contact_csv::kChineseHeader;
using contact_csv::kEnglishHeader;

class OwnFormatTest : public vexa::test::TempFoldersTest {
  protected:
    // Only builds the path in the temporary folder; nothing is created, which lets a test name a
    // missing file.
    std::wstring PathOf(const std::string& name) const {
        return vexa::text::Utf8ToWide(folders_.root() + "/" + name);
    }

    // Reads the file into a new table; the table must recognise the own format or not.
    std::vector<std::unique_ptr<ContactImportItem>> ReadFile(const std::wstring& path,
                                                             bool ownFormat = true) {
        // A new table for each read means that nothing can come back from the table that wrote the
        // file.
        ContactCsvTable table(nullptr);
        auto content = table.ReadFile(path);
        EXPECT_TRUE(content);
        // Asked after ReadFile, as it is the reading that settles the format.
        EXPECT_EQ(table.IsOwnFormat(), ownFormat);
        // The caller receives the items themselves and keeps them after the table is gone. A
        // failed read gives an empty list, so the test goes on to report its own mismatch.
        return content ? std::move(content->items)
                       : std::vector<std::unique_ptr<ContactImportItem>>();
    }

    std::wstring WriteLines(const std::string& name, const std::vector<std::wstring>& lines) {
        std::wstring text;
        for (const std::wstring& line : lines) {
            // Each line gets its line end here, the last one included, so callers pass lines
            // without one.
            text += line + L"\r\n";
        }
        return vexa::text::Utf8ToWide(folders_.WriteFile(name, vexa::text::WideToAnsi(text)));
    }
};

// A data row of the own format with the given cells.
std::wstring OwnRow(const std::map<std::size_t, std::wstring>& cells) {
    // Cells that are not named stay empty, and the row always has its full width. The column
    // numbers must be below kColumnCount, since the assignment below does not check them.
    std::vector<std::wstring> row(contact_csv::kColumnCount);
    for (const auto& [column, text] : cells) {
        row[column] = text;
    }
    return CsvTable::FormatLine(row, row.size());
}

// One contact, what it must look like in the table, and what remains of it after saving and
// reading. Only the listed cells are compared.
struct WriteCase {
    const char* name;
    // Receives an empty contact and fills it.
    std::function<void(vexa::Contact&)> build;
    // The number of table rows the contact must take, without the header.
    std::size_t rows;
    std::map<std::pair<std::size_t, std::size_t>, std::wstring> cells;  // (row, column) -> text
    // Differs from the contact built wherever the format loses or changes something on reading.
    std::string readBack;
};

// A value without room in the first row goes to a further row, which repeats the name. Column 66
// links them: 1 means that the contact continues in the next row, 0 that it ends here. Typed
// values are followed by a cell with the type number in square brackets and then the custom label,
// if there is one.
TEST_F(OwnFormatTest, ContactsGoToRowsAndComeBack) {
    const WriteCase cases[] = {
        {"seven phones take two rows",
         [](vexa::Contact& c) {
             c.SetName(vexa::name_family, L"张");
             c.SetName(vexa::name_given, L"三");
             // Row 1 takes the first number of types 2, 1, 3, 4 and 7. The second number of type 2
             // and the one of type 9 are left over and fill the first two places of row 2. After
             // reading, the second mobile number therefore comes after type 7 instead of second.
             for (const auto& [type, number] :
                  std::vector<std::pair<int, const wchar_t*>>{{2, L"138-0000-0001"},
                                                              {2, L"13800000002"},
                                                              {1, L"1001"},
                                                              {3, L"3003"},
                                                              {4, L"4004"},
                                                              {7, L"7007"},
                                                              {9, L"9009"}}) {
                 // The number is reduced before it is added, so the dashes of 138-0000-0001 are
                 // gone before the table sees it.
                 c.AddPhone(static_cast<vexa::PhoneType>(type), nullptr,
                            ReducePhoneNumber(number).c_str(), nullptr);
             }
         },
         2,
         {{{1, 0}, L"张三"},
          {{1, 1}, L"张"},
          {{1, 2}, L"三"},
          {{2, 0}, L"张三"},
          {{2, 1}, L"张"},
          {{2, 2}, L"三"},
          {{1, 10}, L"13800000001"},
          {{1, 11}, L"[2]"},
          {{1, 12}, L"1001"},
          {{1, 13}, L"[1]"},
          {{1, 14}, L"3003"},
          {{1, 16}, L"4004"},
          {{1, 18}, L"7007"},
          {{1, 19}, L"[7]"},
          {{2, 10}, L"13800000002"},
          {{2, 11}, L"[2]"},
          {{2, 12}, L"9009"},
          {{2, 13}, L"[9]"},
          {{2, 14}, L""},
          {{1, 66}, L"1"},
          {{2, 66}, L"0"}},
         "family=张; given=三; phone:2::13800000001; phone:1::1001; phone:3::3003; "
         "phone:4::4004; phone:7::7007; phone:2::13800000002; phone:9::9009"},
        {"four notes, each row with the favourite flag",
         [](vexa::Contact& c) {
             c.SetName(vexa::name_given, L"N");
             // A row holds one note, so four notes take four rows. The comma, line break and
             // quotes check that such text survives the quoting in the file.
             for (const wchar_t* note : {L"n1", L"n2, with comma", L"n3\r\nline", L"n4 \"q\""}) {
                 c.AddRemark(note);
             }
             // The flag is expected in column 65 of all four rows, not just the first.
             c.SetFavorite(true);
         },
         4,
         {{{1, 63}, L"n1"},
          {{4, 63}, L"n4 \"q\""},
          {{1, 65}, L"1"},
          {{2, 65}, L"1"},
          {{3, 65}, L"1"},
          {{4, 65}, L"1"},
          {{3, 66}, L"1"},
          {{4, 66}, L"0"},
          {{4, 2}, L"N"}},
         "given=N; note=n1; note=n2, with comma; note=n3\r\nline; note=n4 \"q\"; fav"},
        {"a custom label follows its tag; a pager is written but not read",
         [](vexa::Contact& c) {
             c.SetName(vexa::name_given, L"L");
             // Type 0 with its label becomes "[0]Lab" in a single cell.
             c.AddPhone(vexa::phone_custom, L"Lab", L"123", nullptr);
             // Written as "[6]" like other types, but the reader drops the number, so it is absent
             // from the text read back.
             c.AddPhone(static_cast<vexa::PhoneType>(6), nullptr, L"555", nullptr);
         },
         1,
         {{{1, 10}, L"123"}, {{1, 11}, L"[0]Lab"}, {{1, 12}, L"555"}, {{1, 13}, L"[6]"}},
         "given=L; phone:0:Lab:123"},
        {"an IM protocol 8 is written but not read",
         [](vexa::Contact& c) {
             c.SetName(vexa::name_given, L"I");
             // The protocol cell holds a bare number, here 8, without the brackets used for
             // phones. Reading keeps the account with protocol 4 and drops this one.
             c.AddIM(vexa::im_netmeeting, L"net", nullptr);
             c.AddIM(vexa::im_qq, L"10001", nullptr);
         },
         1,
         {{{1, 53}, L"net"}, {{1, 54}, L"8"}, {{1, 55}, L"10001"}, {{1, 56}, L"4"}},
         "given=I; im:4:10001"},
        {"a second home address keeps the first one that has only a city",
         [](vexa::Contact& c) {
             c.SetName(vexa::name_given, L"A");
             // An address block is seven columns wide, starting at 32, 39 and 46, with the street
             // first, the city next and the type last. This address has no street, so column 32 is
             // empty, yet the block counts as taken and the second address must go to column 39.
             c.AddAddress(vexa::address_home, nullptr, L"", L"Shenzhen", L"", L"", L"", nullptr);
             c.AddAddress(vexa::address_home, nullptr, L"Road 2", L"Guangzhou", L"GD", L"510000",
                          L"CN", nullptr);
             c.AddAddress(vexa::address_custom, L"Shop", L"Road 3", L"", L"", L"", L"", nullptr);
         },
         1,
         {{{1, 33}, L"Shenzhen"},
          {{1, 38}, L"[1]"},
          {{1, 39}, L"Road 2"},
          {{1, 45}, L"[1]"},
          {{1, 46}, L"Road 3"},
          {{1, 52}, L"[0]Shop"}},
         "given=A; addr:1::|Shenzhen|||; addr:1::Road 2|Guangzhou|GD|510000|CN; "
         "addr:0:Shop:Road 3||||"},
        {"web and address types without a column of their own read as other",
         [](vexa::Contact& c) {
             c.SetName(vexa::name_given, L"T");
             // The tag keeps the number 9 in the file, but reading turns it into type 7.
             c.AddWeb(static_cast<vexa::WebType>(9), nullptr, L"http://nine", nullptr);
             // This type gets an empty tag cell at column 29, and an address without a tag is
             // dropped on reading, so only the first web address returns.
             c.AddWeb(static_cast<vexa::WebType>(21), nullptr, L"http://untagged", nullptr);
             // Stored as "[5]" and read back as type 3.
             c.AddAddress(static_cast<vexa::AddressType>(5), nullptr, L"Five", L"", L"", L"", L"",
                          nullptr);
         },
         1,
         {{{1, 27}, L"[9]"},
          {{1, 28}, L"http://untagged"},
          {{1, 29}, L""},
          {{1, 32}, L"Five"},
          {{1, 38}, L"[5]"}},
         "given=T; web:7::http://nine; addr:3::Five||||"},
        {"every single field, and text beyond GBK",
         [](vexa::Contact& c) {
             c.SetName(vexa::name_family, L"\uD55C");  // Hangul, which GBK lacks
             // A character outside the basic plane; it and the Hangul syllable must return
             // unchanged, shown in the expected text as their UTF-8 bytes.
             c.SetName(vexa::name_given, L"\U0001F600");
             c.SetName(vexa::name_middle, L"M");
             c.SetName(vexa::name_prefix, L"Dr");
             c.SetName(vexa::name_suffix, L"Jr");
             c.SetNickname(L"nick");
             // The arguments are company, title, department, but the columns run company 7,
             // department 8, title 9, so a mix-up would show.
             c.SetOrganize(L"Co, Ltd", L"Boss", L"R&D");
             c.SetBirthday(L"1990-05-06");
             c.AddEmail(vexa::email_work, nullptr, L"w@x.cn", nullptr);
             c.AddEmail(vexa::email_custom, L"私人", L"p@x.cn", nullptr);
             c.AddWeb(vexa::web_blog, nullptr, L"http://b", nullptr);
         },
         1,
         {{{1, 6}, L"nick"},
          {{1, 7}, L"Co, Ltd"},
          {{1, 8}, L"R&D"},
          {{1, 9}, L"Boss"},
          {{1, 59}, L"1990-05-06"},
          {{1, 21}, L"[2]"},
          {{1, 23}, L"[0]私人"},
          {{1, 27}, L"[2]"}},
         "family=\xED\x95\x9C; given=\xF0\x9F\x98\x80; middle=M; prefix=Dr; suffix=Jr; "
         "nick=nick; org=Co, Ltd/Boss/R&D; email:2::w@x.cn; email:0:私人:p@x.cn; "
         "web:2::http://b; bday=1990-05-06"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        vexa::Contact contact;
        c.build(contact);
        ContactCsvTable table(nullptr);
        // Takes row 0, which is why the contact starts at row 1.
        table.WriteHeader();
        // The result is the next free row: a contact of two rows starting at 1 gives 3. It is
        // asserted since the cells below are read from these rows.
        ASSERT_EQ(table.AppendContact(1, &contact), 1 + c.rows);
        for (const auto& [at, text] : c.cells) {
            // Looking at the table before saving tells a writing error from a reading error.
            EXPECT_EQ(table.Cell(at.first, at.second), text)
                << "row " << at.first << " column " << at.second;
        }
        ASSERT_TRUE(table.SaveToFile(PathOf("out.csv")));
        const auto items = ReadFile(PathOf("out.csv"));
        // However many rows were written, they must join into one contact again.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(Summary(*items[0]), c.readBack);
    }
}

// Type cells need their brackets: "[9]" is read as other, while a plain "9" or an empty cell loses
// the web or postal address. An empty IM protocol counts as 0. A continuation mark on the last row
// has nothing to continue into, so the contact ends there with both its notes. A missing mark or
// "x" ends the contact at its row, and a wholly empty row still gives an item with an empty
// summary.
TEST_F(OwnFormatTest, TypeCellsAndMarksOnReading) {
    const struct {
        const char* name;
        std::vector<std::wstring> rows;
        std::vector<std::string> contacts;
    } cases[] = {
        {"a web tagged [9] is other, an address tagged [5] is other",
         {OwnRow({{2, L"W"}, {26, L"http://a"}, {27, L"[9]"}, {32, L"Road"}, {38, L"[5]"}})},
         {"given=W; web:7::http://a; addr:3::Road||||"}},
        {"type cells without a tag drop the web address and the address",
         {OwnRow({{2, L"W"}, {26, L"http://a"}, {27, L"9"}, {32, L"Road"}, {38, L""}})},
         {"given=W"}},
        {"an empty IM protocol is AIM; numbers lose spaces and dashes",
         {OwnRow({{2, L"I"}, {53, L"acc"}, {54, L""}, {10, L"138 0000-0000"}, {11, L"[2]"}})},
         {"given=I; phone:2::13800000000; im:0:acc"}},
        {"a last row marked 1 ends its contact at the end of the table",
         {OwnRow({{2, L"A"}, {66, L"0"}}), OwnRow({{2, L"B"}, {63, L"b1"}, {66, L"1"}}),
          OwnRow({{2, L"B"}, {63, L"b2"}, {66, L"1"}})},
         {"given=A", "given=B; note=b1; note=b2"}},
        {"rows without marks are contacts of their own",
         {OwnRow({{2, L"A"}}), OwnRow({{2, L"B"}, {66, L"x"}}), OwnRow({})},
         {"given=A", "given=B", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The exact header comes first, otherwise the rows would be read by the rules for foreign
        // files.
        std::vector<std::wstring> lines{std::wstring(kChineseHeader)};
        lines.insert(lines.end(), c.rows.begin(), c.rows.end());
        std::vector<std::string> summaries;
        for (const auto& item : ReadFile(WriteLines("in.csv", lines))) {
            summaries.push_back(Summary(*item));
        }
        EXPECT_EQ(summaries, c.contacts);
    }
}

TEST_F(OwnFormatTest, OnlyAnExactHeaderLineIsTheOwnFormat) {
    std::wstring englishWithType(kEnglishHeader);
    // Shortens one column title by a single letter, leaving the rest as it is.
    englishWithType.replace(englishWithType.find(L"Types"), 5, L"Type");
    std::wstring quoted(kChineseHeader);
    // Once parsed, the quoted title means the same as the plain one; its refusal shows that the
    // raw line is compared, not the cells.
    quoted.replace(0, 2, L"\"姓名\"");
    const struct {
        std::wstring header;
        bool own;
    } cases[] = {
        {std::wstring(kChineseHeader), true},
        {std::wstring(kEnglishHeader), true},
        {std::wstring(kChineseHeader) + L" ", false},
        {L" " + std::wstring(kChineseHeader), false},
        {quoted, false},
        {englishWithType, false},
        {L"fullName" + std::wstring(kEnglishHeader.substr(8)), false},
    };
    for (const auto& c : cases) {
        // The items are ignored, because the check of the format happens inside ReadFile.
        ReadFile(WriteLines("h.csv", {c.header, OwnRow({{2, L"A"}})}), c.own);
    }
}

TEST_F(OwnFormatTest, AFileStartingWithAnEmptyLineHoldsNoContact) {
    ContactCsvTable table(nullptr);
    // The empty first line is the header, and the lines after it are not searched for another.
    auto content = table.ReadFile(WriteLines("e.csv", {L"", L"朋友,x", L"同事"}));
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->items.empty());
    folders_.WriteFile("empty.csv", "");
    content = table.ReadFile(PathOf("empty.csv"));
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->items.empty());
    // A file that cannot be opened gives no content at all, unlike an empty one, which gives
    // content without items. Callers can thus tell the two apart.
    EXPECT_FALSE(table.ReadFile(PathOf("missing.csv")));
}

TEST_F(OwnFormatTest, AnOlderVersionsFileReadsAndWritesBackByteForByte) {
    const std::wstring fixture = vexa::text::Utf8ToWide(FixturePath("own_format.csv"));
    const auto items = ReadFile(fixture);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(
        Summary(*items[0]),
        "family=张; given=三; nick=小张; org=公司A/工程师/研发; phone:2::13800000001; "
        "phone:1::075512345678; phone:0:私人:555; phone:2::13900000002; "
        "email:1::a@b.com; web:1::http://x.cn; addr:1::科技路 1号, 3楼|深圳|广东|518000|中国; "
        "im:4:12345; bday=1990-05-06; note=第一行\r\n第二行; "
        "note=second \"quoted\" note; fav; groups=朋友,同事");
    EXPECT_EQ(Summary(*items[1]), "family=Smith; given=John; email:0:Lab:j@s.com");

    // Each group is allocated on its own, so the addresses passed to AssignToGroup stay valid
    // while the vector grows.
    std::vector<std::unique_ptr<vexa::Group>> groups;
    ContactCsvTable table(nullptr);
    table.WriteHeader();
    std::size_t row = 1;
    for (const auto& item : items) {
        // Reading yields group names only. The contact needs real groups before AppendContact, or
        // the names would be missing from the file written back.
        for (const std::wstring& name : item->groupNames) {
            groups.push_back(std::make_unique<vexa::Group>());
            groups.back()->SetName(name.c_str());
            item->contact->AssignToGroup(groups.back().get());
        }
        // The returned row is where the next contact starts, which keeps contacts of several rows
        // from overwriting each other.
        row = table.AppendContact(row, item->contact.get());
    }
    ASSERT_TRUE(table.SaveToFile(PathOf("back.csv")));
    // Comparing bytes also covers what Summary cannot show: encoding, quoting, line ends and the
    // marks.
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(folders_.root() + "/back.csv"),
              vexa::test::TempFolders::ReadFile(FixturePath("own_format.csv")));
}

TEST_F(OwnFormatTest, AFailedWriteLeavesNoFileThatLooksComplete) {
    vexa::Contact contact;
    contact.SetName(vexa::name_given, L"A");
    ContactCsvTable table(nullptr);
    table.WriteHeader();
    // Makes the file far larger than the limit set below: 199 rows of at least 67 columns need
    // over 13,000 bytes for their commas alone.
    for (std::size_t row = 1; row < 200;) {
        row = table.AppendContact(row, &contact);
    }
    EXPECT_FALSE(table.SaveToFile(PathOf("no/such/folder.csv")));

    // A full disk, stood in for by a file size limit: the write fails half-way.
    const std::string target = folders_.WriteFile("old.csv", "old content");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit; ignored, it lets the
    // write fail with an error instead.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the old value can be restored without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit and handler are restored, so the test
    // framework's own output is not subject to them.
    const bool written = table.SaveToFile(vexa::text::Utf8ToWide(target));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(target), "old content");
    for (const auto& entry : std::filesystem::directory_iterator(folders_.root())) {
        const std::string name = entry.path().filename().string();
        // The target itself is allowed, but a longer name starting with it would be a leftover
        // temporary file.
        EXPECT_TRUE(name == "old.csv" || !name.starts_with("old.csv")) << "left behind: " << name;
    }
}

}  // namespace
