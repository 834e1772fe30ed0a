// Decoding messages as other phones write them, and refusing damaged ones.
#include "outside/mirel/message_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/mirel/mms_pdu.h"
#include "outside/mirel/tests/hex_bytes.h"

namespace {

using mirel::DecodeMessage;
using mirel::EncodeMessage;
using mirel::MessagePlan;
using mirel::MmsPart;
using mirel::MmsPdu;
using mirel::test::Hex;

// A text string: the text and its NUL.
std::string Z(std::string_view text) {
    // The NUL is added as a character; appending the literal "\0" would add nothing, as it reads
    // as an empty C string.
    return std::string(text) + '\0';
}

// Mixes forms that a decoder must cope with: durations as "4s" and as "00:02.5", a reference by
// Content-ID and others by name, a ref element in place of text, and a region "Bottom" that the
// layout doesn't declare.
const std::string kForeignSmil =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<smil>\n <head>\n  <layout>\n   <root-layout width=\"320px\" height=\"480px\"/>\n"
    "   <region id=\"Image\" left=\"0\" top=\"0\" width=\"320px\" height=\"320px\" fit=\"meet\"/>\n"
    "   <region id=\"Text\" left=\"0\" top=\"320\" width=\"320px\" height=\"160px\" "
    "fit=\"meet\"/>\n"
    "  </layout>\n </head>\n <body>\n"
    "  <par dur=\"4s\">\n   <img src=\"cid:img1\" region=\"Image\"/>\n"
    "   <text src=\"text01.txt\" region=\"Text\"/>\n  </par>\n"
    "  <par dur=\"00:02.5\">\n   <audio src=\"snd.amr\"/>\n"
    "   <ref src=\"note.txt\" region=\"Bottom\"/>\n  </par>\n"
    " </body>\n</smil>\n";  // 527 bytes

// A retrieved message as another phone's network delivers it: headers this library does not
// use, a subject in GBK, parts found by Content-ID, Content-Location and name, a UTF-16 text.
std::string ForeignMessage() {
    // Each length counts the closing NULs and must be worked out again when a text changes. From:
    // one token octet, 24 characters and a NUL make 26 (1A). Part 1: 6 octets of content type, 7
    // of Content-ID and 12 of Content-Location make 25 (19). The Start parameter "<0000>" names
    // the second part, so the presentation isn't the first one here.
    return Hex("8C 84") +                                     // m-retrieve-conf
           Hex("98") + Z("abc") +                             // transaction id
           Hex("8D 90") +                                     // MMS version 1.0
           Hex("8B") + Z("msgid@x") +                         // Message-ID
           Hex("85 04 65 53 F1 00") +                         // Date
           Hex("89 1A 80") + Z("+8613900000000/TYPE=PLMN") +  // From: 26 octets, address-present
           Hex("97") + Z("10086/TYPE=PLMN") +                 // To
           Hex("97") + Z("+8613800138000/TYPE=PLMN") +        // To
           Hex("82") + Z("+8613700000000/TYPE=PLMN") +        // Cc
           Hex("96 07 F1 7F D6 DC C4 A9 00") +  // Subject: 7 octets, GBK (113), quote, "周末"
           Z("X-Custom") + Z("yes") +           // an application header
           Hex("8F 81") +                       // X-Mms-Priority: low
           Hex("88 04 81 02 0E 10") +           // X-Mms-Expiry: relative, 3600 s
           Hex("84 1B B3 8A") + Z("<0000>") + Hex("89") + Z("application/smil") +
           Hex("05") +  // five parts
           // 1: text/plain, charset UTF-16 (1015 as a long integer), Content-ID, Location
           Hex("19 0A 05 83 81 02 03 F7 C0 22") + Z("<t1>") + Hex("8E") + Z("text01.txt") +
           Hex("FF FE 48 00 69 00 20 00 60 4F") +  // "Hi 你" with a byte-order mark
           // 2: the presentation, 527 (uintvar 84 0F) octets
           Hex("24 84 0F") + Z("application/smil") + Hex("C0 22") + Z("<0000>") + Hex("8E") +
           Z("smil.xml") + kForeignSmil +
           // 3: image/jpeg known by its Content-ID only
           Hex("0A 06 9E C0 22") + Z("<img1>") + Hex("FF D8 FF E0 00 10") +
           // 4: audio/amr named by a Name parameter
           Hex("14 08 13") + Z("audio/amr") + Hex("85") + Z("snd.amr") + "#!AMR\n" + Hex("01 02") +
           // 5: text/plain in US-ASCII
           Hex("0E 03 03 83 81 83 8E") + Z("note.txt") + "Bye";
}

// Follows one message through all the ways of finding a part, so a failure here points to the
// header or reference form of the field that differs.
TEST(MessageCodec, ReadsAMessageAsAnotherPhoneWritesIt) {
    // The length of the presentation is written by hand as 84 0F, which is 4 * 128 + 15 = 527. An
    // edit to the text must change both.
    ASSERT_EQ(kForeignSmil.size(), 527u);
    const auto plan = DecodeMessage(ForeignMessage());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->subject, L"周末");
    EXPECT_EQ(plan->from, L"+8613900000000");
    // Two To headers become one list joined with ";", without their "/TYPE=PLMN" endings. The Cc
    // number is not among them.
    EXPECT_EQ(plan->to, L"10086;+8613800138000");
    EXPECT_EQ(plan->date, 1700000000);

    // Of the five parts only the picture and the sound are listed as media. The two texts end up
    // in the slides, and the presentation only arranges them.
    ASSERT_EQ(plan->media.size(), 2u);
    // This part has neither a location nor a name, so its Content-ID serves, without the angle
    // brackets.
    EXPECT_EQ(plan->media[0].name, "img1");
    EXPECT_EQ(plan->media[0].contentType, "image/jpeg");
    EXPECT_EQ(plan->media[0].bytes, Hex("FF D8 FF E0 00 10"));
    EXPECT_EQ(plan->media[1].name, "snd.amr");
    EXPECT_EQ(plan->media[1].contentType, "audio/amr");

    ASSERT_EQ(plan->slides.size(), 2u);
    // "4s" in milliseconds.
    EXPECT_EQ(plan->slides[0].duration, 4000);
    // Pictures and sounds are indexes into media, with -1 for none.
    EXPECT_EQ(plan->slides[0].picture, 0);
    // "Image" and "Text" come back as empty region names, while another name, such as "Bottom"
    // below, is kept.
    EXPECT_EQ(plan->slides[0].pictureRegion, "");
    // The byte-order mark selects little-endian UTF-16 and is not part of the text: 60 4F is
    // U+4F60.
    EXPECT_EQ(plan->slides[0].text, L"Hi 你");
    EXPECT_EQ(plan->slides[0].textRegion, "");
    EXPECT_EQ(plan->slides[0].sound, -1);
    // Minutes and seconds: 00:02.5 is 2.5 seconds.
    EXPECT_EQ(plan->slides[1].duration, 2500);
    EXPECT_EQ(plan->slides[1].picture, -1);
    EXPECT_EQ(plan->slides[1].sound, 1);
    EXPECT_EQ(plan->slides[1].text, L"Bye");
    EXPECT_EQ(plan->slides[1].textRegion, "Bottom");
}

// Sets no Content-ID, so a presentation can reach such a part only through its location.
MmsPart Part(std::string type, std::string location, std::string data) {
    MmsPart part;
    part.contentType.mediaType = std::move(type);
    part.contentLocation = std::move(location);
    part.data = std::move(data);
    return part;
}

// Parts go to the current slide until one finds its place taken. "first" and x.gif fill slide 0;
// y.png finds a picture there and opens slide 1, which then takes z.mid and "second". The vCard is
// neither shown nor listed, which leaves three media. The order of the parts therefore decides the
// result.
TEST(MessageCodec, WithoutPresentationPartsFillSlidesInOrder) {
    MmsPdu pdu;
    pdu.transactionId = "T1";
    pdu.contentType.mediaType = "application/vnd.wap.multipart.mixed";
    pdu.parts = {Part("text/plain", "a.txt", "first"),  Part("image/gif", "x.gif", "GIF89a"),
                 Part("image/png", "y.png", "\x89PNG"), Part("text/x-vcard", "c.vcf", "BEGIN"),
                 Part("audio/midi", "z.mid", "MThd"),   Part("text/plain", "b.txt", "second")};
    const auto plan = DecodeMessage(*mirel::EncodePdu(pdu));
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->slides.size(), 2u);
    EXPECT_EQ(plan->slides[0].text, L"first");
    EXPECT_EQ(plan->slides[0].picture, 0);
    EXPECT_EQ(plan->slides[0].sound, -1);
    EXPECT_EQ(plan->slides[1].picture, 1);
    EXPECT_EQ(plan->slides[1].sound, 2);
    EXPECT_EQ(plan->slides[1].text, L"second");
    // No presentation gives a time, so the slide gets the default of 5000 ms.
    EXPECT_EQ(plan->slides[1].duration, 5000);
    ASSERT_EQ(plan->media.size(), 3u);
    EXPECT_EQ(plan->media[1].name, "y.png");
}

// The names are checked after a full trip of decoding, encoding and decoding, so the test doesn't
// depend on which step cleans them.
TEST(MessageCodec, NamesFromAReceivedMessageAreCleanedWhenItIsSavedAgain) {
    MmsPdu pdu;
    pdu.transactionId = "T1";
    pdu.contentType.mediaType = "application/vnd.wap.multipart.mixed";
    pdu.parts = {Part("image/jpeg", "dir/a\x01\xFF<b>&\".jpg", "\xFF\xD8\xFF"),
                 Part("audio/midi", "", "MThd"), Part("audio/amr", "", "#!AMR\n")};
    const auto received = DecodeMessage(*mirel::EncodePdu(pdu));
    ASSERT_TRUE(received);
    // The picture and the first sound share a slide; the second sound needs another.
    ASSERT_EQ(received->slides.size(), 2u);
    MessagePlan forwarded = *received;
    forwarded.slides[0].pictureRegion = "R\x02\xFE";
    const auto encoded = EncodeMessage(forwarded);
    ASSERT_TRUE(encoded);
    const auto again = DecodeMessage(*encoded);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->media.size(), 3u);
    // The folder is cut off, \x01 is dropped, \xFF is not valid UTF-8 and becomes U+FFFD (EF BF
    // BD), and the characters <, > and " become "_". The "&" stays.
    EXPECT_EQ(again->media[0].name, "a\xEF\xBF\xBD_b_&_.jpg");
    // A part without a name gets "part" and an ending that fits its media type, so that .mid and
    // .amr differ here.
    EXPECT_EQ(again->media[1].name, "part.mid");
    EXPECT_EQ(again->media[2].name, "part.amr");
    EXPECT_EQ(again->slides[0].pictureRegion, "R\xEF\xBF\xBD");
}

TEST(MessageCodec, UnknownMediaTypesAreKeptAsOctetStreams) {
    const std::string smil = "<smil><body><par><img src=\"x\"/></par></body></smil>";
    // The size of the presentation is added as a single octet, which is a valid uintvar only below
    // 128; the text has 51 characters.
    const std::string received = Hex("8C 80 98 54 00 8D 92 84 A3 02") +
                                 // the presentation: 17 octets of headers
                                 Hex("11") + static_cast<char>(smil.size()) +
                                 Z("application/smil") + smil +
                                 // a picture whose media type has an unassigned number (0x3D)
                                 Hex("04 01 BD 8E 78 00 01");
    const auto plan = DecodeMessage(received);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->media.size(), 1u);
    EXPECT_EQ(plan->media[0].contentType, "application/octet-stream");

    // The encoder gets types it can't write: an empty one, one that starts with a control
    // character and one outside ASCII. It has to replace them, not fail, so that a received
    // message can still be sent on.
    MessagePlan unusable = *plan;
    for (const std::string type : {"", "\x05x/y", "\xE5\x9B\xBE/x"}) {
        unusable.media[0].contentType = type;
        const auto again = DecodeMessage(*EncodeMessage(unusable));
        ASSERT_TRUE(again) << type;
        EXPECT_EQ(again->media[0].contentType, "application/octet-stream");
    }
}

// A send request whose presentation is the given text, with a text part "t.txt".
std::string WithPresentation(const std::string& smil, const std::string& text = "hello") {
    // Built as a PDU and not as a plan, so the presentation goes in exactly as given, even when it
    // isn't well-formed XML.
    MmsPdu pdu;
    pdu.transactionId = "T1";
    pdu.contentType.mediaType = "application/vnd.wap.multipart.related";
    pdu.parts = {Part("application/smil", "smil.xml", smil), Part("text/plain", "t.txt", text)};
    return *mirel::EncodePdu(pdu);
}

// Each slide refers to the same part, so the text shown grows with count while the message holds
// it once.
std::string Pars(int count) {
    std::string smil = "<smil><body>";
    for (int i = 0; i < count; ++i) {
        smil += "<par><text src=\"t.txt\"/></par>";
    }
    return smil + "</body></smil>";
}

// The text part has no Content-ID at all, so "cid:t.txt" can be found only by comparing with
// Content-Location.
TEST(MessageCodec, ContentIdReferenceFallsBackToTheLocation) {
    const auto plan = DecodeMessage(
        WithPresentation("<smil><body><par><text src=\"cid:t.txt\"/></par></body></smil>"));
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->slides.size(), 1u);
    EXPECT_EQ(plan->slides[0].text, L"hello");
}

// Repetition as such is allowed; the damaged case with 50 slides of 1000 characters shows that it
// has a bound.
TEST(MessageCodec, PresentationMayShowOnePartOnSeveralSlides) {
    const auto plan = DecodeMessage(WithPresentation(Pars(3)));
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->slides.size(), 3u);
    EXPECT_EQ(plan->slides[2].text, L"hello");
}

// The header a hand-made damaged message starts with: m-send-req, transaction id "T",
// version 1.2.
const std::string kHead = Hex("8C 80 98 54 00 8D 92");
// The next octet is the number of parts, and the cases below go on from there. It must stay below
// kHead, since constants of one file are initialized in the order of their definitions.
const std::string kMultipartHead = kHead + Hex("84 A3");  // multipart.mixed

// One slide with text, picture 0 and no sound. It has to decode, because the damaged copies and
// cuts are made from it.
std::string ValidMessage() {
    MessagePlan plan;
    plan.subject = L"Subject";
    plan.to = L"10086";
    plan.date = 1700000000;
    plan.media.push_back({"a.gif", "image/gif", "GIF89a"});
    plan.slides.push_back({5000, L"text", "", 0, "", -1});
    return *EncodeMessage(plan);
}

// The name also becomes the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct DamagedCase {
    std::string name;
    std::string bytes;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes.
void PrintTo(const DamagedCase& damaged, std::ostream* out) {
    *out << damaged.name;
}

std::vector<DamagedCase> DamagedCases() {
    const std::string valid = ValidMessage();
    std::string notification = valid;
    // Octet 0 is the message type header and octet 1 its value; 0x82 is a notification, a type
    // that carries no parts.
    notification[1] = '\x82';
    // Most binary cases break one rule. 90 80 80 80 00 is 16 * 2^28 = 2^32, one more than 32 bits
    // hold, and 8F FF FF FF 7F is 4294967295, the largest that fits. In ParameterPastItsLength the
    // 3 octets end after "<", inside the parameter's text. Cases ending in 84 A3 00 close with a
    // multipart of zero parts, so the message goes on properly after the bad header. The last case
    // would turn 1000 characters into 50000.
    return {
        {"Empty", ""},
        {"TrailingByte", valid + '\0'},
        {"NotificationHasNoBody", notification},
        {"NoContentType", kHead},
        {"NotMultipart", kHead + Hex("84 83") + "hello"},
        {"FewerPartsThanCounted", kMultipartHead + Hex("02 01 02 83") + "ab"},
        {"HugePartCount", kMultipartHead + Hex("8F FF FF FF 7F")},
        {"UintvarOfSixOctets", kMultipartHead + Hex("81 80 80 80 80 00")},
        {"UintvarAbove32Bits", kMultipartHead + Hex("90 80 80 80 00")},
        {"DataPastTheEnd", kMultipartHead + Hex("01 01 05 83") + "ab"},
        {"PartWithoutContentType", kMultipartHead + Hex("01 00 00")},
        {"PartHeadersPastTheEnd", kMultipartHead + Hex("01 7F 00 83")},
        {"PartHeaderWithControlName", kMultipartHead + Hex("01 02 00 83 05")},
        {"SubjectLengthPastTheEnd", kHead + Hex("96 1F 8F FF FF FF 7F 00")},
        {"DateOfNineOctets", kHead + Hex("85 09 01 02 03 04 05 06 07 08 09 84 A3 00")},
        {"FromWithoutToken", kHead + Hex("89 00 84 A3 00")},
        {"ParameterPastItsLength", kHead + Hex("84 03 B3 8A 3C 3E 00 00")},
        {"HeaderWithControlName", kHead + Hex("05 00 84 A3 00")},
        {"PresentationNotXml", WithPresentation("<smil><body><par>")},
        {"PresentationNotSmil", WithPresentation("<html><body/></html>")},
        {"PresentationNamesMissingPart",
         WithPresentation("<smil><body><par><img src=\"gone.jpg\"/></par></body></smil>")},
        {"PresentationDeclaresEntities",
         WithPresentation("<!DOCTYPE smil [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
                          "<smil><body><par dur=\"&b;\"/></body></smil>")},
        {"PresentationRepeatsALargeText", WithPresentation(Pars(50), std::string(1000, 'x'))},
    };
}

class DamagedInputTest : public testing::TestWithParam<DamagedCase> {};

// A refusal is an empty result. An exception would fail the test too.
TEST_P(DamagedInputTest, IsRefused) {
    EXPECT_FALSE(DecodeMessage(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Messages, DamagedInputTest, testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return info.param.name; });

// The counts and lengths come before the data they describe, so a cut at any point, even in the
// last part's data, leaves something promised but absent. The whole message is decoded first,
// since otherwise a decoder that refuses everything would pass.
TEST(MessageCodec, EveryCutOfAMessageIsRefused) {
    const std::string valid = ValidMessage();
    ASSERT_TRUE(DecodeMessage(valid));
    for (std::size_t size = 0; size < valid.size(); ++size) {
        EXPECT_FALSE(DecodeMessage(valid.substr(0, size))) << "cut to " << size << " bytes";
    }
}

}  // namespace
