// The pieces under the message codec: WSP values, SMIL durations, character sets, file names.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <optional>
#include <string>

#include "outside/mirel/clean_text.h"
#include "outside/mirel/media_folder.h"
#include "outside/mirel/smil_presentation.h"
#include "outside/mirel/tests/hex_bytes.h"
#include "outside/mirel/text_charset.h"
#include "outside/mirel/wsp_reader.h"
#include "outside/mirel/wsp_writer.h"

namespace {

using mirel::WspReader;
using mirel::WspWriter;
using mirel::test::Hex;
using mirel::test::ToHex;

// Each octet carries seven bits, high ones first, and all but the last have the top bit set. So
// 16384, which is 1 * 128 * 128, becomes 81 80 00, and 0xFFFFFFFF needs five octets with only four
// bits in the first.
TEST(WspValues, UintvarHasSevenBitsPerOctet) {
    const struct {
        std::uint32_t value;
        const char* bytes;
    } cases[] = {
        {0, "00"},        {127, "7F"},         {128, "81 00"},
        {16383, "FF 7F"}, {16384, "81 80 00"}, {0xFFFFFFFF, "8F FF FF FF 7F"},
    };
    for (const auto& c : cases) {
        WspWriter writer;
        writer.Uintvar(c.value);
        // Both sides pass through ToHex, so the spacing in the table does not matter.
        EXPECT_EQ(ToHex(writer.bytes()), ToHex(Hex(c.bytes))) << c.value;
        WspReader reader(writer.bytes());
        std::uint32_t value = 0;
        EXPECT_TRUE(reader.ReadUintvar(value));
        EXPECT_EQ(value, c.value);
        EXPECT_TRUE(reader.AtEnd());
    }
    // The first three end before a closing octet. 90 80 80 80 00 would be 2 to the power of 32,
    // one more than fits, and the last is six octets long.
    for (const char* refused : {"", "80", "FF FF", "90 80 80 80 00", "81 80 80 80 80 00"}) {
        const std::string bytes = Hex(refused);
        WspReader reader(bytes);
        std::uint32_t value = 0;
        EXPECT_FALSE(reader.ReadUintvar(value)) << refused;
        // A refused value must leave the reader where it was.
        EXPECT_EQ(reader.Remaining(), bytes.size());
    }
}

// The cases sit on the edges between forms. 106 fits in seven bits and becomes EA, while 1015 is
// 0x03F7 and needs a count of 02 in front. A length of 30 fits in one octet, but 31 is itself the
// mark for a longer length, giving 1F 1F; 300 is 2 * 128 + 44, hence 82 2C. Zero still takes one
// data octet. A text that starts at 0x7F or above gets a 7F in front, so a leading 7F appears
// twice.
TEST(WspValues, IntegersAndLengthsTakeTheirShortFormsWhenTheyFit) {
    const struct {
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*write)(WspWriter&);
        const char* bytes;
    } cases[] = {
        {[](WspWriter& w) { w.LongInteger(0); }, "01 00"},
        {[](WspWriter& w) { w.LongInteger(1700000000); }, "04 65 53 F1 00"},
        {[](WspWriter& w) { w.IntegerValue(106); }, "EA"},
        {[](WspWriter& w) { w.IntegerValue(1015); }, "02 03 F7"},
        {[](WspWriter& w) { w.ValueLength(30); }, "1E"},
        {[](WspWriter& w) { w.ValueLength(31); }, "1F 1F"},
        {[](WspWriter& w) { w.ValueLength(300); }, "1F 82 2C"},
        {[](WspWriter& w) { w.TextString("ab"); }, "61 62 00"},
        {[](WspWriter& w) { w.TextString("\xE5\x91\xA8"); }, "7F E5 91 A8 00"},
        {[](WspWriter& w) { w.TextString("\x7F"); }, "7F 7F 00"},
    };
    for (const auto& c : cases) {
        WspWriter writer;
        c.write(writer);
        EXPECT_EQ(ToHex(writer.bytes()), ToHex(Hex(c.bytes)));
    }
}

TEST(WspValues, ReaderChecksEveryLengthAgainstTheBytesPresent) {
    std::uint64_t integer = 0;
    std::uint32_t length = 0;
    std::string text;
    // Four octets are announced but three follow. The next line announces nine, more than 64 bits
    // can hold, although all nine are there.
    EXPECT_FALSE(WspReader(Hex("04 65 53 F1")).ReadLongInteger(integer));
    EXPECT_FALSE(WspReader(Hex("09 01 02 03 04 05 06 07 08 09")).ReadLongInteger(integer));
    // The length itself is readable but promises more than is left: five against two here, and
    // 0xFFFFFFFF against nothing on the next line.
    EXPECT_FALSE(WspReader(Hex("05 01 02")).ReadValueLength(length));
    EXPECT_FALSE(WspReader(Hex("1F 8F FF FF FF 7F")).ReadValueLength(length));
    // The closing NUL is missing.
    EXPECT_FALSE(WspReader(Hex("61 62")).ReadTextString(text));
    EXPECT_FALSE(WspReader(Hex("03 61 62")).SkipValue());

    // A quoted text, then the three shapes SkipValue has to step over: a length with two octets of
    // data, a text up to its NUL, and a single octet with the high bit set. The bytes have a name
    // here because the reader is used over several statements.
    const std::string bytes = Hex("7F E5 91 A8 00 02 AA BB 61 00 81");
    WspReader reader(bytes);
    ASSERT_TRUE(reader.ReadTextString(text));
    EXPECT_EQ(text, "\xE5\x91\xA8");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(reader.SkipValue());
    }
    EXPECT_TRUE(reader.AtEnd());
}

// Durations are tested through whole documents, since the function that parses them is local to
// its source file. Refused values show up as the default of 5000, the same number "5s" gives, so
// the refused cases cannot be told apart from a correct five seconds.
TEST(SmilDurations, ClockValuesBecomeMilliseconds) {
    const struct {
        const char* dur;
        std::int32_t milliseconds;
    } cases[] = {
        {"5000ms", 5000},
        {"5s", 5000},
        {"5", 5000},
        {"2.5s", 2500},
        {"0.5min", 30000},
        {"1h", 3600000},
        {"00:05", 5000},
        {"0:01:05.5", 65500},
        {" 7s ", 7000},
        {"0ms", 0},
        {"99999999h", INT32_MAX},
        // Not a duration: the slide keeps the usual one.
        {"indefinite", 5000},
        {"-3s", 5000},
        {"", 5000},
        {"5 s", 5000},
        {"1:2:3:4", 5000},
        {"s", 5000},
        {"1e3ms", 5000},
    };
    for (const auto& c : cases) {
        // The "par" is empty, yet it still counts as a slide and carries its duration.
        const auto slides =
            mirel::ReadSmil(std::string("<smil><body><par dur=\"") + c.dur + "\"/></body></smil>");
        ASSERT_TRUE(slides) << c.dur;
        ASSERT_EQ(slides->size(), 1u);
        EXPECT_EQ(slides->front().duration, c.milliseconds) << c.dur;
    }
}

// Covers several rules at once: the root matches in upper case, "foo" is skipped inside a "par",
// the lone "audio" becomes a slide with its own "dur", and the empty "par" is a slide without
// media. Their order follows the document across the end of the "seq".
TEST(SmilPresentation, FindsSlidesInSequencesAndLoneMedia) {
    const auto slides = mirel::ReadSmil(
        "<SMIL><body><seq><par dur=\"1s\"><img src=\"a\" region=\"r\"/><foo src=\"x\"/></par>"
        "<audio src=\"b\" dur=\"2s\"/></seq><par/></body></SMIL>");
    ASSERT_TRUE(slides);
    ASSERT_EQ(slides->size(), 3u);
    ASSERT_EQ((*slides)[0].media.size(), 1u);
    EXPECT_EQ((*slides)[0].media[0].src, "a");
    EXPECT_EQ((*slides)[0].media[0].region, "r");
    EXPECT_EQ((*slides)[1].duration, 2000);
    EXPECT_EQ((*slides)[1].media[0].kind, mirel::SmilMedia::Kind::Audio);
    EXPECT_TRUE((*slides)[2].media.empty());
}

// Checks the escaped text itself and then the way back, so that a mistake made alike in writing
// and reading would still be noticed.
TEST(SmilPresentation, WrittenNamesAreEscaped) {
    mirel::SmilSlide slide;
    slide.media.push_back({mirel::SmilMedia::Kind::Image, "a&b\"<c>.jpg", "R&D"});
    const std::string smil = mirel::WriteSmil({slide});
    EXPECT_NE(smil.find("src=\"a&amp;b&quot;&lt;c&gt;.jpg\""), std::string::npos) << smil;
    const auto slides = mirel::ReadSmil(smil);
    ASSERT_TRUE(slides);
    EXPECT_EQ(slides->front().media.front().src, "a&b\"<c>.jpg");
    EXPECT_EQ(slides->front().media.front().region, "R&D");
}

TEST(TextCharsets, TextsAreReadInTheSetTheyName) {
    // Plain UTF-16 follows its byte order mark, FF FE for little-endian and FE FF for big-endian,
    // and the mark is not part of the text. Without a mark it is read as big-endian. The UCS-2
    // case has an odd byte at the end, which is dropped.
    const struct {
        std::uint32_t charset;
        const char* bytes;
        std::wstring text;
    } cases[] = {
        {mirel::kCharsetNone, "E5 91 A8 61", L"周a"},
        {mirel::kCharsetUtf8, "E5 91 A8 61", L"周a"},
        {mirel::kCharsetGbk, "D6 DC 61", L"周a"},
        {mirel::kCharsetGb2312, "D6 DC 61", L"周a"},
        {mirel::kCharsetUtf16, "FF FE 68 54 61 00", L"周a"},
        {mirel::kCharsetUtf16, "FE FF 54 68 00 61", L"周a"},
        {mirel::kCharsetUtf16, "54 68 00 61", L"周a"},
        {mirel::kCharsetUtf16Be, "54 68 00 61", L"周a"},
        {mirel::kCharsetUtf16Le, "68 54 61 00", L"周a"},
        {mirel::kCharsetUcs2, "54 68 00 61 00", L"周a"},
        {4, "61 62", L"ab"},  // ISO 8859-1 is read as UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mirel::DecodeCharsetText(Hex(c.bytes), c.charset), c.text) << c.charset;
    }
    EXPECT_EQ(mirel::CharsetFromName("UTF-8"), mirel::kCharsetUtf8);
    EXPECT_EQ(mirel::CharsetFromName("gb2312"), mirel::kCharsetGb2312);
    // An unknown name gives kCharsetNone and no error.
    EXPECT_EQ(mirel::CharsetFromName("koi8-r"), mirel::kCharsetNone);
}

// Both kinds of slash separate folders, and a name with nothing usable left becomes "part".
// Control characters vanish, characters such as ":" and "*" each turn into "_", and a byte that is
// not UTF-8 becomes U+FFFD. The given extension is added only where there is none, and the leading
// dot of ".hidden" does not count as one.
TEST(MediaFileNames, KeepOnlyASafeLastComponent) {
    const struct {
        const char* wanted;
        const char* name;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"../../etc/passwd", "passwd.jpg"},
        {"dir\\x.png", "x.png"},
        {"..", "part.jpg"},
        {"", "part.jpg"},
        {"a/", "part.jpg"},
        {"a\x01\x1F\x7F"
         "b.gif",
         "ab.gif"},
        {"\xE5\x9B\xBE.jpg", "\xE5\x9B\xBE.jpg"},
        {"\xFF.jpg", "\xEF\xBF\xBD.jpg"},
        {".hidden", ".hidden.jpg"},
        {"img1", "img1.jpg"},
        {"cid:a*b?c\"<d>|e.jpg", "cid_a_b_c__d__e.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mirel::SafeFileName(c.wanted, ".jpg"), c.name) << ToHex(c.wanted);
    }
    const std::string longName = std::string(200, 'a') + ".jpg";
    // The limit of 120 bytes applies to the name before the extension, which is kept whole.
    EXPECT_EQ(mirel::SafeFileName(longName, ".jpg"), std::string(120, 'a') + ".jpg");
    // Cut between characters, never inside one.
    const std::string wide = std::string(119, 'a') + "\xE5\x9B\xBE";
    // 119 letters and a character of three bytes make 122. A cut at 120 would split that
    // character, so it is left out altogether.
    EXPECT_EQ(mirel::SafeFileName(wide, ""), std::string(119, 'a'));
}

// TEMP comes before TMPDIR, but a relative or empty value is passed over as if it were unset, and
// "/tmp" is the last resort.
TEST(MediaFolders, TemporaryFolderComesFromTempThenTmpdir) {
    const struct {
        const char* temp;
        const char* tmpdir;
        const char* folder;
    } cases[] = {
        {"/t1", "/t2", "/t1"}, {nullptr, "/t2", "/t2"},    {"relative", "/t2", "/t2"},
        {"", "", "/tmp"},      {nullptr, nullptr, "/tmp"},
    };
    // The value is copied into a string, because a later setenv may invalidate the pointer from
    // getenv. Null keeps "unset" apart from "set but empty".
    const auto saved = [](const char* name) {
        const char* value = getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    };
    // The environment belongs to the whole process, so both variables are saved before the loop
    // changes them for the tests that follow.
    const std::optional<std::string> temp = saved("TEMP");
    const std::optional<std::string> tmpdir = saved("TMPDIR");
    for (const auto& c : cases) {
        c.temp ? setenv("TEMP", c.temp, 1) : unsetenv("TEMP");
        c.tmpdir ? setenv("TMPDIR", c.tmpdir, 1) : unsetenv("TMPDIR");
        // EXPECT rather than ASSERT: a failed case must not leave the test before the variables
        // are restored.
        EXPECT_EQ(mirel::TemporaryFolder(), c.folder);
    }
    restore("TEMP", temp);
    restore("TMPDIR", tmpdir);
}

}  // namespace
