/*
 * Checks the conversion between phone contacts and the flat text fields of a sync record, in both
 * directions. ContactToSyncRecord spreads a contact's typed values over the fields and joins the
 * surplus phones and the notes into single texts. SyncRecordToNewContact splits such texts up
 * again for a new contact, while ApplySyncRecord merges a record into an existing contact and must
 * be repeatable without adding anything twice. The last test sends one contact through both
 * directions. Each test builds its own objects, so none depends on the order of the others.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/contacts/outlook/sync_record_mapping.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_types.h"

namespace {

using F = TSyncPhoneBook;

// Keeps the contact's own order, so the comparisons below check the order of the numbers as well
// as their values.
std::vector<std::wstring> Phones(vexa::Contact& contact, vexa::PhoneType type) {
    std::vector<std::wstring> numbers;
    for (int i = 0; i < contact.GetPhoneCount(); ++i) {
        if (contact.GetPhone(i)->GetType() == type) {
            numbers.push_back(contact.GetPhone(i)->GetNumber());
        }
    }
    return numbers;
}

std::vector<std::wstring> Remarks(vexa::Contact& contact) {
    std::vector<std::wstring> notes;
    for (int i = 0; i < contact.GetRemarkCount(); ++i) {
        notes.push_back(contact.GetRemark(i));
    }
    return notes;
}

// The first number of a type takes that type's field. Later ones, and types without a field such
// as the car phone, are joined with commas in other_phones, which gives "222,444" here.
TEST(ContactToSyncRecord, FillsTheFieldsByType) {
    vexa::Contact contact;
    contact.SetName(vexa::name_given, L"三");
    contact.SetName(vexa::name_family, L"张");
    contact.AddPhone(vexa::phone_mobile, nullptr, L"111", nullptr);
    contact.AddPhone(vexa::phone_mobile, nullptr, L"222", nullptr);
    contact.AddPhone(vexa::phone_work, nullptr, L"333", nullptr);
    contact.AddPhone(vexa::phone_car, nullptr, L"444", nullptr);
    // An empty number must leave no trace, not even an extra comma in other_phones.
    contact.AddPhone(vexa::phone_mobile, nullptr, L"", nullptr);
    contact.AddEmail(vexa::email_work, nullptr, L"w@x", nullptr);
    contact.AddWeb(vexa::web_homepage, nullptr, L"http://h", nullptr);
    contact.AddAddress(vexa::address_work, nullptr, L"街", L"城", L"省", L"100", L"国", nullptr);
    contact.AddRemark(L"a");
    contact.AddRemark(L"b");
    // The caller owns the returned record. The record in turn points back at the contact without
    // owning it, so the contact has to outlive it.
    std::unique_ptr<TSyncPhoneBook> record(ContactToSyncRecord(&contact));

    // Every note, the last one included, is closed by a carriage return and line feed. A field
    // without a source value, such as home_phone, stays empty.
    const std::vector<std::pair<int, std::wstring>> expected = {
        {F::full_name, contact.GetFullName()},
        {F::mobile, L"111"},
        {F::work_phone, L"333"},
        {F::other_phones, L"222,444"},  // a second mobile number is kept, not dropped
        {F::email_work, L"w@x"},
        {F::web_homepage, L"http://h"},
        {F::work_street, L"街"},
        {F::work_city, L"城"},
        {F::work_state, L"省"},
        {F::work_postal_code, L"100"},
        {F::work_country, L"国"},
        {F::notes, L"a\r\nb\r\n"},
        {F::home_phone, L""},
    };
    EXPECT_EQ(record->contact, &contact);
    EXPECT_EQ(record->flag, 0);
    for (const auto& [field, value] : expected) {
        EXPECT_EQ(record->Text(field), value) << field;
    }
}

struct RecordCase {
    const char* name;
    // The raw texts as they stand in the record. The two vectors below hold what must be left
    // after splitting, trimming and dropping empty pieces.
    std::wstring others;
    std::wstring notes;
    std::vector<std::wstring> otherNumbers;
    std::vector<std::wstring> remarks;
};

class SyncRecordToContactTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SyncRecordToContactTest, AddsNoEmptyOrDuplicateValues) {
    TSyncPhoneBook record;
    // The name and the mobile number are the same in every case, so only the texts under test
    // vary.
    record.Text(F::full_name) = L"Bo";
    record.Text(F::mobile) = L"138";
    record.Text(F::other_phones) = GetParam().others;
    record.Text(F::notes) = GetParam().notes;
    std::unique_ptr<vexa::Contact> contact(SyncRecordToNewContact(nullptr, record));
    // Fatal, because the checks below dereference the contact.
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(Phones(*contact, vexa::phone_other), GetParam().otherNumbers);
    EXPECT_EQ(Remarks(*contact), GetParam().remarks);
    EXPECT_EQ(Phones(*contact, vexa::phone_mobile), std::vector<std::wstring>{L"138"});
    // The record's email and address fields were left blank and must not turn into empty entries
    // on the contact.
    EXPECT_EQ(contact->GetEmailCount(), 0);
    EXPECT_EQ(contact->GetAddressCount(), 0);

    // Applying the same record again adds nothing.
    ApplySyncRecord(record, contact.get());
    EXPECT_EQ(Phones(*contact, vexa::phone_other), GetParam().otherNumbers);
    EXPECT_EQ(Remarks(*contact), GetParam().remarks);
    // The 1 stands for the mobile number. With "1,2" as other numbers the total is 3, and it must
    // still be 3 after the second pass.
    EXPECT_EQ(contact->GetPhoneCount(), 1 + static_cast<int>(GetParam().otherNumbers.size()));
}

// In RunsOfSeparators the text " 1 ,,2," yields the pieces " 1 ", "", "2" and "". Trimming and
// dropping the empty ones leaves 1 and 2, and the blank line between the notes vanishes the same
// way.
INSTANTIATE_TEST_SUITE_P(
    Records, SyncRecordToContactTest,
    ::testing::Values(
        RecordCase{"TwoOtherNumbers", L"1,2", L"", {L"1", L"2"}, {}},
        RecordCase{"OneOtherNumber", L"5", L"", {L"5"}, {}},
        RecordCase{"RunsOfSeparators", L" 1 ,,2,", L"a\r\n\r\nb\r\n", {L"1", L"2"}, {L"a", L"b"}},
        RecordCase{"TwoNotes", L"", L"a\r\nb\r\n", {}, {L"a", L"b"}},
        RecordCase{"OneNoteWithoutLineEnd", L"", L"only", {}, {L"only"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplySyncRecord, AddsOnlyWhatTheContactLacks) {
    vexa::Contact contact;
    contact.SetName(vexa::name_given, L"Bo");
    contact.AddPhone(vexa::phone_mobile, nullptr, L"138 0000", nullptr);
    contact.AddEmail(vexa::email_home, nullptr, L"h@x", nullptr);
    TSyncPhoneBook record;
    // Phones are compared without regard to spacing, so "138 0000" already covers this number and
    // the count stays at 1.
    record.Text(F::mobile) = L"1380000";  // the same number written differently
    record.Text(F::email_home) = L"h@x";
    // The home address is already there and the work address is new, which brings the email count
    // from 1 to 2.
    record.Text(F::email_work) = L"w@x";
    record.Text(F::nickname) = L"B";
    ApplySyncRecord(record, &contact);
    EXPECT_EQ(contact.GetPhoneCount(), 1);
    EXPECT_EQ(contact.GetEmailCount(), 2);
    EXPECT_STREQ(contact.GetNickname(), L"B");
    EXPECT_EQ(contact.GetFullName(), L"Bo") << "an empty name leaves the name alone";
}

// No part of the old name may survive a rename. Were only the given name replaced, Ann Lee renamed
// to "Ann Smith" would keep the family name Lee, so without parts the family name is expected to
// be emptied.
TEST(ApplySyncRecord, ARenamedCardRenamesTheContactWholly) {
    struct Case {
        const char* name;
        std::wstring family, given;           // the phone contact before
        std::wstring fullName;                // the card's full name
        // Given in the order of a vCard N: family, given, additional names, prefix, suffix.
        std::vector<std::wstring> cardParts;  // the card's N, empty without one
        std::wstring shown;                   // the contact's full name after
        std::wstring familyAfter, givenAfter;
    } cases[] = {
        {"parts of the card",
         L"张",
         L"三",
         L"张三丰",
         {L"张", L"三丰", L"", L"", L""},
         L"张三丰",
         L"张",
         L"三丰"},
        {"a full name alone, as the editor takes it",
         L"张",
         L"三",
         L"张三丰",
         {},
         L"张三丰",
         L"",
         L"张三丰"},
        {"a Latin name alone", L"Lee", L"Ann", L"Ann Smith", {}, L"Ann Smith", L"", L"Ann Smith"},
        {"Latin parts",
         L"Lee",
         L"Ann",
         L"Ann Smith",
         {L"Smith", L"Ann", L"", L"Dr.", L""},
         L"Ann Smith",
         L"Smith",
         L"Ann"},
    };
    for (const Case& c : cases) {
        vexa::Contact contact;
        contact.SetName(vexa::name_family, c.family.c_str());
        contact.SetName(vexa::name_given, c.given.c_str());
        TSyncPhoneBook record;
        record.Text(F::full_name) = c.fullName;
        // A case without parts leaves nameParts empty, and then the full name alone decides the
        // result.
        for (std::size_t p = 0; p < c.cardParts.size(); ++p) {
            record.nameParts[p] = c.cardParts[p];
        }
        ApplySyncRecord(record, &contact);
        EXPECT_EQ(contact.GetFullName(), c.shown) << c.name;
        // The parts are checked besides the full name, because "张三丰" reads the same whether it is
        // split into two parts or held wholly as the given name.
        vexa::tagCONTACT_FORMATED_NAME name;
        contact.GetformatedName(&name);
        EXPECT_EQ(name.familyName, c.familyAfter) << c.name;
        EXPECT_EQ(name.givenName, c.givenAfter) << c.name;
    }
}

TEST(ContactToSyncRecord, CarriesTheStructuredNameAndKeepsAMultiLineNoteWhole) {
    vexa::Contact contact;
    contact.SetName(vexa::name_family, L"Lee");
    contact.SetName(vexa::name_given, L"Ann");
    contact.SetName(vexa::name_prefix, L"Dr.");
    // The carriage return and line feed pair separates notes in the record, so a pair inside a
    // note is reduced to a plain line feed. Otherwise this one remark would come back as two.
    contact.AddRemark(L"line one\r\nline two");
    std::unique_ptr<TSyncPhoneBook> record(ContactToSyncRecord(&contact));
    EXPECT_EQ(record->nameParts[F::family], L"Lee");
    EXPECT_EQ(record->nameParts[F::given], L"Ann");
    EXPECT_EQ(record->nameParts[F::prefix], L"Dr.");
    EXPECT_EQ(record->Text(F::notes), L"line one\nline two\r\n");
    std::unique_ptr<vexa::Contact> back(SyncRecordToNewContact(nullptr, *record));
    EXPECT_EQ(Remarks(*back), std::vector<std::wstring>{L"line one\nline two"});
}

}  // namespace
