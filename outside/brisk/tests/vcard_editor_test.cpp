// VCardEditor: changed properties are written anew in the card's own version, new ones go
// before END, and every other byte of the card stays as it was.
#include "outside/brisk/vcard_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/text_convert.h"

namespace {

std::string U8(const wchar_t* text) {
    return vexa::text::WideToUtf8(text);
}

// A card of another program: a photo, categories, IM, two e-mails, X- properties, a group
// prefix, folded lines and a two-line note.
const std::string kOtherProgramCard =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Another Tool//EN\r\n"
    "UID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\r\n"
    "N:Lee;Ann;;Dr.;\r\n"
    "FN:Ann Lee\r\n"
    "ORG:Example Inc.;Research;Lab 4\r\n"
    "item1.TEL;TYPE=CELL,pref:+1 555 0100\r\n"
    "EMAIL;TYPE=HOME:ann@home.example\r\n"
    "EMAIL;TYPE=WORK:ann@work.example\r\n"
    "X-JABBER:ann@chat.example\r\n"
    "CATEGORIES:Friends,Chess\r\n"
    "NOTE:first line\\nsecond line with a long text that the writer folded at seve\r\n"
    " nty-five octets\r\n"
    "X-CUSTOM;X-PARAM=\"a:b\":kept as it is\r\n"
    "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n"
    "END:VCARD\r\n";

// In this 3.0 card the edits touch one value, one structured property and two added lines, and the
// whole text is compared, so a stray change anywhere else fails the test.
TEST(VCardEditor, UntouchedLinesStayByteForByte) {
    VCardEditor editor;
    ASSERT_TRUE(editor.Load(kOtherProgramCard));
    VCardContact* card = editor.Card();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(editor.Changed());
    // With no edit made, the text comes back exactly as loaded, including the folded note and the
    // quoted parameter.
    EXPECT_EQ(editor.Text(), kOtherProgramCard);

    // The card has no TITLE line, so GetTitle makes an entry that has no source range in the text.
    // Setting a value on it adds no line; new properties go through AddValue.
    editor.SetValue(*card->GetTitle(), L"not read, so left alone");
    // Index 1 is the second EMAIL line. It is rewritten where it stands with its TYPE=WORK kept,
    // and the HOME line before it is unaffected.
    editor.SetValue(*card->GetAt(vcard_email, 1), L"ann@new.example");
    // Two parts are given for a property with three, and the third, "Lab 4", must survive. The
    // comma inside the name is written as "\,".
    editor.SetParts(*card->GetOrganization(), {L"New, Corp", L"Research"});
    // Added lines go in front of END in the order of the calls, so TEL comes before NOTE. In a 3.0
    // card the type is written as TYPE=HOME.
    editor.AddValue("TEL", {L"HOME"}, L"010 1234");
    editor.AddValue("NOTE", {}, L"a; b\nc");
    const std::string expected =
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "PRODID:-//Another Tool//EN\r\n"
        "UID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\r\n"
        "N:Lee;Ann;;Dr.;\r\n"
        "FN:Ann Lee\r\n"
        "ORG:New\\, Corp;Research;Lab 4\r\n"
        "item1.TEL;TYPE=CELL,pref:+1 555 0100\r\n"
        "EMAIL;TYPE=HOME:ann@home.example\r\n"
        "EMAIL;TYPE=WORK:ann@new.example\r\n"
        "X-JABBER:ann@chat.example\r\n"
        "CATEGORIES:Friends,Chess\r\n"
        "NOTE:first line\\nsecond line with a long text that the writer folded at seve\r\n"
        " nty-five octets\r\n"
        "X-CUSTOM;X-PARAM=\"a:b\":kept as it is\r\n"
        "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n"
        "TEL;TYPE=HOME:010 1234\r\n"
        "NOTE:a\\; b\\nc\r\n"
        "END:VCARD\r\n";
    EXPECT_EQ(editor.Text(), expected);

    // Loading the result shows that it still parses. Unfolding drops the line end and the one
    // space after it, so "seve" and "nty-five" join again.
    VCardList again;
    ASSERT_TRUE(again.LoadText(editor.Text()));
    EXPECT_EQ(U8(again.GetAt(0)->GetAt(vcard_note, 0)->GetValue()),
              "first line\nsecond line with a long text that the writer folded at seventy-five "
              "octets")
        << "the two-line note stays one note";
    EXPECT_EQ(U8(again.GetAt(0)->GetAt(vcard_note, 1)->GetValue()), "a; b\nc");
}

// A 2.1 card has its own writing rules: bare types without TYPE=, and quoted-printable with a
// charset where the text needs it.
TEST(VCardEditor, Version21LinesAreRewrittenInQuotedPrintableWhenNeeded) {
    const std::string card =
        "BEGIN:VCARD\r\n"
        "VERSION:2.1\r\n"
        "N;CHARSET=GB2312:\xD5\xC5;\xC8\xFD;;;\r\n"
        "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=E5=BC=A0=E4=B8=89\r\n"
        "TEL;CELL:138\r\n"
        "END:VCARD\r\n";
    VCardEditor editor;
    ASSERT_TRUE(editor.Load(card));
    VCardContact* read = editor.Card();
    // The new value is plain ASCII, so the ENCODING and CHARSET parameters of the old line have to
    // go with the old value.
    editor.SetValue(*read->GetFormattedName(), L"Zhang San");
    // The old line was in GB2312, and the new one is UTF-8 in quoted-printable. The semicolons
    // between parts stay bare, and the three empty parts after the given name are kept, which
    // makes five in all.
    editor.SetParts(*read->GetName(), {L"张", L"三丰"});
    // Each of the 40 characters takes three UTF-8 bytes, and each byte is written as "=XX", so the
    // run alone is 360 characters long and must be broken over several lines.
    editor.AddValue("NOTE", {}, std::wstring(40, L'长') + L"\n二");
    editor.AddValue("TEL", {L"WORK", L"FAX"}, L"010");
    const std::string text = editor.Text();
    EXPECT_NE(text.find("FN:Zhang San\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=E5=BC=A0;=E4=B8=89=E4=B8=B0;;;"
                        "\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("TEL;WORK;FAX:010\r\n"), std::string::npos) << text;
    // Measures each line without its CR LF; start then steps over those two characters.
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        EXPECT_LE(end - start, 75u) << "soft line breaks keep every line short";
    }
    VCardList again;
    ASSERT_TRUE(again.LoadText(text));
    VCardContact* back = again.GetAt(0);
    EXPECT_EQ(U8(back->GetFormattedName()->GetValue()), "Zhang San");
    EXPECT_EQ(U8(back->GetName()->GetPart(vcard_name_given)), "三丰");
    EXPECT_EQ(back->GetAt(vcard_note, 0)->GetValue(), std::wstring(40, L'长') + L"\n二");
    // The untouched "138" and the added fax number.
    EXPECT_EQ(back->GetCount(vcard_tel), 2);
}

// One editor is loaded three times here, and the two texts that hold no complete card are turned
// down.
TEST(VCardEditor, LineEndsFollowTheCardAndATextWithoutACardIsRefused) {
    VCardEditor editor;
    // The card ends its lines with a bare LF, so the added TEL line must end the same way rather
    // than with CR LF.
    ASSERT_TRUE(editor.Load("BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\n"));
    editor.AddValue("TEL", {L"CELL"}, L"1");
    EXPECT_EQ(editor.Text(), "BEGIN:VCARD\nVERSION:3.0\nFN:A\nTEL;TYPE=CELL:1\nEND:VCARD\n");
    EXPECT_FALSE(editor.Load("no card here"));
    // A BEGIN without its END is not a card either, since new lines would have no END to go
    // before.
    EXPECT_FALSE(editor.Load("BEGIN:VCARD\r\nFN:cut off\r\n"));
}

}  // namespace
