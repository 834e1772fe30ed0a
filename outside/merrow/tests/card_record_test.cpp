/*
 * Checks the conversion between card text and phone book records, mostly by going through real
 * files. ReadCard writes text to a temporary file, loads it and converts the first card; the
 * parameterised cases compare chosen fields of the result, and the round trip compares every text
 * field after a save and a load. The splitting and number key helpers are tested directly.
 */
#include <gtest/gtest.h>

#include "outside/brisk/brisk.h"
#include "outside/merrow/card_record.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using F = TSyncPhoneBook;

// Text without a readable card gives an empty record rather than a failure, so a parse error shows
// up as missing field values in the calling test.
TSyncPhoneBook ReadCard(vexa::test::TempFolders& folders, const std::string& text) {
    const std::string path = folders.WriteFile("card.vcf", text);
    VCardList list;
    list.Load(vexa::text::Utf8ToWide(path).c_str());
    TSyncPhoneBook record;
    if (list.GetCount() > 0) {
        merrow::CardToRecord(*list.GetAt(0), record);
    }
    return record;
}

// Only the listed fields are compared; a case says nothing about the others.
struct CardCase {
    const char* name;
    std::string card;
    std::vector<std::pair<int, std::wstring>> fields;
};

class CardToRecordTest : public vexa::test::TempFoldersTest,
                         public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardToRecordTest, GivesTheFields) {
    const TSyncPhoneBook record = ReadCard(folders_, GetParam().card);
    for (const auto& [field, value] : GetParam().fields) {
        // Names the field number in a failure message, since one case checks several fields.
        SCOPED_TRACE(field);
        EXPECT_EQ(record.Text(field), value);
    }
}

// The first case joins a Chinese name without a space, family name first, and moves a second
// mobile number to the other phones. The second has an email without a type go to email_other and
// reads the postal code before the country, the reverse of the engine's address rows. The third
// builds "Ann Lee" from N alone.
INSTANTIATE_TEST_SUITE_P(
    Cards, CardToRecordTest,
    ::testing::Values(CardCase{"ChineseNameAndTypedNumbers",
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x1\r\nN:张;三;;;\r\n"
                               "TEL;TYPE=CELL:138 0000 0001\r\nTEL;TYPE=WORK:010-1234\r\n"
                               "TEL;TYPE=CELL:139\r\nTEL;TYPE=WORK,FAX:010-9\r\nEND:VCARD\r\n",
                               {{F::full_name, L"张三"},
                                {F::mobile, L"138 0000 0001"},
                                {F::work_phone, L"010-1234"},
                                {F::work_fax, L"010-9"},
                                {F::other_phones, L"139"}}},
                      CardCase{"TwoNotesAndLatinName",
                               "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\nNOTE:a\r\nNOTE:b\r\n"
                               "EMAIL;TYPE=work:ann@work.example\r\nEMAIL:ann@example.org\r\n"
                               "ADR;TYPE=home:;;1 Road;Town;State;12345;Land\r\nEND:VCARD\r\n",
                               {{F::full_name, L"Ann Lee"},
                                {F::notes, L"a\r\nb\r\n"},
                                {F::email_work, L"ann@work.example"},
                                {F::email_other, L"ann@example.org"},
                                {F::home_street, L"1 Road"},
                                {F::home_postal_code, L"12345"},
                                {F::home_country, L"Land"}}},
                      CardCase{"NameFromPartsWhenNoFormattedName",
                               "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nORG:Acme;Sales\r\n"
                               "TITLE:Boss\r\nEND:VCARD\r\n",
                               {{F::full_name, L"Ann Lee"},
                                {F::company, L"Acme"},
                                {F::department, L"Sales"},
                                {F::title, L"Boss"}}}),
    [](const auto& info) { return std::string(info.param.name); });

using CardRoundTripTest = vexa::test::TempFoldersTest;

TEST_F(CardRoundTripTest, RecordGoesThroughACardUnchanged) {
    TSyncPhoneBook record;
    record.Text(F::full_name) = L"王五";
    record.Text(F::nickname) = L"小王";
    record.Text(F::mobile) = L"13800000002";
    record.Text(F::home_phone) = L"021-1";
    record.Text(F::home_fax) = L"021-2";
    // Two numbers in one field must come back in the same order, joined by a comma again.
    record.Text(F::other_phones) = L"1,2";
    record.Text(F::email_home) = L"w@home";
    record.Text(F::web_work) = L"http://w";
    record.Text(F::birthday) = L"1990-01-02";
    record.Text(F::work_city) = L"北京";
    record.Text(F::notes) = L"一\r\n二\r\n";
    VCardList list;
    merrow::RecordToCard(record, *list.AppendNew());
    const std::string path = folders_.root() + "/out.vcf";
    ASSERT_TRUE(list.Save(vexa::text::Utf8ToWide(path).c_str()));
    // The saved text is read back and written to a second file, so the converter sees what really
    // reached the disk.
    const TSyncPhoneBook back = ReadCard(folders_, vexa::test::TempFolders::ReadFile(path));
    // Covers the fields left unset as well: they must come back empty, so a value that lands in
    // the wrong field fails twice.
    for (int field = F::first_text; field <= F::last_text; ++field) {
        EXPECT_EQ(back.Text(field), record.Text(field)) << field;
    }
}

// The separator counts as one unit, so "\r\n" splits once and not at each character. A number key
// retains the leading plus and the digits.
TEST(SplitField, DropsEmptyPieces) {
    EXPECT_EQ(merrow::SplitField(L"1,,2,", L","), (std::vector<std::wstring>{L"1", L"2"}));
    EXPECT_EQ(merrow::SplitField(L"a\r\nb\r\n", L"\r\n"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_TRUE(merrow::SplitField(L"", L",").empty());
    EXPECT_EQ(merrow::NumberKey(L"+86 (10) 1-2"), L"+861012");
}

}  // namespace
