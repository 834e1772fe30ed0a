// The item classes of a contact: their types and labels, the forms and limits of their
// texts, and how a contact adds, clones and deletes them.
#include "common/contact_items.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/contact.h"
#include "common/korlib.h"
#include "common/package_stream.h"
#include "korlib/data/tests/record_bytes.h"

namespace {

using vexa::Contact;
using vexa::test::DecodedByPhone;

constexpr int kUntouched = 12345;
// The type that a new phone, e-mail, address or web item reports until SetType succeeds.
constexpr int kNoTypeChosen = 85;

class ContactItemTest : public ::testing::Test {
  protected:
    // The last error outlives the call that set it, so it is planted anew before each test and a
    // code left by an earlier one cannot be mistaken for a result.
    void SetUp() override { korSetLastError(kUntouched); }
};

// The items are built directly on an owner and not added to it, so what they report comes from
// their constructors alone. Organisations and IM accounts differ from the other kinds: they start
// as orga_custom and im_qq.
TEST_F(ContactItemTest, NewItemsStartWithoutAChosenType) {
    Contact owner;
    EXPECT_EQ(vexa::PhoneItem(&owner).GetType(), kNoTypeChosen);
    EXPECT_EQ(vexa::EmailItem(&owner).GetType(), kNoTypeChosen);
    EXPECT_EQ(vexa::AddressItem(&owner).GetType(), kNoTypeChosen);
    EXPECT_EQ(vexa::WebItem(&owner).GetType(), kNoTypeChosen);
    EXPECT_EQ(vexa::OrgaItem(&owner).GetType(), vexa::orga_custom);
    EXPECT_EQ(vexa::ImItem(&owner).GetType(), vexa::im_qq);
    // An item without an owner can be built and asked for its id, which is 0 for an item the phone
    // has not stored.
    EXPECT_EQ(vexa::PhoneItem(nullptr).GetId(), 0u);
}

// What one SetType call left behind. The label is a copy because the item it came from is gone
// when the caller looks at it.
struct TypeResult {
    bool accepted;
    int type;
    std::wstring label;
};

// Gives five item classes with five different enums one common signature, so that a single table
// can hold them. Each call works on a fresh item, which is why a refused type is expected to show
// an empty label and not an earlier one.
template <typename Item, typename Type>
TypeResult SetTypeOf(int type, const wchar_t* label) {
    Contact owner;
    Item item(&owner);
    const bool accepted = item.SetType(static_cast<Type>(type), label);
    return {accepted, item.GetType(), item.GetLabel()};
}

// SetType of the five kinds that keep a type byte and a label.
TEST_F(ContactItemTest, CustomTypesNeedALabelOfTheirKindsLength) {
    struct Case {
        const char* kind;
        TypeResult (*setType)(int, const wchar_t*);
        int type;
        int labelLength;  // -1: null
        bool accepted;
        int lastError;
    };
    const auto phone = &SetTypeOf<vexa::PhoneItem, vexa::PhoneType>;
    const auto email = &SetTypeOf<vexa::EmailItem, vexa::EmailType>;
    const auto address = &SetTypeOf<vexa::AddressItem, vexa::AddressType>;
    const auto orga = &SetTypeOf<vexa::OrgaItem, vexa::OrgaType>;
    const auto web = &SetTypeOf<vexa::WebItem, vexa::WebType>;
    // Type 0 is the custom type and needs a label that is neither null nor empty. The upper limit
    // depends on the kind: an e-mail label may have 64 characters and fails at 65, as an address
    // label does, while phone, organisation and web accept 65 and phone even 300.
    const std::vector<Case> cases = {
        {"phone", phone, 0, 0, false, err_invalid_param},
        {"phone", phone, 0, -1, false, err_invalid_param},
        {"phone", phone, 0, 65, true, kUntouched},
        {"phone", phone, 0, 300, true, kUntouched},
        {"email", email, 0, 0, false, err_invalid_param},
        {"email", email, 0, 64, true, kUntouched},
        {"email", email, 0, 65, false, err_text_too_long},
        {"address", address, 0, 65, false, err_text_too_long},
        {"address", address, 0, 1, true, kUntouched},
        {"orga", orga, 0, -1, false, err_invalid_param},
        {"orga", orga, 0, 65, true, kUntouched},
        {"web", web, 0, -1, false, err_invalid_param},
        {"web", web, 0, 65, true, kUntouched},
        // A real type needs no label and keeps none.
        {"email", email, vexa::email_work, -1, true, kUntouched},
        {"address", address, vexa::address_other, 100, true, kUntouched},
        {"web", web, vexa::web_blog, 5, true, kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kind << " type " << c.type << " label " << c.labelLength);
        korSetLastError(kUntouched);
        const std::wstring label(c.labelLength < 0 ? 0 : c.labelLength, L'L');
        const TypeResult result = c.setType(c.type, c.labelLength < 0 ? nullptr : label.c_str());
        EXPECT_EQ(result.accepted, c.accepted);
        EXPECT_EQ(korGetLastError(), c.lastError);
        // The type is compared only after an accepted call; for a refused one the table makes no
        // statement about it.
        if (c.accepted) {
            EXPECT_EQ(result.type, c.type);
        }
        // A label is expected back only for an accepted custom type. With address_other a label of
        // 100 characters is neither kept nor refused, so the length limit applies to custom types
        // alone.
        EXPECT_EQ(result.label, c.accepted && c.type == 0 ? label : L"");
    }
}

// A second custom label replaces the first. A real type clears it, and the label passed along with
// that type is ignored.
TEST_F(ContactItemTest, ChangingToARealTypeDropsTheCustomLabel) {
    Contact owner;
    vexa::PhoneItem phone(&owner);
    ASSERT_TRUE(phone.SetType(vexa::phone_custom, L"Boat"));
    ASSERT_TRUE(phone.SetType(vexa::phone_custom, L"Yacht"));
    EXPECT_STREQ(phone.GetLabel(), L"Yacht");
    ASSERT_TRUE(phone.SetType(vexa::phone_car, L"ignored"));
    EXPECT_EQ(phone.GetType(), vexa::phone_car);
    EXPECT_STREQ(phone.GetLabel(), L"");
}

TEST_F(ContactItemTest, PhoneNumbers) {
    struct Case {
        std::wstring number;
        bool isNull;
        bool accepted;
        int lastError;
    };
    // The length is checked before the characters: 201 blanks give err_text_too_long, not
    // err_invalid_format. The blank and the hyphen are refused here, yet a number such as
    // "010-12345678" that comes from the phone is read and kept, so this check belongs to adding
    // and not to reading.
    const std::vector<Case> cases = {
        {L"138 0013 8000", false, false, err_invalid_format},
        {L"138-0013", false, false, err_invalid_format},
        {L"0123456789+*,#pwPWnN", false, true, kUntouched},
        {L"", false, false, err_invalid_param},
        {L"", true, false, err_invalid_param},
        {std::wstring(200, L'1'), false, true, kUntouched},
        {std::wstring(201, L'1'), false, false, err_text_too_long},
        {std::wstring(201, L' '), false, false, err_text_too_long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number.size() << " characters");
        korSetLastError(kUntouched);
        Contact contact;
        // Starts as null so that a refused call can be seen to leave it alone. After success it
        // points at the contact's own item, which the contact keeps owning.
        vexa::PhoneItem* added = nullptr;
        EXPECT_EQ(contact.AddPhone(vexa::phone_mobile, nullptr,
                                   c.isNull ? nullptr : c.number.c_str(), &added),
                  c.accepted);
        EXPECT_EQ(korGetLastError(), c.lastError);
        ASSERT_EQ(contact.GetPhoneCount(), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(added, contact.GetPhone(0));
            EXPECT_EQ(added->GetNumber(), c.number);
            EXPECT_EQ(added->GetType(), vexa::phone_mobile);
        } else {
            EXPECT_EQ(added, nullptr);
        }
    }
}

// E-mail addresses, IM accounts and URLs must be there and fit.
TEST_F(ContactItemTest, RequiredTexts) {
    // One way to add a text to a contact. The lambdas capture nothing, so they convert to plain
    // function pointers and three calls with different parameters fit one table.
    struct Case {
        const char* what;
        bool (*add)(Contact&, const wchar_t*);
    };
    const std::vector<Case> adders = {
        {"email",
         [](Contact& c, const wchar_t* t) {
             return c.AddEmail(vexa::email_home, nullptr, t, nullptr);
         }},
        {"im", [](Contact& c, const wchar_t* t) { return c.AddIM(vexa::im_skype, t, nullptr); }},
        {"web", [](Contact& c,
                   const wchar_t* t) { return c.AddWeb(vexa::web_homepage, nullptr, t, nullptr); }},
    };
    // The limit is inclusive: 200 characters are accepted and 201 refused.
    const std::wstring longest(200, L'x');
    const std::wstring tooLong(201, L'x');
    for (const Case& adder : adders) {
        SCOPED_TRACE(adder.what);
        Contact contact;
        korSetLastError(kUntouched);
        EXPECT_FALSE(adder.add(contact, nullptr));
        EXPECT_EQ(korGetLastError(), err_invalid_param);
        EXPECT_FALSE(adder.add(contact, L""));
        EXPECT_EQ(korGetLastError(), err_invalid_param);
        EXPECT_FALSE(adder.add(contact, tooLong.c_str()));
        EXPECT_EQ(korGetLastError(), err_text_too_long);
        // The refusals above left err_text_too_long behind, so the marker is planted again to show
        // that the two accepted calls report nothing.
        korSetLastError(kUntouched);
        EXPECT_TRUE(adder.add(contact, longest.c_str()));
        // A text with a blank and without an at sign passes for all three kinds, so presence and
        // length are checked but not the form.
        EXPECT_TRUE(adder.add(contact, L"a b"));
        EXPECT_EQ(korGetLastError(), kUntouched);
        // Each adder fills just one of the three lists, so the sum is the length of that list: two
        // accepted texts, and nothing from the three refused ones.
        EXPECT_EQ(contact.GetEmailCount() + contact.GetIMCount() + contact.GetWebCount(), 2);
    }
}

// One bad field refuses the whole address: with a city of 201 characters the contact keeps no
// address at all, rather than one without a city.
TEST_F(ContactItemTest, AnAddressIsAddedOnlyWhenEveryFieldFits) {
    struct Case {
        const wchar_t* postalCode;
        std::size_t cityLength;
        bool accepted;
        int lastError;
    };
    // A postal code may be missing or empty, but a blank or a letter in it is a format error. The
    // city may be empty too.
    const std::vector<Case> cases = {
        {L"100080", 5, true, kUntouched},        {L"", 5, true, kUntouched},
        {nullptr, 0, true, kUntouched},          {L"100 080", 5, false, err_invalid_format},
        {L"SW1A", 5, false, err_invalid_format}, {L"100080", 201, false, err_text_too_long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.postalCode ? c.postalCode : L"(null)"));
        korSetLastError(kUntouched);
        Contact contact;
        const std::wstring city(c.cityLength, L'c');
        vexa::AddressItem* added = nullptr;
        // The state is passed as null and reads back as an empty text below, the same as a null
        // postal code does.
        EXPECT_EQ(contact.AddAddress(vexa::address_home, nullptr, L"1 Main St", city.c_str(),
                                     nullptr, c.postalCode, L"CN", &added),
                  c.accepted);
        EXPECT_EQ(korGetLastError(), c.lastError);
        EXPECT_EQ(contact.GetAddressCount(), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_STREQ(added->GetStreet(), L"1 Main St");
            EXPECT_EQ(added->GetCity(), city);
            EXPECT_STREQ(added->GetState(), L"");
            EXPECT_STREQ(added->GetPostalCode(), c.postalCode ? c.postalCode : L"");
            EXPECT_STREQ(added->GetCountry(), L"CN");
        }
    }
}

TEST_F(ContactItemTest, CombinedAddress) {
    struct Case {
        const wchar_t* street;
        const wchar_t* city;
        const wchar_t* state;
        const wchar_t* postalCode;
        const wchar_t* country;
        const wchar_t* combined;
    };
    // Separators belong to the field before them and stay when nothing follows, as in
    // "Springfield, " and "IL 62701 ". The comma also comes when there is a street but no city,
    // which gives "1 Main St , USA". With neither street nor city there is no comma, and a country
    // alone stands by itself.
    const std::vector<Case> cases = {
        {L"1 Main St", L"Springfield", L"IL", L"62701", L"USA",
         L"1 Main St Springfield, IL 62701 USA"},
        {L"", L"Springfield", L"", L"", L"", L"Springfield, "},
        {L"", L"", L"", L"", L"USA", L"USA"},
        {L"", L"", L"IL", L"62701", L"", L"IL 62701 "},
        {L"1 Main St", L"", L"", L"", L"USA", L"1 Main St , USA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.combined);
        Contact owner;
        vexa::AddressItem address(&owner);
        address.SetStreet(c.street);
        address.SetCity(c.city);
        address.SetState(c.state);
        address.SetPostalCode(c.postalCode);
        address.SetCountry(c.country);
        EXPECT_EQ(address.GetCombinedName(), c.combined);
    }
}

TEST_F(ContactItemTest, CombinedOrganisationIsCutToItsBuffer) {
    Contact owner;
    vexa::OrgaItem orga(&owner);
    orga.SetCompany(L"Vexa");
    orga.SetPosition(L"Engineer");
    orga.SetDepartment(nullptr);
    // The order is position, department, company with a blank between them. A null department
    // counts as empty but keeps its place, hence two blanks.
    EXPECT_STREQ(orga.GetCombinedName(), L"Engineer  Vexa");

    const std::wstring part(300, L'p');
    orga.SetCompany(part.c_str());
    orga.SetPosition(part.c_str());
    orga.SetDepartment(part.c_str());
    const std::wstring combined = orga.GetCombinedName();
    // The full text would have 300 + 1 + 300 + 1 + 300 = 902 characters. It is cut to 511, so the
    // position, a blank, the department's place and the company end after 300 + 1 + 210
    // characters, and the company is lost.
    EXPECT_EQ(combined, (part + L" " + part + L" " + part).substr(0, 511));
}

// Each thread has a buffer of its own: one thread's call does not change the text that
// another thread holds.
TEST_F(ContactItemTest, CombinedOrganisationBufferBelongsToTheCallingThread) {
    Contact owner;
    vexa::OrgaItem mine(&owner);
    mine.SetCompany(L"Mine");
    // The pointer is kept and not a copy of the text, since the test is about the buffer behind
    // it.
    const wchar_t* held = mine.GetCombinedName();

    std::thread other([&owner] {
        vexa::OrgaItem theirs(&owner);
        theirs.SetCompany(L"Theirs");
        EXPECT_STREQ(theirs.GetCombinedName(), L"  Theirs");
    });
    // The other thread must have finished its call before the held text is checked. It also uses
    // owner by reference, and a thread that is still joinable when destroyed ends the program.
    other.join();
    // The two leading blanks stand for the empty position and department.
    EXPECT_STREQ(held, L"  Mine");
}

TEST_F(ContactItemTest, InstantMessagingProtocol) {
    struct Case {
        int set;
        vexa::ImType read;
    };
    // SetType accepts any number here, and one it does not know is read back as im_none instead of
    // being refused. That holds for 42 as well as for the negative value.
    const std::vector<Case> cases = {
        {vexa::im_aim, vexa::im_aim},
        {vexa::im_netmeeting, vexa::im_netmeeting},
        {vexa::im_none, vexa::im_none},
        {42, vexa::im_none},
        {-1, vexa::im_none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Contact owner;
        vexa::ImItem im(&owner);
        EXPECT_TRUE(im.SetType(static_cast<vexa::ImType>(c.set)));
        EXPECT_EQ(im.GetType(), c.read);
    }

    // The protocol travels as decimal text in data5.
    Contact contact;
    contact.SetId(7);
    ASSERT_TRUE(contact.AddIM(vexa::im_jabber, L"me@example.org", nullptr));
    ASSERT_TRUE(contact.AddIM(vexa::im_none, L"nobody", nullptr));
    // The record is decoded with the phone simulator's codec, so the check covers what the phone
    // would see and not what the item's getters say.
    const auto rows = DecodedByPhone(contact).Rows(vexa::phonesim::kRowIm);
    ASSERT_EQ(rows.size(), 2u);
    // The array counts from 0, so index 4 is data5. The "7" is the number of im_jabber; that the
    // contact's id is 7 as well has no part in it.
    EXPECT_EQ(rows[0].data[4], "7");
    EXPECT_EQ(rows[0].data[0], "me@example.org");
    // im_none is written as an empty column, not as a number.
    EXPECT_EQ(rows[1].data[4], "");
}

// The result of a delete tells whether a removed row was remembered for the phone, not whether the
// item went away. An item made on the PC has no row there, so its delete gives false and still
// takes effect.
TEST_F(ContactItemTest, DeletingAnItemMadeOnThePcFreesItWithoutRemembering) {
    Contact contact;
    vexa::WebItem* web = nullptr;
    ASSERT_TRUE(contact.AddWeb(vexa::web_work, nullptr, L"https://example.org", &web));
    ASSERT_TRUE(contact.AddWeb(vexa::web_blog, nullptr, L"https://blog.example.org", nullptr));

    Contact other;
    vexa::WebItem* foreign = nullptr;
    ASSERT_TRUE(other.AddWeb(vexa::web_work, nullptr, L"https://other.example.org", &foreign));
    // An item of another contact and null give false as well, but change nothing. The return value
    // cannot tell these cases from a real removal, which is why the count is checked.
    EXPECT_FALSE(contact.DeleteWeb(foreign));
    EXPECT_FALSE(contact.DeleteWeb(nullptr));
    EXPECT_EQ(contact.GetWebCount(), 2);

    // This frees the item, so web must not be used afterwards.
    EXPECT_FALSE(contact.DeleteWeb(web));
    ASSERT_EQ(contact.GetWebCount(), 1);
    EXPECT_STREQ(contact.GetWeb(0)->GetUrl(), L"https://blog.example.org");
    // One row, the blog, is left in the record. A remembered removal would have added a second
    // row.
    EXPECT_EQ(DecodedByPhone(contact).Rows(vexa::phonesim::kRowWeb).size(), 1u);
}

TEST_F(ContactItemTest, ACloneIsWrittenWithItsNewOwnersId) {
    Contact first;
    first.SetId(10);
    vexa::EmailItem* email = nullptr;
    ASSERT_TRUE(first.AddEmail(vexa::email_custom, L"Club", L"me@example.org", &email));

    Contact second;
    second.SetId(20);
    // The caller owns the clone, and the unique_ptr frees it. It belongs to second for its contact
    // id, but it is not in that contact's list of e-mails.
    std::unique_ptr<vexa::EmailItem> clone(email->Clone(&second));
    // Changed after cloning to show that the clone has texts of its own.
    email->SetEmail(L"changed@example.org");
    EXPECT_STREQ(clone->GetEmail(), L"me@example.org");
    EXPECT_STREQ(clone->GetLabel(), L"Club");

    // Written and read back: the row carries the owner's id and every field.
    CPackageStream stream;
    // The returned count equals the stream's length, so it can be used below to cut exactly one
    // byte off the row.
    const std::uint32_t written = clone->Serialize(&stream);
    EXPECT_EQ(written, stream.GetLength());
    // Writing leaves the position behind the row, so reading has to start from the beginning
    // again. A row begins with its own id, then the id of its contact: 20 from the new owner, not
    // 10 from the first.
    stream.SeekToBegin();
    EXPECT_EQ(stream.ReadInt64(), 0);   // row id
    EXPECT_EQ(stream.ReadInt64(), 20);  // contact id
    stream.SeekToBegin();
    vexa::EmailItem read(&first);
    ASSERT_TRUE(read.Deserialize(&stream));
    EXPECT_EQ(read.GetType(), vexa::email_custom);
    EXPECT_STREQ(read.GetLabel(), L"Club");
    EXPECT_STREQ(read.GetEmail(), L"me@example.org");

    // A row that breaks off changes nothing.
    CPackageStream cut;
    // The same row without its last byte, the shortest cut and so the one a reader would notice
    // last.
    cut.Write(stream.GetBuffer(), written - 1);
    cut.SeekToBegin();
    EXPECT_FALSE(read.Deserialize(&cut));
    EXPECT_STREQ(read.GetEmail(), L"me@example.org");
}

}  // namespace
