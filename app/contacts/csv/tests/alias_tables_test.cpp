/*
 * Pins down the alias tables and the type tags that the contact CSV code relies on. The first test
 * checks the shape of the tables, the second looks up header cells through FindCsvAliasRow, and
 * the third covers reading and writing tags such as "[7]". Rows are checked by index as well as by
 * code, because the header matching uses both.
 */
#include "app/contacts/csv/contact_csv_alias_tables.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using Tables = ContactCsvAliasTables;

TEST(ContactCsvAliasTables, TenTablesOfSixtyTabWrappedRows) {
    // Indexed by table position, so a new table needs its row count here, and the total below
    // changes with it.
    const std::size_t expectedRows[] = {12, 8, 3, 4, 3, 6, 6, 6, 9, 3};
    std::size_t total = 0;
    for (std::size_t t = 0; t < Tables::Get().tables.size(); ++t) {
        const auto rows = Tables::Get().tables[t];
        EXPECT_EQ(rows.size(), expectedRows[t]) << "table " << t;
        total += rows.size();
        for (const ContactCsvAlias& row : rows) {
            EXPECT_TRUE(row.aliases.starts_with(L'\t') && row.aliases.ends_with(L'\t'));
        }
    }
    EXPECT_EQ(total, 60u);
    // Address parts carry the address type of their table.
    for (const auto& [table, code] :
         {std::pair{Tables::home_address_parts, 1}, std::pair{Tables::work_address_parts, 2},
          std::pair{Tables::other_address_parts, 3}}) {
        // ReadForeignRow uses this code minus one as an array index, so a wrong code would put
        // parts into another address or outside the array.
        for (const ContactCsvAlias& row : Tables::Get()[table]) {
            EXPECT_EQ(row.code, code);
        }
    }
    // Duplicates stay as address-book programs wrote them.
    EXPECT_EQ(Tables::Get()[Tables::phones][7].aliases, L"\tISDN\tisdn\tISDN\t");
}

TEST(ContactCsvAliasTables, HeaderCellsAreKeyedExactly) {
    struct Case {
        std::wstring_view cell;
        Tables::Table table;
        int row;  // -1: no row of that table
        int code;
    };
    // Row and code are separate numbers: "Work Website" is row 2 with code 5. Case and trailing
    // blanks count, so "mobile" and "Mobile " both miss the phone table. A lone TAB must miss too,
    // although TABs occur in every alias text.
    const Case cases[] = {
        {L"Mobile", Tables::phones, 0, 2},
        {L"mobile", Tables::phones, -1, 0},
        {L"Mobile ", Tables::phones, -1, 0},
        {L"Home Phone 2", Tables::phones, 1, 1},
        {L"isdn", Tables::phones, 7, 11},
        {L"名称", Tables::name_parts, 3, 1},  // also a title alias; the given name comes first
        {L"Job title", Tables::name_parts, 10, 11},
        {L"", Tables::emails, 0, 1},
        {L"E-mail 3 Address", Tables::emails, 2, 3},
        {L"Work Website", Tables::web_addresses, 2, 5},
        {L"Other Address PO Box", Tables::address_kinds, 2, 3},
        {L"商务地址 邮政编码", Tables::work_address_parts, 3, 2},
        {L"General extension", Tables::other_address_parts, 5, 3},
        {L"Netmetting", Tables::instant_messaging, 8, 8},
        {L"Date of birth", Tables::single_fields, 0, 0},
        {L"Groups", Tables::single_fields, 2, 0},
        {L"\t", Tables::phones, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.cell));
        const int row = FindCsvAliasRow(Tables::Get()[c.table], c.cell);
        EXPECT_EQ(row, c.row);
        // The code is compared only on a hit; the 0 given for the misses is never looked at.
        if (row >= 0) {
            EXPECT_EQ(Tables::Get()[c.table][static_cast<std::size_t>(row)].code, c.code);
        }
    }
    // The empty header belongs to the home e-mail row only.
    for (std::size_t t = 0; t < Tables::Get().tables.size(); ++t) {
        const int row = FindCsvAliasRow(Tables::Get().tables[t], L"");
        EXPECT_EQ(row, t == Tables::emails ? 0 : -1) << "table " << t;
    }
    // "mobile" is in no table at all.
    for (const auto& rows : Tables::Get().tables) {
        EXPECT_EQ(FindCsvAliasRow(rows, L"mobile"), -1);
    }
}

TEST(ContactCsvAliasTables, TypeTagsAreZeroToTwenty) {
    ASSERT_EQ(TypeTagTable().size(), 21u);
    for (const TypeTag& tag : TypeTagTable()) {
        EXPECT_EQ(tag.tag, L"[" + std::to_wstring(tag.value) + L"]");
    }
    struct Case {
        std::wstring_view cell;
        int value;  // -1: no type
    };
    // The tag must open the cell and may be followed by text, as in "[12]Label". A leading zero, a
    // missing bracket or a number above 20 makes it no tag.
    const Case cases[] = {
        {L"[7]x", 7}, {L"[12]Label", 12}, {L"[0]", 0},   {L"[20]", 20}, {L"[21]", -1},
        {L"7]", -1},  {L"x[7]", -1},      {L"[07]", -1}, {L"[7", -1},   {L"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.cell));
        // Starts at -1 so that the last check also proves that a failed read leaves the value
        // alone.
        int value = -1;
        EXPECT_EQ(ReadTypeTag(c.cell, value), c.value >= 0);
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(TypeTagOf(7), L"[7]");
    // Numbers outside 0 to 20 give an empty text on either side of the range.
    EXPECT_EQ(TypeTagOf(21), L"");
    EXPECT_EQ(TypeTagOf(-1), L"");
}

}  // namespace
