// The message text and number helpers, as tables; the names against contacts of the
// simulated phone, the fitting against the real font metric.
#include "app/messages/message_text_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/messages/tests/messages_phone.h"
#include "common/contact.h"
#include "platform/base/text_convert.h"
#include "platform/ui/drawing.h"

namespace vexa::messages::test {
namespace {

// Checks the free helpers that split, strip, escape, convert, compare and fit message text. Most
// tests run a table of inputs and expected results, and Narrow turns the wide text into UTF-8 so
// that a failing row can be named in the output. The plain text tests need no setup, while the
// sorting tests need the pinyin library initialised first. The name tests go further: contacts are
// put on the simulated phone, loaded into the session's contact system and then looked up by
// number.
std::string Narrow(const std::wstring& text) {
    return vexa::text::WideToUtf8(text);
}

// The count fixes the size of the result, whatever the text holds. Splitting "a|b|c|d" into 3
// leaves the second separator's remainder whole as "c|d", while "abc" has no separator, so the
// leading fields are empty and the text lands in the last one.
TEST(SplitFields, CutsAtTheSeparatorAndTheLastFieldTakesTheRest) {
    const struct {
        const wchar_t* text;
        int count;
        std::vector<std::wstring> fields;
    } cases[] = {
        {L"a|b|c|d", 3, {L"a", L"b", L"c|d"}},
        {L"a|b|c", 3, {L"a", L"b", L"c"}},
        {L"abc", 3, {L"", L"", L"abc"}},
        {L"|x||", 4, {L"", L"x", L"", L""}},
        {L"1|2|3|4|5", 5, {L"1", L"2", L"3", L"4", L"5"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitFields(c.text, c.count), c.fields) << Narrow(c.text) << " / " << c.count;
    }
}

// The number is edited in place and at most one prefix goes: "125931252013800138000" loses 12593
// and keeps the 12520 behind it. A leading 86 without the plus is left alone, and so is "+8",
// which is too short to be a prefix.
TEST(StripNumberPrefix, RemovesOneOperatorPrefixAndNothingElse) {
    const struct {
        const wchar_t* number;
        const wchar_t* stripped;
    } cases[] = {
        {L"+8613800138000", L"13800138000"},
        {L"1259313800138000", L"13800138000"},
        {L"1252013800138000", L"13800138000"},
        {L"8613800138000", L"8613800138000"},
        {L"125931252013800138000", L"1252013800138000"},
        {L"+86+8613800138000", L"+8613800138000"},
        {L"13800138000", L"13800138000"},
        {L"+8", L"+8"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring number = c.number;
        StripNumberPrefix(number);
        EXPECT_EQ(number, c.stripped) << Narrow(c.number);
    }
}

// Escaping is not idempotent: the ampersand of an already escaped "&#34;" is escaped again, giving
// "&#38;#34;", so text must pass through once only. A line break becomes two blanks, whether it is
// "\r\n" or a lone "\n".
TEST(EscapeScriptText, TurnsMarkupAndQuotesIntoReferencesAndLineBreaksIntoBlanks) {
    const struct {
        const wchar_t* text;
        const wchar_t* escaped;
    } cases[] = {
        {L"<a href=\"x\">it's</a>", L"&#60;a href=&#34;x&#34;&#62;it&#39;s&#60;/a&#62;"},
        {L"one\r\ntwo\nthree", L"one  two  three"},
        {L"a&b\\c", L"a&#38;b&#92;c"},
        {L"&#34;", L"&#38;#34;"},
        {L"你好", L"你好"},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        EscapeScriptText(text);
        EXPECT_EQ(text, c.escaped) << Narrow(c.text);
    }
}

TEST(ToNarrowText, GivesTheAnsiCodePageTextInAZeroFilledBuffer) {
    char* text = ToNarrowText(L"短信abc");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), vexa::text::WideToAnsi(L"短信abc"));
    // The input has 5 wide characters, so index 10 is the end of a buffer with two bytes for each.
    // In a double-byte Chinese code page the text takes only 7 bytes, which makes this a check of
    // the zero fill beyond the terminator.
    EXPECT_EQ(text[2 * 5], '\0');
    // The caller owns the buffer and releases it with free, not delete.
    std::free(text);
}

// Empty text is accepted, so a caller that needs a number has to test for emptiness itself.
TEST(IsDigitsAndPlusOnly, AcceptsDigitsAndPlusOnly) {
    const struct {
        const wchar_t* text;
        bool accepted;
    } cases[] = {
        {L"", true},          {L"+8613800138000", true}, {L"10086", true},
        {L"138-0013", false}, {L"138 0013", false},      {L"1380a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDigitsAndPlusOnly(c.text), c.accepted) << Narrow(c.text);
    }
}

class PinyinOrder : public ::testing::Test {
  protected:
    // The comparisons rely on the pinyin library; a failed assertion here keeps the test body from
    // running.
    void SetUp() override { ASSERT_EQ(LKW_Init(), 1); }
};

TEST_F(PinyinOrder, DigitsComeFirstThenLettersThenChineseByReading) {
    std::vector<std::wstring> names = {L"张三", L"bob", L"10086", L"阿姨", L"Alice",
                                       L"李四", L"955", L"王五",  L"al"};
    std::sort(names.begin(), names.end(), ComparePinyinAscending);
    const std::vector<std::wstring> ascending = {L"10086", L"955",  L"Alice", L"al",  L"bob",
                                                 L"阿姨",  L"李四", L"王五",  L"张三"};
    // Letters compare by their readings; "al" and "Alice" only need to stay among the letters.
    EXPECT_EQ(names.front(), L"10086");
    EXPECT_EQ(names[1], L"955");
    // With two numbers fixed in front and four Chinese names fixed at the end, the three Latin
    // names can only fill positions 2 to 4.
    EXPECT_EQ(std::vector<std::wstring>(names.end() - 4, names.end()),
              std::vector<std::wstring>(ascending.end() - 4, ascending.end()));
    EXPECT_TRUE(ComparePinyinAscending(L"王", L"王五")) << "a start sorts first";
    // std::sort requires a strict order, so equal names must compare false.
    EXPECT_FALSE(ComparePinyinAscending(L"王五", L"王五"));
    EXPECT_TRUE(ComparePinyinDescending(L"张三", L"阿姨"));
    EXPECT_FALSE(ComparePinyinDescending(L"10086", L"bob"));
    EXPECT_TRUE(ComparePinyinAscending(L"b", L"阿")) << "a letter before a Chinese character";
    EXPECT_TRUE(ComparePinyinAscending(L"9", L"a")) << "a digit before a letter";
}

TEST(FitTextWithEllipsis, KeepsWhatFitsAndCutsTheRestWithThreeDots) {
    const auto width = [](const std::wstring& text) {
        return static_cast<int>(GetTextExtent(nullptr, text).cx);
    };
    std::wstring fits = L"张三";
    // A width exactly equal to the limit still fits. The suffix is only measured, never appended
    // to the name.
    EXPECT_TRUE(FitTextWithEllipsis(fits, L"(12)", width(L"张三(12)")));
    EXPECT_EQ(fits, L"张三");

    const std::wstring longName = L"这是一个非常非常长的联系人名字用来测试";
    const int limit = width(L"这是一个非常(12)");
    std::wstring cut = longName;
    EXPECT_FALSE(FitTextWithEllipsis(cut, L"(12)", limit));
    // Stops the test before size() - 3 could wrap around.
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), L"...");
    const std::wstring kept = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(longName.compare(0, kept.size(), kept), 0);
    // Room left for the name once the suffix and the dots are taken off. The next two checks pin
    // the cut from both sides: the kept start is wider than this room, but without its last
    // character it is not.
    const int available = limit - width(L"(12)") - width(L"...");
    EXPECT_GT(width(kept), available) << "the character that crosses the limit stays";
    EXPECT_LE(width(kept.substr(0, kept.size() - 1)), available);

    std::wstring none = longName;
    // Two pixels are less than the suffix and dots need, so here not even one crossing character
    // is kept.
    EXPECT_FALSE(FitTextWithEllipsis(none, L"(12)", 2));
    EXPECT_EQ(none, L"...") << "no room at all";
}

class DisplayNames : public MessagesPhoneTest {
  protected:
    DisplayNames() : MessagesPhoneTest("127.0.0.185") {}
};

TEST_F(DisplayNames, FindTheContactAlsoWhenItsNumberCarriesAnOperatorPrefix) {
    AddContact("王", "小明", "+8613912345678");
    AddContact("李", "雷", "1259313711112222");
    AddContact("韩", "梅梅", "13500001111");
    // AddContact writes to the phone's store, but the lookups below read the session's caches, so
    // loading has to come after the last contact is added.
    LoadPhoneData();
    TContactSystem* contacts = session_->GetContactSystem();
    const std::wstring wang = contacts->FindContactByNumber(L"+8613912345678")->GetFullName();
    const std::wstring li = contacts->FindContactByNumber(L"1259313711112222")->GetFullName();
    const std::wstring han = contacts->FindContactByNumber(L"13500001111")->GetFullName();
    ASSERT_FALSE(wang.empty());
    // DisplayNameForNumber also finds a contact stored with a prefix, so "13912345678" matches
    // "+8613912345678"; ContactNameForNumber needs the number as stored and otherwise returns it
    // unchanged. Both give back an unknown number as it came.
    const struct {
        const wchar_t* number;
        std::wstring name;
        std::wstring contactName;
    } cases[] = {
        {L"13912345678", wang, L"13912345678"},
        {L"+8613912345678", wang, wang},
        {L"13711112222", li, L"13711112222"},
        {L"13500001111", han, han},
        {L"13600000000", L"13600000000", L"13600000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayNameForNumber(c.number, contacts), c.name) << Narrow(c.number);
        EXPECT_EQ(ContactNameForNumber(c.number, contacts), c.contactName) << Narrow(c.number);
        EXPECT_EQ(DisplayNameForNumber(c.number, nullptr), c.number) << "without contacts";
    }
}

}  // namespace
}  // namespace vexa::messages::test
