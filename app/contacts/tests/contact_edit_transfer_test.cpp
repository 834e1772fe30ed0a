// The editor's data transfer: a contact into the editor's fields and rows and back, against
// the simulated sample phone over a Wi-Fi session (the display name needs the session's
// contact store), and on contacts of no session for the rules of the write-back.
#include "app/contacts/contact_edit_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/contacts/contact_data_helper.h"
#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/ui/string_table.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_items.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

using phonesim::ContactRow;
using phonesim::ContactsSection;
using phonesim::PhoneContact;

// The values of one kind of the contact's rows on the phone, in their order.
std::vector<std::string> Values(const PhoneContact& contact, phonesim::ContactRowKind kind) {
    // Takes column 1 of each row, which suits the kinds whose value sits there, such as a phone
    // number or a membership's group id. The street of an address is in column 4, so the test
    // reads that one from the row directly.
    std::vector<std::string> values;
    for (const ContactRow& row : contact.Rows(kind)) {
        values.push_back(row.Data(1));
    }
    return values;
}

// What a displayed row holds, for comparisons.
std::vector<std::tuple<int, int, std::wstring>> RowsOf(const ContactEditFields& fields) {
    // The tuples follow the iteration order of displayedRows. The expected lists in the tests are
    // compared element by element, so they check the order in which rows are shown as well as
    // their contents.
    std::vector<std::tuple<int, int, std::wstring>> rows;
    for (const auto& [key, row] : fields.displayedRows) {
        rows.emplace_back(row->kind, row->type, row->value);
    }
    return rows;
}

// Puts a real editor window on the host window of the session fixture. The tests can then follow a
// contact from the phone into the editor's fields and back to the phone's own store.
class ContactEditTransferTest : public ContactsSessionTest {
  protected:
    ContactEditTransferTest() : ContactsSessionTest("127.0.0.173", PhoneSetup{}) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        // A fatal assertion in the base SetUp ends only that function, so control comes back here.
        // Without this check the editor would be created on a host window that may not exist.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(editor_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 398, 529},
                                   &host_, 102));
    }
    void TearDown() override {
        // The editor was created last and on host_, so it goes first, before the base fixture
        // takes down what it was built on.
        editor_.DestroyWindow();
        ContactsSessionTest::TearDown();
    }

    // The full sample contact in the phone's first group; the first two groups are taken
    // from the list read again.
    std::int64_t AddFullContact() {
        // The sample phone must have two groups at least: the contact starts in the first, and the
        // test moves it to the second.
        const std::vector<std::int64_t> groupIds = PhoneGroupIds();
        EXPECT_GE(groupIds.size(), 2u);
        const std::int64_t id = AddFullSampleContact(groupIds[0]);
        group0_ = contacts_->FindGroupById(static_cast<std::uint64_t>(groupIds[0]));
        group1_ = contacts_->FindGroupById(static_cast<std::uint64_t>(groupIds[1]));
        EXPECT_TRUE(group0_ && group1_);
        return id;
    }
    PhoneContact OnThePhone(std::int64_t id) {
        // The store stays locked while the contact is copied, and the caller gets the copy, so it
        // can be read after the lock is released. An unknown id gives a contact without rows,
        // which makes the comparisons fail rather than follow a null pointer.
        auto lock = phone_.Store().Lock();
        const PhoneContact* found = phone_.Store().Section<ContactsSection>().FindContact(id);
        return found ? *found : PhoneContact{};
    }

    CContactEditCtrl editor_;
    // Both pointers are null until AddFullContact sets them. They point at groups found in
    // contacts_, and the fixture does not delete them.
    vexa::Group* group0_ = nullptr;
    vexa::Group* group1_ = nullptr;
};

// Goes the whole way round: the contact is added on the phone, shown from the cached list, edited
// in three places, written to the cached contact, sent with UpdateContact, and then read from the
// phone's store rather than from the cache.
TEST_F(ContactEditTransferTest, AnEditedContactIsSavedBackToThePhone) {
    const std::int64_t id = AddFullContact();
    vexa::Contact* contact = CachedContact(id);
    ASSERT_NE(contact, nullptr);
    // Guards the premise of the test. If the detail were loaded already, the checks below would no
    // longer show that ShowContact gets from the summary to the full set of rows.
    ASSERT_FALSE(contact->IsLoadDetail()) << "the list holds the summary only";

    editor_.ShowContact(contact);
    const ContactEditFields& shown = editor_.Data();
    EXPECT_EQ(shown.displayName, L"周小明");
    EXPECT_EQ(shown.nickname, L"明明");
    EXPECT_EQ(shown.organisationText, L"远景科技 经理");
    EXPECT_EQ(shown.groupText, std::wstring(group0_->GetName()));
    // The rows are grouped by kind, and inside a kind they keep the contact's order, so the type 2
    // number stands before the type 1 number. Kinds without a type, the birthday and the note,
    // carry -1.
    EXPECT_EQ(RowsOf(shown), (std::vector<std::tuple<int, int, std::wstring>>{
                                 {field_phone, 2, L"13912345678"},
                                 {field_phone, 1, L"01061234567"},
                                 {field_email, 1, L"ming@home.cn"},
                                 {field_email, 2, L"ming@work.cn"},
                                 {field_web, 1, L"https://ming.example.cn"},
                                 {field_address, 1, contact->GetAddress(0)->GetCombinedName()},
                                 {field_im, 4, L"123456789"},
                                 {field_birthday, -1, L"1990-05-17"},
                                 {field_note, -1, L"老同学"},
                             }));
    // An address row shows the combined text as its value but keeps the parts beside it. RowKey
    // turns a kind and an index within that kind into the key of displayedRows.
    EXPECT_EQ(shown.displayedRows.at(editor_.RowKey(field_address, 0))->street, L"长安街1号");

    // The number is typed with a space and a dash on purpose. It has to arrive on the phone as
    // 13800138000, so the separators must be gone by the time it is stored.
    ASSERT_TRUE(editor_.SetRowValue(editor_.RowKey(field_phone, 0), L"138 0013-8000"));
    ASSERT_TRUE(editor_.RemoveRow(editor_.RowKey(field_email, 0)));
    // SetGroups replaces the whole selection and does not add to it: the contact was in group0_,
    // and the phone must hold a single membership afterwards, that of group1_.
    editor_.SetGroups({group1_});
    EXPECT_TRUE(editor_.m_bModified);
    // WriteToContact changes only the contact object in memory, and UpdateContact then sends it to
    // the phone. In the other order the phone would be sent the contact without the edits.
    ASSERT_TRUE(editor_.WriteToContact(*contact));
    ASSERT_TRUE(contacts_->UpdateContact(contact));

    const PhoneContact stored = OnThePhone(id);
    EXPECT_EQ(Values(stored, phonesim::kRowPhone),
              (std::vector<std::string>{"13800138000", "01061234567"}));
    EXPECT_EQ(Values(stored, phonesim::kRowEmail), std::vector<std::string>{"ming@work.cn"});
    EXPECT_EQ(Values(stored, phonesim::kRowMembership),
              std::vector<std::string>{std::to_string(group1_->GetId())});
    // The note, birthday, messenger and organisation were not edited. They are checked because a
    // write-back that dropped untouched fields would still pass the checks on the edited ones.
    EXPECT_EQ(Values(stored, phonesim::kRowNote), std::vector<std::string>{"老同学"});
    EXPECT_EQ(Values(stored, phonesim::kRowEvent), std::vector<std::string>{"1990-05-17"});
    EXPECT_EQ(Values(stored, phonesim::kRowIm), std::vector<std::string>{"123456789"});
    EXPECT_EQ(Values(stored, phonesim::kRowOrganisation), std::vector<std::string>{"远景科技"});
    // The size is asserted first because the next line takes the first address row without a
    // further check.
    ASSERT_EQ(stored.Rows(phonesim::kRowAddress).size(), 1u);
    EXPECT_EQ(stored.Rows(phonesim::kRowAddress)[0].Data(4), "长安街1号");
}

// A new phone contact starts with three rows that have a type but no text. Such rows do not count
// as content, so the editor reports itself empty and the save is refused.
TEST_F(ContactEditTransferTest, ANewContactWithOnlyItsDefaultRowsIsRefused) {
    editor_.StartNewContact(0);
    EXPECT_EQ(RowsOf(editor_.Data()), (std::vector<std::tuple<int, int, std::wstring>>{
                                          {field_phone, 2, L""},
                                          {field_email, 1, L""},
                                          {field_web, 1, L""},
                                      }));
    EXPECT_TRUE(editor_.IsEmpty());
    CContactDataHelper helper(contacts_);
    // Only the editor is handed over. The other controls stay null, as saving an edited contact is
    // all this test asks of the helper.
    helper.SetControls(nullptr, nullptr, nullptr, nullptr, &editor_);
    const int before = contacts_->GetContactCount(contact_store_all);
    vexa::Contact* stored = nullptr;
    // The result is the id of the message for the user, which is why the same number goes to
    // LoadResString below. On a refusal the out pointer stays null and the store's count does not
    // change.
    const unsigned failure = helper.SaveEditedContact(&stored);
    EXPECT_EQ(failure, 379u);
    EXPECT_EQ(LoadResString(failure), L"无效输入，不能保存");
    EXPECT_EQ(stored, nullptr);
    EXPECT_EQ(contacts_->GetContactCount(contact_store_all), before);

    // The argument is the storage: 0 gave the default rows above, while 1 is a SIM card and gives
    // none. It also shows that the rows of the previous new contact are dropped.
    editor_.StartNewContact(1);
    EXPECT_TRUE(editor_.Data().displayedRows.empty()) << "a SIM contact has no rows";
}

// The write-back's rules, each on contacts of no session.
TEST(ContactEditTransferRules, WriteBackTable) {
    // A case gets a contact, the fields and a transfer over those fields. It prepares the fields
    // as the editor would and checks what reaches the contact.
    struct Case {
        const char* what;
        std::function<void(vexa::Contact& source, ContactEditTransfer& transfer,
                           ContactEditFields& fields)>
            run;
    };
    // No editor takes part here, so the displayed rows are entered by hand under the keys 0, 1, 2
    // in the order of fieldRows. The map holds plain pointers into fieldRows, so it must be filled
    // again whenever those rows are replaced.
    const auto showRows = [](ContactEditFields& fields) {
        int key = 0;
        for (const auto& row : fields.fieldRows) {
            fields.displayedRows[key++] = row.get();
        }
    };
    const Case cases[] = {
        {"a SIM contact shows its first number and saves exactly one",
         [&](vexa::Contact& contact, ContactEditTransfer& transfer, ContactEditFields& fields) {
             contact.SetStorage(1);
             // Three numbers of different types make the choice visible: the first one is shown,
             // and after the write-back exactly one is left.
             contact.AddPhone(vexa::phone_mobile, L"", L"111", nullptr);
             contact.AddPhone(vexa::phone_work, L"", L"222", nullptr);
             contact.AddPhone(vexa::phone_home, L"", L"333", nullptr);
             contact.AddRemark(L"on the card");
             contact.AddEmail(vexa::email_home, L"", L"a@b.cn", nullptr);
             transfer.Fill(contact);
             EXPECT_EQ(fields.simNumber, L"111");
             EXPECT_TRUE(fields.fieldRows.empty());
             // From here the case checks what a SIM contact can keep. The number loses its
             // separators and becomes 13912345678, its type is home although the first number was
             // a mobile one, and the nickname, remark and email do not survive.
             fields.simNumber = L"139 1234-5678";
             fields.nickname = L"never written";
             EXPECT_TRUE(transfer.WriteBack(contact));
             ASSERT_EQ(contact.GetPhoneCount(), 1);
             EXPECT_EQ(contact.GetPhone(0)->GetType(), vexa::phone_home);
             EXPECT_EQ(std::wstring(contact.GetPhone(0)->GetLabel()), L"");
             EXPECT_EQ(std::wstring(contact.GetPhone(0)->GetNumber()), L"13912345678");
             EXPECT_EQ(contact.GetRemarkCount(), 0);
             EXPECT_EQ(contact.GetEmailCount(), 0);
             // GetNickname may return null, and a std::wstring must not be built from a null
             // pointer, hence the empty text in its place.
             EXPECT_EQ(std::wstring(contact.GetNickname() ? contact.GetNickname() : L""), L"");
         }},
        {"a contact with only a note is saved",
         [&](vexa::Contact& contact, ContactEditTransfer& transfer, ContactEditFields& fields) {
             fields.fieldRows.push_back(
                 std::make_unique<ContactFieldRow>(MakeFieldRow(field_note, -1, L"", L"记")));
             showRows(fields);
             EXPECT_FALSE(transfer.IsEmpty());
             EXPECT_TRUE(transfer.WriteBack(contact));
             ASSERT_EQ(contact.GetRemarkCount(), 1);
             EXPECT_EQ(std::wstring(contact.GetRemark(0)), L"记");
         }},
        {"only default rows: nothing to save",
         [&](vexa::Contact& contact, ContactEditTransfer& transfer, ContactEditFields& fields) {
             transfer.AddDefaultRows();
             showRows(fields);
             EXPECT_TRUE(transfer.IsEmpty());
             EXPECT_FALSE(transfer.WriteBack(contact));
             // The counts cannot be negative, so a sum of 0 proves that none of the three default
             // rows left an empty entry in the contact.
             EXPECT_EQ(contact.GetPhoneCount() + contact.GetEmailCount() + contact.GetWebCount(),
                       0);
         }},
        {"a birthday row only for a birthday; an emptied one clears it",
         [&](vexa::Contact& contact, ContactEditTransfer& transfer, ContactEditFields& fields) {
             // The remark gives Fill something to make a row of, so the missing birthday row is
             // not merely the result of an empty contact.
             contact.AddRemark(L"x");
             transfer.Fill(contact);
             EXPECT_TRUE(std::none_of(fields.fieldRows.begin(), fields.fieldRows.end(),
                                      [](const auto& row) { return row->kind == field_birthday; }));
             // Drops the rows of the first Fill, so that the two rows counted below are the
             // birthday and the note of the second.
             fields.fieldRows.clear();
             ASSERT_TRUE(contact.SetBirthday(L"2001-02-03"));
             transfer.Fill(contact);
             ASSERT_EQ(fields.fieldRows.size(), 2u);
             EXPECT_EQ(fields.fieldRows[0]->kind, field_birthday);
             EXPECT_EQ(fields.fieldRows[0]->value, L"2001-02-03");
             showRows(fields);
             // The row stays displayed with an empty value, which is how a birthday is removed.
             // The note is still there, so the contact is not empty and the write-back goes
             // through.
             fields.fieldRows[0]->value.clear();
             EXPECT_TRUE(transfer.WriteBack(contact));
             EXPECT_EQ(std::wstring(contact.GetBirthday() ? contact.GetBirthday() : L""), L"");
         }},
        {"texts of groups and organisation",
         [&](vexa::Contact&, ContactEditTransfer& transfer, ContactEditFields& fields) {
             vexa::Group a;
             vexa::Group b;
             a.SetName(L"a");
             b.SetName(L"b");
             // Starts with stale text to show that the builders replace what the string held. With
             // no groups the result is empty, not "old".
             std::wstring text = L"old";
             EXPECT_EQ(transfer.BuildGroupText(text), L"");
             // The fields keep pointers to the groups, so a and b must live until the last call
             // that reads them.
             fields.groups = {&a, &b};
             EXPECT_EQ(transfer.BuildGroupText(text), L"a,b");
             fields.company = L"远景";
             fields.title = L"经理";
             transfer.BuildOrganisationText(text);
             EXPECT_EQ(text, L"远景 经理");
             // The parts come in the order company, department, title with one space between them.
             // A part that is empty takes its space with it: with only the title left the text has
             // no leading blank.
             fields.department = L"研发部";
             transfer.BuildOrganisationText(text);
             EXPECT_EQ(text, L"远景 研发部 经理");
             fields.company.clear();
             fields.department.clear();
             transfer.BuildOrganisationText(text);
             EXPECT_EQ(text, L"经理");
         }},
        {"photo bytes are copied, a missing file gives none",
         [&](vexa::Contact& contact, ContactEditTransfer& transfer, ContactEditFields& fields) {
             const unsigned char png[] = {0x89, 'P', 'N', 'G'};
             transfer.SetPhoto(sizeof png, png);
             EXPECT_EQ(fields.photo.size(), 4u);
             EXPECT_FALSE(transfer.IsEmpty());
             EXPECT_TRUE(transfer.WriteBack(contact));
             EXPECT_EQ(contact.GetIconSize(), 4u);
             // Null data clears the photo even though the size says 4, so the size alone must not
             // be relied on.
             transfer.SetPhoto(4, nullptr);
             EXPECT_TRUE(fields.photo.empty());
             // A photo is set again first. Otherwise the empty result after the failed load could
             // not be told from a load that leaves the old photo in place.
             transfer.SetPhoto(sizeof png, png);
             transfer.LoadPhotoFile(L"/nonexistent/photo.png");
             EXPECT_TRUE(fields.photo.empty());
         }},
    };
    for (const Case& c : cases) {
        // Names the running case in a failure. An ASSERT inside a case returns from that case
        // only, and the loop goes on with the next one on fresh objects.
        SCOPED_TRACE(c.what);
        vexa::Contact contact;
        ContactEditFields fields;
        ContactEditTransfer transfer(fields);
        c.run(contact, transfer, fields);
    }
}

// One value is refused and one is accepted, to show that a refused value does not stop the rest
// and that the log names its kind while keeping the user's number out.
TEST(ContactEditTransferRules, AValueTheContactRefusesIsLoggedByKindNotValue) {
    vexa::test::TempFolders folders;
    ASSERT_EQ(LOG_Init(), 1);
    ContactEditFields fields;
    ContactEditTransfer transfer(fields);
    fields.fieldRows.push_back(
        std::make_unique<ContactFieldRow>(MakeFieldRow(field_phone, 2, L"", L"12ab34")));
    fields.fieldRows.push_back(
        std::make_unique<ContactFieldRow>(MakeFieldRow(field_email, 1, L"", L"ok@x.cn")));
    fields.displayedRows = {{0, fields.fieldRows[0].get()}, {1, fields.fieldRows[1].get()}};
    vexa::Contact contact;
    // Still true: the phone number with letters is left out, but the email was taken, so there is
    // something to save.
    EXPECT_TRUE(transfer.WriteBack(contact));
    EXPECT_EQ(contact.GetPhoneCount(), 0);
    EXPECT_EQ(contact.GetEmailCount(), 1);
    // The log is closed before it is read, so that the file is complete when the text is searched.
    LOG_Free();
    const std::string log = vexa::test::TempFolders::ReadFile(
        folders.programFolder() + "/log/" + program_invocation_short_name + ".log");
    // Kind 5 is the refused phone row and kind 6 the accepted email row. The first must be named
    // in the log, the second must not, and the number itself must not appear.
    EXPECT_NE(log.find("field kind 5"), std::string::npos);
    EXPECT_EQ(log.find("12ab34"), std::string::npos);
    EXPECT_EQ(log.find("field kind 6"), std::string::npos);
}

}  // namespace
}  // namespace vexa::app::test
