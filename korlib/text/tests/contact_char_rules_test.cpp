/*
 * Tables of input and expected result drive the character rules, with Chinese and accented text
 * beside ASCII to show where the Latin limit ends. The rows use EXPECT checks, so one failing row
 * doesn't hide the others, and two of the tables trace the text being tested.
 */
#include "korlib/text/contact_char_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(ContactCharRules, ChecksByCharacterClass) {
    struct Case {
        std::wstring_view text;
        bool latin, digits, phone;
    };
    // The two rows with "86" differ only in the space, which is Latin but no phone character. The
    // accented letter shows that Latin means ASCII letters here.
    const Case cases[] = {
        {L"", true, true, true},
        {L"0123456789", true, true, true},
        {L"+86 138,*#pwPWnN", true, false, false},
        {L"+86138,*#pwPWnN", true, false, true},
        {L"Tom O'Neil (work)", true, false, false},
        {L"张三", false, false, false},
        {L"Ann 张", false, false, false},
        {L"é", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.text));
        EXPECT_EQ(IsLatinText(c.text), c.latin);
        EXPECT_EQ(IsDigitText(c.text), c.digits);
        EXPECT_EQ(IsPhoneNumberText(c.text), c.phone);
    }
}

TEST(ContactCharRules, SimNamesAreCutUntilTheyFit) {
    struct Case {
        std::wstring text;
        bool fits;
        std::wstring cut;
    };
    // The place of the Chinese character decides the result. At the end of "abcdefghij" it is the
    // first to go, and the ten letters left fit under 14. At the start it survives each cut, so
    // the limit stays 6 and five letters remain.
    const Case cases[] = {
        {L"", true, L""},
        {L"一二三四五六七八九十", false, L"一二三四五六"},
        {L"abcdefghijklmnopqrst", false, L"abcdefghijklmn"},
        {L"abcdefghijklmn", true, L"abcdefghijklmn"},
        {L"一二三四五六", true, L"一二三四五六"},
        // A mixed name counts as non-Latin until the cut has left only Latin characters.
        {L"abcdefghij张", false, L"abcdefghij"},
        {L"abcdefghijklmnop张三", false, L"abcdefghijklmn"},
        {L"张abcdefghij", false, L"张abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FitsSimName(c.text), c.fits);
        EXPECT_EQ(CutToSimName(c.text), c.cut);
        // Whatever the input, a cut name must pass the check itself.
        EXPECT_TRUE(FitsSimName(CutToSimName(c.text)));
    }
    EXPECT_EQ(CutToSimNumber(L"1234567890123456789012345"), L"12345678901234567890");
    EXPECT_EQ(CutToSimNumber(L"123"), L"123");
}

TEST(ContactCharRules, CleanUpsKeepOnlyWhatTheRuleAllows) {
    // The Chinese numeral for eight is dropped, not converted to a digit.
    EXPECT_EQ(KeepDigits(L"13a8 八-0"), L"1380");
    EXPECT_EQ(KeepPhoneNumberChars(L"+86 (138) 0013-8000p1"), L"+8613800138000p1");
    // Both spaces around the removed character stay, hence the double space in the result.
    EXPECT_EQ(KeepLatinText(L"Li 李 Lei, 雷!"), L"Li  Lei, !");
    EXPECT_TRUE(ContainsAnyOf(L"a/b", L"\\/:"));
    EXPECT_FALSE(ContainsAnyOf(L"ab", L"\\/:"));
    // An empty set finds nothing here, and below it removes nothing.
    EXPECT_FALSE(ContainsAnyOf(L"ab", L""));
    EXPECT_EQ(RemoveAnyOf(L"a/b:c\\", L"\\/:"), L"abc");
    EXPECT_EQ(RemoveAnyOf(L"abc", L""), L"abc");
}

TEST(ContactCharRules, NumbersAsOtherProgramsWriteThemAreReducedOrRefused) {
    // The comma and # in "10086,1#" are phone characters and stay. The colon in "tel:+1555" is no
    // separator, so that whole value is refused although its digits are usable.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"(010) 1234 5678", L"01012345678"},
        {L"555.010.0100", L"5550100100"},
        {L"+1 (555) 010-0199", L"+15550100199"},
        {L"138\u00A00013\u30008000", L"13800138000"},
        {L"[0755]/8888-6666", L"075588886666"},
        {L"10086,1#", L"10086,1#"},
        {L"1-800-FLOWERS", L""},
        {L"tel:+1555", L""},
        {L"分机 12", L""},
        {L"", L""},
    };
    for (const auto& [written, reduced] : cases) {
        EXPECT_EQ(ReducePhoneNumber(written), std::wstring(reduced));
    }
}

}  // namespace
