// The exact bytes of one small message, worked out by hand from the MMS and WSP encoding rules.
#include <gtest/gtest.h>

#include <string>

#include "outside/mirel/mirel.h"
#include "outside/mirel/tests/hex_bytes.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using mirel::test::Hex;
using mirel::test::ToHex;

constexpr std::string_view kSmil =
    "<smil><head><layout><root-layout/>"
    "<region id=\"Image\" height=\"50%\"/>"
    "<region id=\"Text\" top=\"50%\" height=\"50%\"/>"
    "</layout></head><body><par dur=\"5000ms\">"
    "<img src=\"a.gif\" region=\"Image\"/>"
    "<text src=\"text_1.txt\" region=\"Text\"/>"
    "</par></body></smil>";  // 240 bytes

// Subject "Hi", to 10086, sent 2023-11-14 22:13:20 UTC (1700000000 = 0x6553F100), one slide of
// 5000 ms with the picture a.gif ("GIF89a") and the text "OK".
std::string ExpectedMessage() {
    return Hex("8C 80"                             // X-Mms-Message-Type: m-send-req
               "98 54 36 35 35 33 66 31 30 30 00"  // X-Mms-Transaction-Id: "T6553f100"
               "8D 92"                             // X-Mms-MMS-Version: 1.2
               "85 04 65 53 F1 00"                 // Date: long integer, 4 octets
               "89 01 81"                          // From: length 1, insert-address-token
               "97 31 30 30 38 36 2F 54 59 50 45 3D 50 4C 4D 4E 00"  // To: "10086/TYPE=PLMN"
               "96 48 69 00"                                         // Subject: "Hi"
               "84 1B B3"  // Content-Type: 27 octets, multipart.related (0x33)
               "89 61 70 70 6C 69 63 61 74 69 6F 6E 2F 73 6D 69 6C 00"  // Type="application/smil"
               "8A 3C 73 6D 69 6C 3E 00"                                // Start="<smil>"
               "03"                                                     // three parts
               // part 1: 36 octets of headers, 240 (uintvar 81 70) of data
               "24 81 70"
               "61 70 70 6C 69 63 61 74 69 6F 6E 2F 73 6D 69 6C 00"  // "application/smil"
               "C0 22 3C 73 6D 69 6C 3E 00"                          // Content-ID: quoted "<smil>"
               "8E 73 6D 69 6C 2E 78 6D 6C 00") +                    // Content-Location: "smil.xml"
           std::string(kSmil) +
           Hex(  // part 2: 8 octets of headers, 6 of data
               "08 06"
               "9D"                    // image/gif (0x1D)
               "8E 61 2E 67 69 66 00"  // Content-Location: "a.gif"
               "47 49 46 38 39 61"     // GIF89a
               // part 3: 16 octets of headers, 2 of data
               "10 02"
               "03 83 81 EA"  // 3 octets: text/plain (0x03), Charset=utf-8 (106)
               "8E 74 65 78 74 5F 31 2E 74 78 74 00"  // Content-Location: "text_1.txt"
               "4F 4B");                              // OK
}

class EncodedBytesTest : public vexa::test::TempFoldersTest {};

TEST_F(EncodedBytesTest, SmallMessageHasTheBytesOfTheEncodingRules) {
    ASSERT_EQ(kSmil.size(), 240u);
    const std::string picture = folders_.WriteFile("a.gif", "GIF89a");
    MediaMsg* message = MMS_NewMediaMsg();
    message->SetSubject(L"Hi");
    message->SetTo(L"10086");
    message->SetDate(1700000000);
    MmsSlide* slide = MMS_NewSlide();
    slide->picturePath = vexa::text::Utf8ToWide(picture);
    slide->text = L"OK";
    slide->textKind = MMS_SLIDE_TEXT;
    ASSERT_EQ(message->AddSlide(slide), 0);

    const std::string path = folders_.root() + "/small.mms";
    ASSERT_TRUE(message->SaveToFile(vexa::text::Utf8ToWide(path).c_str()));
    const std::string written = vexa::test::TempFolders::ReadFile(path);
    EXPECT_EQ(ToHex(written), ToHex(ExpectedMessage()));

    // And the bytes read back as the same message.
    MediaMsg* loaded = MMS_NewMediaMsg();
    ASSERT_TRUE(loaded->LoadFromFile(vexa::text::Utf8ToWide(path).c_str()));
    EXPECT_STREQ(loaded->GetSubject(), L"Hi");
    EXPECT_STREQ(loaded->GetTo(), L"10086");
    EXPECT_STREQ(loaded->GetFrom(), L"");
    EXPECT_EQ(loaded->GetDate(), 1700000000);
    ASSERT_EQ(loaded->GetSlideCount(), 1);
    const MmsSlide* back = loaded->GetSlide(0);
    EXPECT_EQ(back->duration, 5000);
    EXPECT_EQ(back->text, L"OK");
    EXPECT_EQ(back->textRegion, "");
    EXPECT_EQ(back->pictureRegion, "");
    ASSERT_TRUE(back->picture);
    EXPECT_EQ(back->picture->contentType, "image/gif");
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(vexa::text::WideToUtf8(back->picturePath)),
              "GIF89a");
    EXPECT_TRUE(back->soundPath.empty());
    MMS_FreeMediaMsg(loaded);
    MMS_FreeMediaMsg(message);
}

}  // namespace
