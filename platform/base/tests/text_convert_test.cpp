/*
 * Checks the conversions between wide strings and UTF-8, GB18030, GBK and UTF-16LE, in memory and
 * through files. Malformed input never fails a decoder here: it yields U+FFFD, while WideToAnsi
 * writes '?' for a character that GBK lacks. Characters above U+FFFF are cast into a single
 * wchar_t, so the tests rely on a wchar_t of 32 bits.
 */
#include "platform/base/text_convert.h"

#include <gtest/gtest.h>

#include "testsupport/temp_folders.h"

namespace vexa::text {
namespace {

struct Utf8Case {
    std::string bytes;
    std::wstring wide;
};

TEST(TextConvert, Utf8DecodesValidAndReplacesInvalid) {
    // The number of U+FFFD is part of the contract: in these cases each byte that belongs to no
    // valid sequence gives one, so a truncated "\xE4\xB8" gives two. Decoding resumes at the next
    // byte, which is why the x after a stray \x80 survives.
    const Utf8Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9", L"\u00E9"},
        {"\xE4\xB8\xAD\xE6\x96\x87", L"\u4E2D\u6587"},
        {"\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
        {"\xC3", L"\uFFFD"},                                // truncated at the end
        {"\xE4\xB8", L"\uFFFD\uFFFD"},                      // truncated three-byte form
        {"\x80x", L"\uFFFDx"},                              // stray continuation byte
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                      // overlong slash
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xFF", L"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.bytes), c.wide) << "input bytes: " << c.bytes.size();
    }
}

TEST(TextConvert, Utf8RoundTripsEveryPlane) {
    std::wstring all;
    // The values sit where the UTF-8 length changes: 0x7FF is the last two-byte character, 0x800
    // the first of three bytes, 0x10000 the first of four, and 0x10FFFF the last code point.
    for (wchar_t c : {L'a', static_cast<wchar_t>(0x7FF), static_cast<wchar_t>(0x800),
                      static_cast<wchar_t>(0xFFFD), static_cast<wchar_t>(0x10000),
                      static_cast<wchar_t>(0x10FFFF)}) {
        all += c;
    }
    EXPECT_EQ(Utf8ToWide(WideToUtf8(all)), all);
    // A lone surrogate has no UTF-8 form, so the encoder writes EF BF BD, which is U+FFFD.
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextConvert, Gb18030KeepsGbkBytesAndHoldsEveryCharacter) {
    // Every GBK character keeps its GBK bytes, so older readers see the same file.
    const std::wstring gbkText = L"\u59D3\u540D,\u59D3,\u540D abc \u00B7\u2014";
    EXPECT_EQ(WideToGb18030(gbkText), WideToAnsi(gbkText));
    // Hangul and an emoji, which GBK turns into '?', survive a round trip.
    const std::wstring beyond = std::wstring(L"x\uD55Cy") + static_cast<wchar_t>(0x1F600);
    EXPECT_EQ(Gb18030ToWide(WideToGb18030(beyond)), beyond);
    EXPECT_EQ(WideToGb18030(beyond).find('?'), std::string::npos);
    // Files written in GBK read unchanged, the code page's euro byte included.
    EXPECT_EQ(Gb18030ToWide("\xD6\xD0\xCE\xC4\x80"), L"\u4E2D\u6587\u20AC");
    // Byte 0x80 is a euro sign on its own but a trail byte after a lead byte, so D6 80 is one
    // character and the 80 after it is a euro. The literal is split because A is a hex digit and
    // would join the \x80 escape.
    EXPECT_EQ(Gb18030ToWide("\x80"
                            "A\xD6\x80\x80"),
              L"\u20ACA\u8B24\u20AC");
    EXPECT_EQ(Gb18030ToWide("A\xD6"), L"A\uFFFD");
}

TEST(TextConvert, WellFormedUtf8) {
    EXPECT_TRUE(IsWellFormedUtf8(""));
    EXPECT_TRUE(IsWellFormedUtf8("abc \xE4\xB8\xAD \xEF\xBF\xBD"));
    EXPECT_FALSE(IsWellFormedUtf8("\xD6\xD0\xCE\xC4"));  // GBK
    EXPECT_FALSE(IsWellFormedUtf8("\xC0\xAF"));
    EXPECT_FALSE(IsWellFormedUtf8("a\xE4\xB8"));
    // With true, a sequence cut off by the end of the text is accepted, as at the end of a partly
    // read block. A sequence broken by another character, as in the next case, is still refused.
    EXPECT_TRUE(IsWellFormedUtf8("a\xE4\xB8", true));
    EXPECT_FALSE(IsWellFormedUtf8("a\xE4x", true));
}

TEST(TextConvert, AnsiIsGbkWithQuestionMarkForTheUnconvertible) {
    EXPECT_EQ(WideToAnsi(L"\u4E2D\u6587A"),
              "\xD6\xD0\xCE\xC4"
              "A");
    EXPECT_EQ(AnsiToWide("\xD6\xD0\xCE\xC4"
                         "A"),
              L"\u4E2D\u6587A");
    // Hangul and an emoji have no GBK form.
    EXPECT_EQ(WideToAnsi(std::wstring(L"x\uD55Cy") + static_cast<wchar_t>(0x1F600)), "x?y?");
    EXPECT_TRUE(IsAnsiRepresentable(L"\u5F20\u4E09 abc"));
    EXPECT_FALSE(IsAnsiRepresentable(L"\uD55C"));
    // A lead byte without its trail byte is malformed.
    EXPECT_EQ(AnsiToWide("A\xD6"), L"A\uFFFD");
}

TEST(TextConvert, Utf16LeHandlesSurrogatesAndOddBytes) {
    const std::wstring text = std::wstring(L"\u4E2Da") + static_cast<wchar_t>(0x1F600);
    const std::string bytes = WideToUtf16Le(text);
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // U+1F600 becomes the surrogates D83D DE00, each stored low byte first.
    EXPECT_EQ(bytes, std::string("\x2D\x4E"
                                 "a\x00"
                                 "\x3D\xD8\x00\xDE",
                                 8));
    EXPECT_EQ(Utf16LeToWide(bytes), text);
    EXPECT_EQ(Utf16LeToWide(std::string("\x3D\xD8"
                                        "a\x00",
                                        4)),
              L"\uFFFDa");  // lone high
    EXPECT_EQ(Utf16LeToWide(std::string("a\x00"
                                        "b",
                                        3)),
              L"a");  // odd byte dropped
}

TEST(TextConvert, Utf16FilesWithAndWithoutByteOrderMark) {
    vexa::test::TempFolders folders;
    const std::string path = folders.root() + "/msg.csv";
    for (bool bom : {true, false}) {
        ASSERT_TRUE(WriteUtf16File(path, L"\u77ED\u4FE1,1\r\n", bom));
        const std::string raw = vexa::test::TempFolders::ReadFile(path);
        // The text has six UTF-16 units, so 12 bytes, and the mark adds two. A changed line ending
        // would show here as well.
        EXPECT_EQ(raw.size(), (bom ? 2u : 0u) + 12u);
        std::wstring text;
        // It starts as the wrong answer, so a read that leaves it unset fails the test.
        bool hadBom = !bom;
        ASSERT_TRUE(ReadUtf16File(path, text, &hadBom));
        EXPECT_EQ(hadBom, bom);
        EXPECT_EQ(text, L"\u77ED\u4FE1,1\r\n");
    }
    std::wstring ignored;
    EXPECT_FALSE(ReadUtf16File(folders.root() + "/missing", ignored));
    EXPECT_FALSE(WriteUtf16File(folders.root() + "/no/such/folder/f", L"x", true));
}

}  // namespace
}  // namespace vexa::text
