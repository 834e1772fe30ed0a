/*
 * Checks the mapping between vCard entries and contacts in both directions, without a phone. Card
 * text is written to a temporary file, loaded into a VCardList and turned into an import item,
 * whose one-line summary is compared with the expected text. The other way, a contact is written
 * to a card, saved, loaded and mapped back, which shows what survives and what the mapping drops.
 * Values that a contact does not accept are expected in the item's refused list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/contacts/csv/tests/contact_summary.h"
#include "app/contacts/vcard/vcard_file.h"
#include "app/contacts/vcard/vcard_mapping.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "outside/brisk/brisk.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

class VCardMappingTest : public vexa::test::TempFoldersTest {
  protected:
    std::wstring PathOf(const std::string& name) const {
        return vexa::text::Utf8ToWide(folders_.root() + "/" + name);
    }
    // The contacts of a vCard file with the given text.
    std::unique_ptr<VCardList> LoadText(const std::string& text) {
        // The file goes through the real loader, so unfolding, decoding and damaged cards are
        // covered too. The file name is fixed, so a later call in the same test overwrites the
        // earlier file; the list returned no longer needs it.
        auto list = std::make_unique<VCardList>();
        const int count =
            LoadVCardFile(list.get(), vexa::text::Utf8ToWide(folders_.WriteFile("in.vcf", text)));
        EXPECT_EQ(count, list->GetCount());
        return list;
    }
};

std::string ParamsOf(const VCardEntry* entry) {
    // Joins the parameters in stored order, so WORK followed by FAX gives "WORK,FAX" and an entry
    // without parameters gives an empty string.
    std::string out;
    for (const std::wstring& param : entry->Params()) {
        out += (out.empty() ? "" : ",") + vexa::text::WideToUtf8(param);
    }
    return out;
}

TEST_F(VCardMappingTest, ReadsEachPropertyByTheRulesInOrder) {
    // A summary part reads kind, type number, custom label and value: "phone:0:Office:1" is a
    // custom phone labelled Office with the number 1, and "phone:4::1" has no label. The order of
    // the rules matters where several types are given: FAX with WORK gives 4 rather than 3, and
    // CELL with HOME gives 2 rather than 1. Instant messengers come out in the mapping's own
    // order, with QQ first although the card starts with AIM.
    struct Case {
        const char* lines;    // inside BEGIN/END of a vCard 3.0
        const char* summary;  // "" when the contact yields nothing
    } cases[] = {
        {"TEL;TYPE=WORK,FAX:1", "phone:4::1"},
        {"TEL;TYPE=FAX:1", "phone:4::1"},
        {"TEL;TYPE=HOME,FAX:1", "phone:5::1"},
        {"TEL;TYPE=CELL,HOME:1", "phone:2::1"},
        {"TEL;TYPE=CAR:1\nTEL;TYPE=ISDN:2\nTEL;TYPE=VOICE:3",
         "phone:9::1; phone:11::2; phone:7::3"},
        {"TEL;TYPE=X-Office:1", "phone:0:Office:1"},
        {"TEL;TYPE=Office:1", "phone:0:Office:1"},
        {"TEL;TYPE=x-office:1", "phone:0:office:1"},
        {"TEL;TYPE=CELL:138 0013-8000", "phone:2::13800138000"},
        {"TEL;TYPE=CELL:(010) 1234 5678", "phone:2::01012345678"},
        {"TEL:555.010.0100", "phone:7::5550100100"},
        {"TEL;TYPE=WORK:+1 (555) 010-0199", "phone:3::+15550100199"},
        {"TEL;TYPE=X-:1", ""},  // a custom type without a label
        {"TEL:\nFN:x", "given=x"},
        {"TEL:abc\nFN:x", "given=x"},  // a number the contact refuses is dropped
        {"EMAIL;TYPE=INTERNET,WORK:a@b", "email:1::a@b"},
        {"EMAIL;TYPE=PREF:a@b\nEMAIL;TYPE=WORK:c@d", "email:1::a@b; email:2::c@d"},
        {"EMAIL;TYPE=X-Mine:a@b\nEMAIL:c@d", "email:0:Mine:a@b; email:3::c@d"},
        {"URL;TYPE=HOME:a\nURL;TYPE=BLOG:b\nURL;TYPE=WORK:c\nURL:d\nX-URL:e",
         "web:1::a; web:2::b; web:5::c; web:7::d; web:7::e"},
        {"URL;TYPE=X-Shop:a", "web:0:Shop:a"},
        {"FN:Solo", "given=Solo"},
        {"N:Fam;;;;\nFN:Other", "family=Fam"},
        {"N:Fam;Giv;Mid;Pre;Suf", "family=Fam; given=Giv; middle=Mid; prefix=Pre; suffix=Suf"},
        {"BDAY:1990-13-01\nFN:x", "given=x"},
        {"BDAY:19900506", "bday=1990-05-06"},
        {"BDAY:1990-05-06T00:00:00", "bday=1990-05-06"},
        {"BDAY:0000-05-06\nFN:x", "given=x"},
        {"ADR:;Ext;;;;;", "addr:3::Ext||||"},
        {"ADR;TYPE=HOME:;Ext;Street;City;Reg;100;CN", "addr:1::Street,Ext|City|Reg|100|CN"},
        {"ADR;TYPE=WORK:;;;;;;CN\nADR;TYPE=X-Lab:;;;;;;DE", "addr:2::||||CN; addr:0:Lab:||||DE"},
        {"ADR:;;;;;;", ""},
        {"CATEGORIES:Friends,Work", ""},
        {"CATEGORIES:Friends\nFN:x", "given=x; groups=Friends"},
        {"ORG:Acme;Dev\nTITLE:Boss\nNICKNAME:Ace", "nick=Ace; org=Acme/Boss/Dev"},
        {"NOTE:one\nNOTE:\nNOTE:two", "note=one; note=two"},
        {"X-AIM:a\nX-QQ:q\nX-MSN:m\nX-SKYPE:s\nX-GOOGLE-TALK:g\nX-YAHOO:y\nX-ICQ:i\nX-JABBER:j",
         "im:4:q; im:1:m; im:3:s; im:5:g; im:0:a; im:2:y; im:6:i; im:7:j"},
    };
    for (const Case& c : cases) {
        // Several properties in one case are separated by line feeds and end up in the same card.
        auto list = LoadText(std::string("BEGIN:VCARD\nVERSION:3.0\n") + c.lines + "\nEND:VCARD\n");
        ASSERT_EQ(list->GetCount(), 1) << c.lines;
        auto item = VCardToImportItem(list->GetAt(0), nullptr);
        // An empty summary stands for a null item, as for a card with nothing but categories. The
        // loop moves on here because the summary below dereferences the item.
        if (std::string(c.summary).empty()) {
            EXPECT_EQ(item, nullptr) << c.lines;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.lines;
        EXPECT_EQ(Summary(*item), c.summary) << c.lines;
    }
}

TEST_F(VCardMappingTest, ValuesTheContactRefusesAreNamedInTheItem) {
    auto list = LoadText(
        "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nTEL:1-800-FLOWERS\nTEL:138\nBDAY:1990-13-01\n"
        "NOTE:" +
        std::string(300, 'n') + "\nEND:VCARD\n");
    auto item = VCardToImportItem(list->GetAt(0), nullptr);
    ASSERT_NE(item, nullptr);
    // The good number between the refused values is kept: one bad value costs neither the contact
    // nor its other entries.
    EXPECT_EQ(Summary(*item), "given=Ann; phone:7::138");
    ASSERT_EQ(item->refused.size(), 3u);
    EXPECT_EQ(item->refused[0].field, ImportField::number);
    EXPECT_EQ(item->refused[0].value, L"1-800-FLOWERS");
    EXPECT_EQ(item->refused[1].field, ImportField::birthday);
    EXPECT_EQ(item->refused[1].value, L"1990-13-01");
    EXPECT_EQ(item->refused[2].field, ImportField::note);
    // The 300-character note is refused as a whole, and the list keeps its first 40 characters for
    // the message.
    EXPECT_EQ(item->refused[2].value, std::wstring(40, L'n'));
}

TEST_F(VCardMappingTest, APhoneticNameKeepsTheFormattedNameOut) {
    // The formatted name serves as given name when the card has no other name. A phonetic name
    // alone counts as one, so "Other" is not taken over. The card also has no VERSION line and is
    // still read.
    auto list = LoadText("BEGIN:VCARD\nX-PHONETIC-FIRST-NAME:zhang\nFN:Other\nEND:VCARD\n");
    auto item = VCardToImportItem(list->GetAt(0), nullptr);
    ASSERT_NE(item, nullptr);
    vexa::tagCONTACT_FORMATED_NAME name;
    item->contact->GetformatedName(&name);
    EXPECT_EQ(name.phoneticGivenName, L"zhang");
    EXPECT_EQ(name.givenName, L"");
}

TEST_F(VCardMappingTest, WritesTypeParametersAndLeavesUnwrittenTypesEmpty) {
    vexa::Contact contact;
    // The kinds are chosen so that some have a type parameter, some are custom and some have no
    // vCard form; the table below lists what each leaves in the card.
    ASSERT_TRUE(contact.AddPhone(vexa::phone_custom, L"Lab", L"1", nullptr));
    ASSERT_TRUE(contact.AddPhone(vexa::phone_work_fax, nullptr, L"2", nullptr));
    ASSERT_TRUE(
        contact.AddPhone(static_cast<vexa::PhoneType>(6), nullptr, L"3", nullptr));  // pager
    ASSERT_TRUE(contact.AddPhone(vexa::phone_home_fax, nullptr, L"4", nullptr));
    ASSERT_TRUE(contact.AddEmail(vexa::email_custom, L"Mine", L"a@b", nullptr));
    ASSERT_TRUE(contact.AddEmail(vexa::email_work, nullptr, L"c@d", nullptr));
    ASSERT_TRUE(contact.AddWeb(vexa::web_blog, nullptr, L"u", nullptr));
    ASSERT_TRUE(contact.AddWeb(vexa::web_ftp, nullptr, L"f", nullptr));
    ASSERT_TRUE(
        contact.AddAddress(vexa::address_work, nullptr, L"S", L"C", L"", L"", L"", nullptr));
    ASSERT_TRUE(contact.AddIM(vexa::im_netmeeting, L"n", nullptr));
    VCardContact card;
    ContactToVCard(&contact, &card);

    // Index i in a list belongs to the i-th value added to the contact. A type that is not written
    // still takes its place with an empty entry: the pager leaves phone 2 empty, so the home fax
    // stays at index 3. The custom phone and custom email keep their value but lose their label.
    struct Expected {
        VCardListKind list;
        int index;
        const char* params;
        const wchar_t* value;
    } expected[] = {
        {vcard_tel, 0, "", L"1"},        {vcard_tel, 1, "WORK,FAX", L"2"},
        {vcard_tel, 2, "", L""},         {vcard_tel, 3, "HOME,FAX", L"4"},
        {vcard_email, 0, "", L"a@b"},    {vcard_email, 1, "WORK", L"c@d"},
        {vcard_url, 0, "BLOG", L"u"},    {vcard_url, 1, "", L""},
        {vcard_address, 0, "WORK", L""},
    };
    for (const Expected& e : expected) {
        const VCardEntry* entry = card.GetAt(e.list, e.index);
        ASSERT_NE(entry, nullptr) << e.list << "/" << e.index;
        EXPECT_EQ(ParamsOf(entry), e.params) << e.list << "/" << e.index;
        EXPECT_STREQ(entry->GetValue(), e.value) << e.list << "/" << e.index;
    }
    EXPECT_FALSE(card.GetAt(vcard_tel, 2)->HasContent());  // the pager
    // An address has its content in the parts, which is why its plain value was expected to be
    // empty above.
    EXPECT_STREQ(card.GetAt(vcard_address, 0)->GetPart(vcard_adr_street), L"S");
    int ims = 0;
    // Adds up the entries of every messenger list, so the account cannot have slipped into a list
    // of another service.
    for (int list = vcard_im_aim; list <= vcard_im_jabber; ++list) {
        ims += card.GetCount(static_cast<VCardListKind>(list));
    }
    EXPECT_EQ(ims, 0);  // NetMeeting has no list

    // The custom phone comes back as other (7), without its label.
    VCardList list;
    VCardContact* written = list.AppendNew();
    ContactToVCard(&contact, written);
    ASSERT_TRUE(list.Save(PathOf("types.vcf").c_str()));
    // The list that was saved is also the one read into, and the count expected is still 1.
    ASSERT_EQ(LoadVCardFile(&list, PathOf("types.vcf")), 1);
    auto item = VCardToImportItem(list.GetAt(0), nullptr);
    ASSERT_NE(item, nullptr);
    // Pager, FTP address and NetMeeting account are gone after the file, since their entries were
    // empty or absent. The custom email returns as type 3, the one for an email without a type.
    EXPECT_EQ(Summary(*item),
              "phone:7::1; phone:4::2; phone:5::4; email:3::a@b; email:2::c@d; web:2::u; "
              "addr:2::S|C|||");
}

TEST_F(VCardMappingTest, AContactWithEveryKindSurvivesTheFileButForWhatTheMappingDrops) {
    // The groups are declared ahead of the contact, so they outlive the contact that is assigned
    // to them.
    vexa::Group friends;
    friends.SetName(L"Friends");
    vexa::Group work;
    work.SetName(L"工作");
    {
        vexa::Contact contact;
        vexa::tagCONTACT_FORMATED_NAME name{L"张",  L"三",    L"Dr.", L"Q",
                                            L"Jr.", L"zhang", L"san"};  // phonetic family, given
        ASSERT_TRUE(contact.SetformatedName(&name));
        contact.SetName(vexa::name_phonetic_middle, L"dropped");
        contact.SetNickname(L"小三");
        // Comma and semicolon separate values in a vCard, so these texts come back whole only if
        // they are escaped on writing and restored on reading. The web address and the first note
        // below test the same, the note with a line break and a backslash as well.
        contact.SetOrganize(L"Acme, Inc.", L"Boss", L"R&D; Lab");
        contact.AddPhone(vexa::phone_mobile, nullptr, L"13800138000", nullptr);
        contact.AddPhone(vexa::phone_home, nullptr, L"01012345678", nullptr);
        contact.AddPhone(vexa::phone_work, nullptr, L"+86*1#2,3", nullptr);
        contact.AddPhone(vexa::phone_car, nullptr, L"5", nullptr);
        contact.AddPhone(vexa::phone_isdn, nullptr, L"6", nullptr);
        contact.AddPhone(vexa::phone_other, nullptr, L"7", nullptr);
        contact.AddEmail(vexa::email_home, nullptr, L"home@example.com", nullptr);
        contact.AddEmail(vexa::email_other, nullptr, L"other@example.com", nullptr);
        contact.AddWeb(vexa::web_homepage, nullptr, L"http://a.example/?x=1,2;3", nullptr);
        contact.AddWeb(vexa::web_work, nullptr, L"http://w.example", nullptr);
        contact.AddWeb(vexa::web_other, nullptr, L"http://o.example", nullptr);
        contact.AddAddress(vexa::address_home, nullptr, L"长安街 1 号", L"北京", L"北京", L"100000",
                           L"中国", nullptr);
        contact.AddAddress(vexa::address_other, nullptr, L"Elm St", L"", L"", L"", L"US", nullptr);
        // Each account name carries its protocol number, so an account that came back under
        // another service would show: "im:4:acc4" is right, "im:4:acc1" would not be.
        for (int protocol = vexa::im_aim; protocol <= vexa::im_jabber; ++protocol) {
            contact.AddIM(static_cast<vexa::ImType>(protocol),
                          (L"acc" + std::to_wstring(protocol)).c_str(), nullptr);
        }
        contact.SetBirthday(L"1990-05-06");
        contact.AddRemark(L"line one\nline two, with; marks\\");
        contact.AddRemark(L"second note");
        // Holds a zero byte and both line break characters, which would be cut or changed if the
        // picture were handled as text.
        const unsigned char photo[] = {0xFF, 0xD8, 0x00, 0x0A, 0x0D, 0xFF, 0xD9};
        contact.SetIcon(photo, sizeof photo);
        contact.AssignToGroup(&friends);
        contact.AssignToGroup(&work);
        contact.SetFavorite(true);  // not part of a vCard

        VCardList list;
        ContactToVCard(&contact, list.AppendNew());
        ASSERT_TRUE(list.Save(PathOf("every.vcf").c_str()));

        VCardList back;
        ASSERT_EQ(LoadVCardFile(&back, PathOf("every.vcf")), 1);
        auto item = VCardToImportItem(back.GetAt(0), nullptr);
        ASSERT_NE(item, nullptr);
        // The messengers return in the order of the mapping, not in the order they were added,
        // while phones, emails, web addresses and postal addresses keep theirs.
        EXPECT_EQ(
            Summary(*item),
            "family=张; given=三; middle=Q; prefix=Dr.; suffix=Jr.; nick=小三; "
            "org=Acme, Inc./Boss/R&D; Lab; "
            "phone:2::13800138000; phone:1::01012345678; phone:3::+86*1#2,3; phone:9::5; "
            "phone:11::6; phone:7::7; "
            "email:1::home@example.com; email:3::other@example.com; "
            "web:1::http://a.example/?x=1,2;3; web:5::http://w.example; web:7::http://o.example; "
            "addr:1::长安街 1 号|北京|北京|100000|中国; addr:3::Elm St||||US; "
            "im:4:acc4; im:1:acc1; im:3:acc3; im:5:acc5; im:0:acc0; im:2:acc2; im:6:acc6; "
            "im:7:acc7; bday=1990-05-06; note=line one\nline two, with; marks\\; "
            "note=second note; groups=Friends,工作");
        // The expected summary does not show the phonetic names, so they are read from the contact
        // itself.
        vexa::tagCONTACT_FORMATED_NAME read;
        item->contact->GetformatedName(&read);
        EXPECT_EQ(read.phoneticFamilyName, L"zhang");
        EXPECT_EQ(read.phoneticGivenName, L"san");
        ASSERT_EQ(item->contact->GetIconSize(), sizeof photo);
        // Both strings are built with an explicit length, so the comparison goes on past the zero
        // byte.
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(item->contact->GetIcon()), sizeof photo),
            std::string(reinterpret_cast<const char*>(photo), sizeof photo));
    }
}

TEST_F(VCardMappingTest, VCard21AndDamagedFiles) {
    // The escaped bytes are UTF-8: E7 8E 8B is 王 and E4 BA 94 is 五. The phone has the bare
    // parameter CELL, as vCard 2.1 allows, and must map like TYPE=CELL. The second card is cut off
    // before its end.
    auto list = LoadText(
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B;=E4=BA=94;;;\r\n"
        "TEL;CELL:139-0000-0000\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:cut");
    // The cut card is left out without taking the complete one before it along.
    ASSERT_EQ(list->GetCount(), 1);
    auto item = VCardToImportItem(list->GetAt(0), nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Summary(*item), "family=王; given=五; phone:2::13900000000");
    VCardList missing;
    // A file that does not exist and a null list both give a count of 0.
    EXPECT_EQ(LoadVCardFile(&missing, PathOf("none.vcf")), 0);
    EXPECT_EQ(LoadVCardFile(nullptr, PathOf("none.vcf")), 0);
}

}  // namespace
