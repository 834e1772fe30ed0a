/*
 * Feeds small vCard texts to the reader and checks the contacts that come out. The fixture writes
 * each text to a file in a temporary folder, loads it by path and hands back the list, from which
 * the tests fetch contacts and entries and compare them as UTF-8. The first tests take versions
 * 2.1, 3.0 and 4.0 in turn, each with its own encodings, folding and type syntax. The later ones
 * fix which input makes a load fail, and what the list holds then.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "outside/brisk/brisk.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

class VCardReadTest : public vexa::test::TempFoldersTest {
  protected:
    // Loads the text as a file; `loaded` receives Load's result.
    std::unique_ptr<VCardList> Load(const std::string& text, bool* loaded = nullptr) {
        std::unique_ptr<VCardList> list(LVCARD_NewMultiContactVcard());
        const bool ok =
            list->Load(vexa::text::Utf8ToWide(folders_.WriteFile("in.vcf", text)).c_str());
        // A test that does not ask for the result expects success, so a failed load is reported
        // here.
        if (loaded) {
            *loaded = ok;
        } else {
            EXPECT_TRUE(ok);
        }
        return list;
    }
};

std::string U8(const wchar_t* text) {
    return vexa::text::WideToUtf8(text);
}

// Gives the types in file order and with the file's own spelling, while HasParam compares without
// regard to case.
std::vector<std::string> TypesOf(const VCardEntry* entry) {
    std::vector<std::string> types;
    for (const std::wstring& type : entry->Params()) {
        types.push_back(vexa::text::WideToUtf8(type));
    }
    return types;
}

using Types = std::vector<std::string>;

TEST_F(VCardReadTest, Version21QuotedPrintableCharsetsAndBareTypes) {
    // Each line tries one 2.1 habit: raw GB2312 bytes, bare types, a quoted-printable value
    // continued after a final "=", an escaped semicolon, and a base64 photo that runs over an
    // indented line and ends at a blank one.
    auto list = Load(
        "BEGIN:VCARD\r\n"
        "VERSION:2.1\r\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0;=E4=B8=89;;;\r\n"
        "FN;CHARSET=GB2312:\xD5\xC5\xC8\xFD\r\n"
        "TEL;HOME;FAX:010-1234\r\n"
        "TEL;X-Office;VOICE:555\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:first line=0D=0A=\r\n"
        "second =3D line\r\n"
        "ADR;WORK:;;Main St\\; 5;Town;;;\r\n"
        "EMAIL;INTERNET;PREF:a@b.c\r\n"
        "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/\r\n"
        "  AAEC\r\n"
        "\r\n"
        "END:VCARD\r\n");
    ASSERT_EQ(list->GetCount(), 1);
    VCardContact* card = list->GetAt(0);
    EXPECT_EQ(U8(card->GetName()->GetPart(vcard_name_family)), "张");
    EXPECT_EQ(U8(card->GetName()->GetPart(vcard_name_given)), "三");
    // The N value has four semicolons and so five parts. The suffix is empty but appeared in the
    // file, which is what HasPart reports.
    EXPECT_TRUE(card->GetName()->HasPart(vcard_name_suffix));
    EXPECT_EQ(U8(card->GetFormattedName()->GetValue()), "张三");
    ASSERT_EQ(card->GetCount(vcard_tel), 2);
    EXPECT_EQ(TypesOf(card->GetAt(vcard_tel, 0)), (Types{"HOME", "FAX"}));
    EXPECT_EQ(U8(card->GetAt(vcard_tel, 0)->GetValue()), "010-1234");
    // HOME and FAX are both standard for a telephone, so there is no type of its own to report.
    EXPECT_EQ(card->GetAt(vcard_tel, 0)->GetXType(), nullptr);
    EXPECT_EQ(U8(card->GetAt(vcard_tel, 1)->GetXType()), "X-Office");
    // The encoded =0D=0A stays in the value as CR LF. The "=" at the line's end is a soft break
    // that vanishes with the line end, and =3D is a literal equals sign.
    EXPECT_EQ(U8(card->GetAt(vcard_note, 0)->GetValue()), "first line\r\nsecond = line");
    // The escaped semicolon does not end the part, so the street is still part 2 and the town part
    // 3.
    EXPECT_EQ(U8(card->GetAt(vcard_address, 0)->GetPart(vcard_adr_street)), "Main St; 5");
    EXPECT_EQ(U8(card->GetAt(vcard_address, 0)->GetPart(vcard_adr_locality)), "Town");
    EXPECT_TRUE(card->GetAt(vcard_email, 0)->HasParam(L"pref"));
    unsigned size = 0;
    const unsigned char* photo = card->GetPhoto()->GetData(kVCardPhotoRawBytes, &size);
    // The two photo lines join to eight base64 characters, which make six bytes. The expected
    // string needs its explicit length because it contains a zero byte.
    ASSERT_EQ(size, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(photo), size),
              std::string("\xFF\xD8\xFF\x00\x01\x02", 6));
}

TEST_F(VCardReadTest, Version30FoldingEscapesAndTypeLists) {
    // The lines end in a bare LF here. Folds begin with a space in N and with a tab in PHOTO, and
    // types come both as a comma list and as repeated TYPE parameters.
    auto list = Load(
        "BEGIN:VCARD\nVERSION:3.0\n"
        "N:Doe;Jo\n hn;;;\n"
        "TEL;TYPE=WORK,FAX:1\n"
        "TEL;TYPE=home;TYPE=fax:2\n"
        "NOTE:a\\,b\\;c\\\\d\\ne\n"
        "ORG:Acme\\, Inc.\n"
        "CATEGORIES:Friends,Work\\,Life\n"
        "item1.X-QQ:12345\n"
        "X-PHONETIC-FIRST-NAME:Jon\n"
        "NICKNAME:JJ\n"
        "PHOTO;ENCODING=b;TYPE=PNG:iVBO\n"
        "\tRw==\n"
        "END:VCARD\n");
    ASSERT_EQ(list->GetCount(), 1);
    VCardContact* card = list->GetAt(0);
    EXPECT_EQ(U8(card->GetName()->GetPart(vcard_name_given)), "John");
    EXPECT_EQ(TypesOf(card->GetAt(vcard_tel, 0)), (Types{"WORK", "FAX"}));
    EXPECT_EQ(TypesOf(card->GetAt(vcard_tel, 1)), (Types{"home", "fax"}));
    EXPECT_TRUE(card->GetAt(vcard_tel, 1)->HasParam(L"HOME"));
    EXPECT_EQ(U8(card->GetAt(vcard_note, 0)->GetValue()), "a,b;c\\d\ne");
    EXPECT_EQ(U8(card->GetOrganization()->GetPart(vcard_org_name)), "Acme, Inc.");
    EXPECT_TRUE(card->GetOrganization()->HasPart(vcard_org_name));
    // ORG has a single part in the file, so the unit never appeared, unlike the empty suffix in
    // the 2.1 test.
    EXPECT_FALSE(card->GetOrganization()->HasPart(vcard_org_unit));
    // A bare comma separates categories and an escaped one belongs to the name, so three words
    // give two entries.
    ASSERT_EQ(card->GetCount(vcard_group), 2);
    EXPECT_EQ(U8(card->GetAt(vcard_group, 1)->GetValue()), "Work,Life");
    // The "item1." group prefix is not part of the property name.
    EXPECT_EQ(U8(card->GetAt(vcard_im_qq, 0)->GetValue()), "12345");
    EXPECT_EQ(U8(card->GetPhoneticGivenName()->GetValue()), "Jon");
    EXPECT_TRUE(card->IsNicknameEnabled());
    EXPECT_EQ(card->GetPhoto()->Data(), std::string("\x89PNG", 4));
    // GetBirthday makes the entry on this call; it is not present because the file had no BDAY.
    EXPECT_FALSE(card->GetBirthday()->IsPresent());
}

TEST_F(VCardReadTest, Version40QuotedTypesAddressesAndDataPhotos) {
    auto list = Load(
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\n"
        "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+1-555\r\n"
        "BDAY:--0506\r\n"
        "PHOTO:data:image/jpeg;base64,/9j/\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob\r\nPHOTO;VALUE=uri:http://x/y.jpg\r\nEND:VCARD\r\n");
    ASSERT_EQ(list->GetCount(), 2);
    VCardContact* ann = list->GetAt(0);
    // The quoted "cell,voice" is still a list and gives two types.
    EXPECT_EQ(TypesOf(ann->GetAt(vcard_tel, 0)), (Types{"cell", "voice"}));
    // The "tel:" scheme of the URI is taken off the number.
    EXPECT_EQ(U8(ann->GetAt(vcard_tel, 0)->GetValue()), "+1-555");
    EXPECT_EQ(U8(ann->GetBirthday()->GetValue()), "--0506");
    EXPECT_EQ(ann->GetPhoto()->Data(), "\xFF\xD8\xFF");
    // A photo given as a link brings no bytes, so the entry stays not present while the contact
    // itself is read.
    EXPECT_FALSE(list->GetAt(1)->GetPhoto()->IsPresent());
}

TEST_F(VCardReadTest, GbkWithoutCharsetAndByteOrderMark) {
    // After the UTF-8 byte-order mark comes a name whose bytes are not valid UTF-8 and carry no
    // CHARSET. They are read as GBK, so the mark does not settle the encoding of values.
    auto list = Load(
        "\xEF\xBB\xBF"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:\xC0\xEE\xCB\xC4\r\nEND:VCARD\r\n");
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(U8(list->GetAt(0)->GetFormattedName()->GetValue()), "李四");
}

TEST_F(VCardReadTest, DamageKeepsTheContactsBeforeIt) {
    const std::string two =
        "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n";
    // Damage ends the load: the two good cards after the junk are not read, and a contact with
    // broken base64 is dropped whole. Blank lines, a stray line inside a card and a nested card
    // are no damage. In the AGENT case the inner END must not close the outer card, which would
    // leave the last END without a BEGIN.
    struct Case {
        const char* name;
        std::string text;
        int count;
        bool loaded;
    } cases[] = {
        {"whole", two, 2, true},
        {"empty file", "", 0, true},
        {"blank lines only", "\r\n\r\n", 0, true},
        {"cut inside a contact", two + "BEGIN:VCARD\r\nFN:C\r\nTEL:1", 2, false},
        {"junk outside", two + "\x01\x02garbage\r\n" + two, 2, false},
        {"property outside", "FN:x\r\n" + two, 0, false},
        {"end without begin", "END:VCARD\r\n" + two, 0, false},
        {"broken base64", two + "BEGIN:VCARD\r\nPHOTO;ENCODING=b:ab*d\r\nEND:VCARD\r\n", 2, false},
        {"header beyond its limit", two + "BEGIN:VCARD\r\nX" + std::string(70000, 'A') + ":1\r\n",
         2, false},
        {"stray line inside is passed over",
         "BEGIN:VCARD\r\nFN:A\r\nno colon here\r\nEND:VCARD\r\n", 1, true},
        {"nested agent passed over",
         "BEGIN:VCARD\r\nFN:A\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Inner\r\nEND:VCARD\r\nEND:VCARD\r\n",
         1, true},
    };
    for (const Case& c : cases) {
        bool loaded = false;
        auto list = Load(c.text, &loaded);
        EXPECT_EQ(list->GetCount(), c.count) << c.name;
        EXPECT_EQ(loaded, c.loaded) << c.name;
    }
}

TEST_F(VCardReadTest, LoadReplacesTheListAndAMissingFileFails) {
    auto list = Load("BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\n");
    // A failed open still empties the list, so contact A from the earlier load is gone.
    EXPECT_FALSE(list->Load(L"/no/such/file.vcf"));
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_FALSE(list->Load(nullptr));
}

TEST_F(VCardReadTest, SingleValuedPropertiesKeepTheFirst) {
    // The second BDAY neither replaces the first nor counts as damage.
    auto list = Load("BEGIN:VCARD\r\nBDAY:1990-01-02\r\nBDAY:2000-01-01\r\nEND:VCARD\r\n");
    EXPECT_EQ(U8(list->GetAt(0)->GetBirthday()->GetValue()), "1990-01-02");
}

}  // namespace
