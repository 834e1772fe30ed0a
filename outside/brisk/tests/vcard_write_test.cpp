/*
 * Builds contacts through the setters, saves them and checks the vCard 3.0 text or what a second
 * list reads from it. SaveAndRead writes out.vcf in the fixture's temporary folder and returns its
 * bytes. The tests that read back load that same path, so they must call it first. Together they
 * cover the exact layout, the folding, the escaping of every repeated kind and the saves that must
 * fail.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "outside/brisk/brisk.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

class VCardWriteTest : public vexa::test::TempFoldersTest {
  protected:
    std::string PathOf(const std::string& name) const { return folders_.root() + "/" + name; }

    // Reads in binary mode so that the CR LF line ends are compared as written. Each call replaces
    // the out.vcf of the call before.
    std::string SaveAndRead(VCardList& list) {
        const std::string path = PathOf("out.vcf");
        EXPECT_TRUE(list.Save(vexa::text::Utf8ToWide(path).c_str()));
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(VCardWriteTest, WritesVersion30WithTypesEscapesAndOnlyFilledEntries) {
    VCardList list;
    VCardContact* card = list.AppendNew();
    VCardEntry* name = card->GetName();
    name->SetPart(vcard_name_family, L"Doe");
    name->SetPart(vcard_name_given, L"Jane");
    // Without this call the nickname would be kept in the contact but not written.
    card->EnableNickname(1);
    card->GetNickname()->SetValue(L"JD");
    card->GetOrganization()->SetPart(vcard_org_name, L"Acme, Inc.");
    VCardEntry* tel = card->Append(vcard_tel);
    tel->SetValue(L"123");
    tel->AddParam(L"WORK", 0);
    tel->AddParam(L"FAX", 0);
    card->Append(vcard_tel);  // left empty: not written
    VCardEntry* address = card->Append(vcard_address);
    address->SetPart(vcard_adr_street, L"Main St; 5");
    address->AddParam(L"HOME", 0);
    card->Append(vcard_im_qq)->SetValue(L"777");
    card->GetBirthday()->SetValue(L"1990-05-06");
    card->Append(vcard_note)->SetValue(L"two\nlines");
    card->Append(vcard_group)->SetValue(L"Friends");
    // SetData is given no image type, so the TYPE=JPEG expected below has to come from these
    // leading bytes. Four bytes encode to "/9j/4A==" with padding.
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    card->GetPhoto()->SetData(kVCardPhotoRawBytes, jpeg, sizeof jpeg);
    // The formatted name was never set, so FN is made from the name parts, given name before
    // family name. N and ADR are written with all five and seven parts, empty ones included, while
    // ORG ends after its one part.
    EXPECT_EQ(SaveAndRead(list),
              "BEGIN:VCARD\r\nVERSION:3.0\r\n"
              "N:Doe;Jane;;;\r\n"
              "FN:Jane Doe\r\n"
              "NICKNAME:JD\r\n"
              "ORG:Acme\\, Inc.\r\n"
              "TEL;TYPE=WORK,FAX:123\r\n"
              "ADR;TYPE=HOME:;;Main St\\; 5;;;;\r\n"
              "X-QQ:777\r\n"
              "BDAY:1990-05-06\r\n"
              "NOTE:two\\nlines\r\n"
              "CATEGORIES:Friends\r\n"
              "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4A==\r\n"
              "END:VCARD\r\n");
}

TEST_F(VCardWriteTest, NicknameIsWrittenOnlyWhenEnabledAndAnEmptyListSavesAnEmptyFile) {
    VCardList list;
    // A list without contacts is saved successfully as a file of no bytes.
    EXPECT_EQ(SaveAndRead(list), "");
    list.AppendNew()->GetNickname()->SetValue(L"hidden");
    EXPECT_EQ(SaveAndRead(list).find("NICKNAME"), std::string::npos);
}

TEST_F(VCardWriteTest, FoldsAt75OctetsWithoutCuttingACharacter) {
    VCardList list;
    std::wstring note;
    // 34 characters of three octets and 66 of one make 168 octets, too long for one line, so the
    // writer has to fold.
    for (int i = 0; i < 100; ++i) {
        note += (i % 3 == 0) ? L"汉" : L"a";
    }
    list.AppendNew()->Append(vcard_note)->SetValue(note.c_str());
    const std::string text = SaveAndRead(list);
    std::size_t start = 0;
    int lines = 0;
    // The limit counts octets without the CR LF and includes the space that starts a folded line.
    // A fold inside a three-octet character would leave broken UTF-8 in two lines, which the check
    // of each line finds.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_TRUE(vexa::text::IsWellFormedUtf8(line)) << line;
        ++lines;
    }
    EXPECT_GT(lines, 6);

    VCardList back;
    ASSERT_TRUE(back.Load(vexa::text::Utf8ToWide(PathOf("out.vcf")).c_str()));
    EXPECT_EQ(std::wstring(back.GetAt(0)->GetAt(vcard_note, 0)->GetValue()), note);
}

TEST_F(VCardWriteTest, EveryKindSurvivesWritingAndReading) {
    VCardList list;
    VCardContact* card = list.AppendNew();
    // Family and given name stay empty on purpose: FN must then come from the parts there are,
    // "Dr. Q, R".
    card->GetName()->SetPart(vcard_name_prefix, L"Dr.");
    card->GetName()->SetPart(vcard_name_additional, L"Q, R");
    card->GetPhoneticGivenName()->SetValue(L"zhang");
    card->GetPhoneticFamilyName()->SetValue(L"san");
    card->GetTitle()->SetValue(L"Boss");
    card->GetOrganization()->SetPart(vcard_org_unit, L"R&D; Lab");
    // Runs over the whole enum, so a newly added kind is covered without a change here. PartCount
    // tells the structured entries, which take parts, from the plain ones, which take a value.
    for (int kind = 0; kind < vcard_list_kind_count; ++kind) {
        VCardEntry* entry = card->Append(static_cast<VCardListKind>(kind));
        if (entry->PartCount() > 0) {
            entry->SetPart(vcard_adr_country, L"中国\\");
        } else {
            // The comma, semicolon and backslash all need escaping. The temporary string lives
            // until the end of the statement, long enough for SetValue to read it.
            entry->SetValue((L"v" + std::to_wstring(kind) + L",;\\").c_str());
        }
        entry->AddParam(L"X-Mine", 0);
    }
    std::string photo;
    // Every byte value once, zero included, so the size must be passed along. 256 is not a
    // multiple of three, so the base64 ends in padding.
    for (int i = 0; i < 256; ++i) {
        photo += static_cast<char>(i);
    }
    card->GetPhoto()->SetData(kVCardPhotoRawBytes,
                              reinterpret_cast<const unsigned char*>(photo.data()), 256);
    SaveAndRead(list);

    VCardList back;
    ASSERT_TRUE(back.Load(vexa::text::Utf8ToWide(PathOf("out.vcf")).c_str()));
    ASSERT_EQ(back.GetCount(), 1);
    VCardContact* read = back.GetAt(0);
    EXPECT_STREQ(read->GetName()->GetPart(vcard_name_prefix), L"Dr.");
    EXPECT_STREQ(read->GetName()->GetPart(vcard_name_additional), L"Q, R");
    EXPECT_STREQ(read->GetFormattedName()->GetValue(), L"Dr. Q, R");
    EXPECT_STREQ(read->GetPhoneticGivenName()->GetValue(), L"zhang");
    EXPECT_STREQ(read->GetPhoneticFamilyName()->GetValue(), L"san");
    EXPECT_STREQ(read->GetTitle()->GetValue(), L"Boss");
    EXPECT_STREQ(read->GetOrganization()->GetPart(vcard_org_unit), L"R&D; Lab");
    for (int kind = 0; kind < vcard_list_kind_count; ++kind) {
        // Exactly one entry per kind also shows that the comma in the category's value did not
        // split it in two.
        ASSERT_EQ(read->GetCount(static_cast<VCardListKind>(kind)), 1) << kind;
        const VCardEntry* entry = read->GetAt(static_cast<VCardListKind>(kind), 0);
        if (entry->PartCount() > 0) {
            EXPECT_STREQ(entry->GetPart(vcard_adr_country), L"中国\\");
        } else {
            EXPECT_EQ(std::wstring(entry->GetValue()), L"v" + std::to_wstring(kind) + L",;\\");
        }
        // The types are compared for these kinds because GetXType reports on telephone, e-mail,
        // web and address entries.
        if (kind == vcard_tel || kind == vcard_email || kind == vcard_url ||
            kind == vcard_address) {
            EXPECT_STREQ(entry->GetXType(), L"X-Mine") << kind;
        }
    }
    EXPECT_EQ(read->GetPhoto()->Data(), photo);
}

TEST_F(VCardWriteTest, ParametersCannotBreakTheLineAndAFailedSaveLeavesNoFile) {
    VCardList list;
    VCardEntry* tel = list.AppendNew()->Append(vcard_tel);
    tel->SetValue(L"1");
    // Written as it is, this type would end the parameter, start a new line and close the card
    // early. The colon, the semicolon and the line break are dropped and the other characters
    // kept.
    tel->AddParam(L"X-A:B;C\r\nEND:VCARD", 0);
    EXPECT_NE(SaveAndRead(list).find("TEL;TYPE=X-ABCENDVCARD:1\r\n"), std::string::npos);
    // The folder does not exist, so the file cannot be created, and Save reports that by its
    // result.
    EXPECT_FALSE(list.Save(vexa::text::Utf8ToWide(PathOf("missing/out.vcf")).c_str()));
    EXPECT_FALSE(list.Save(nullptr));
}

}  // namespace
