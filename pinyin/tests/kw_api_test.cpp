/*
 * Checks the exported functions through the C interface alone, against the table linked into the
 * library. Tests on the fixture load the table when it is not loaded yet and leave it in place for
 * the next one. The lifecycle test instead frees it, checks the answers without a table, goes
 * through loading and freeing twice, and loads it once more at the end, so the tests do not depend
 * on their order.
 */
#include "pinyin/KW.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class Kw : public ::testing::Test {
  protected:
    // A fatal assertion stops the test here when loading fails; otherwise every case in it would
    // report its own misleading mismatch.
    void SetUp() override { ASSERT_EQ(LKW_Init(), 1); }
};

std::wstring Repeat(const std::wstring& piece, int times) {
    std::wstring repeated;
    for (int i = 0; i < times; ++i) {
        repeated += piece;
    }
    return repeated;
}

// Asks for the reading string, or the first-letter string when heads is set, with more room than
// the texts here need, so the result is not cut.
std::wstring StringPinYin(const std::wstring& text, bool heads = false) {
    // Starting out empty makes a call that writes nothing return an empty string instead of
    // leftover memory.
    wchar_t out[400] = L"";
    const int result = heads ? LKW_GetStringPinYinHead(text.c_str(), out, 400)
                             : LKW_GetStringPinYin(text.c_str(), out, 400);
    EXPECT_EQ(result, 1);
    return out;
}

TEST_F(Kw, CharacterReadings) {
    // readings is what out must hold after the call, so a case with result 0 expects the mark that
    // was there before.
    struct Case {
        wchar_t ch;
        int result;
        std::wstring readings;
    };
    const Case cases[] = {
        {L'单', 1, L"chan*dan*shan"},
        {L'乐', 1, L"le*yue"},
        {L'便', 1, L"bian*pian"},
        {L'中', 1, L"zhong"},
        {L'张', 1, L"zhang"},
        {L'丂', 1, L"yu"},
        {L'丄', 1, L"shang"},
        {L'位', 1, L"wei"},
        {L'咳', 1, L"ke1"},  // stored as "ke21": only the first digit goes
        {L'丆', 1, L"?"},    // listed without reading
        {L'绿', 1, L"lv"},   // ü is written v
        {L'A', 0, L"untouched"},
        {L'\u3042', 0, L"untouched"},
        {static_cast<wchar_t>(0x24E2D), 0, L"untouched"},  // not 中 (U+4E2D)
        {static_cast<wchar_t>(-1), 0, L"untouched"},
    };
    for (const Case& c : cases) {
        // The buffer is filled afresh for each case, so that a refused character cannot pass or
        // fail on the readings of the one before.
        wchar_t out[100] = L"untouched";
        EXPECT_EQ(LKW_GetCharPinYin(c.ch, out, 100), c.result) << static_cast<int>(c.ch);
        EXPECT_EQ(std::wstring(out), c.readings) << static_cast<int>(c.ch);
    }
    // With a null out or a size of 0 the call only tells whether the character is listed: it still
    // answers 1 and writes nothing.
    EXPECT_EQ(LKW_GetCharPinYin(L'中', nullptr, 100), 1);
    wchar_t untouched[] = L"x";
    EXPECT_EQ(LKW_GetCharPinYin(L'中', untouched, 0), 1);
    EXPECT_EQ(std::wstring(untouched), L"x");
}

TEST_F(Kw, ReadingAndFirstLetterStrings) {
    struct Case {
        std::wstring text;
        std::wstring readings;
        std::wstring firstLetters;
    };
    // In the result "||*" the first "|" and the "*" are the text's own characters, and the second
    // "|" is the separator between them. A character beyond U+FFFF is one wchar_t here and so
    // gives a single "?".
    const Case cases[] = {
        {L"单位Ab", L"chan*dan*shan|wei|a|b", L"c*d*s|w|a|b"},
        {L"Ab1", L"a|b|1", L"a|b|1"},
        {L"中\u3042", L"zhong|?", L"z|?"},
        {L"丆", L"?", L"?"},
        {L"乐便", L"le*yue|bian*pian", L"l*y|b*p"},
        {L"Z é\u00C9", L"z| |é|\u00C9", L"z| |é|\u00C9"},  // only A to Z are lowered
        {L"|*", L"||*", L"||*"},
        {L"中\U00024E2D\U0001F600", L"zhong|?|?", L"z|?|?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringPinYin(c.text), c.readings);
        EXPECT_EQ(StringPinYin(c.text, true), c.firstLetters);
    }
}

TEST_F(Kw, StringFunctionsLeaveTheOutputAloneWhenThereIsNothingToWrite) {
    struct Case {
        const wchar_t* text;
        bool withOut;
        int size;
    };
    // Each case has one reason to write nothing: empty text, null text, null out, zero size and
    // negative size. The answer is still 1, because it only reports that a table is loaded.
    const Case cases[] = {
        {L"", true, 10},  {nullptr, true, 10}, {L"中", false, 10},
        {L"中", true, 0}, {L"中", true, -5},
    };
    for (auto* function : {&LKW_GetStringPinYin, &LKW_GetStringPinYinHead}) {
        for (const Case& c : cases) {
            wchar_t out[10] = L"kept";
            EXPECT_EQ(function(c.text, c.withOut ? out : nullptr, c.size), 1);
            EXPECT_EQ(std::wstring(out), L"kept");
        }
    }
}

// Calls write(out, size) and checks that it stayed inside size characters, terminated the
// output and kept as many whole pieces (between separators) of the full result as fit.
void ExpectWholePiecesWithin(const std::function<void(wchar_t*, int)>& write,
                             const std::wstring& whole, wchar_t separator, int size) {
    constexpr wchar_t kGuard = L'#';
    // The eight extra guards reveal a write past size. The guards inside size matter too: no zero
    // is there beforehand, so one found later was written by the call.
    std::vector<wchar_t> out(size + 8, kGuard);
    write(out.data(), size);
    EXPECT_EQ(std::count(out.begin() + size, out.end(), kGuard), 8) << "past size " << size;
    const auto end = std::find(out.begin(), out.begin() + size, L'\0');
    ASSERT_NE(end, out.begin() + size) << "not terminated at size " << size;
    const std::wstring written(out.begin(), end);
    ASSERT_TRUE(whole.starts_with(written)) << "size " << size;
    // Nothing was cut, so there is no next piece for the checks below to look at.
    if (written.size() == whole.size()) {
        return;
    }
    // The first character left out must be a separator, or the cut fell inside a piece. An empty
    // output is allowed, as even the first piece may be too long.
    EXPECT_TRUE(written.empty() || whole[written.size()] == separator)
        << "cut inside a piece at size " << size;
    // Finds where the output would end with one more piece; that length plus the terminator must
    // exceed size. At size 8 "chan*dan*shan" gives "chan", the search from 5 finds the "*" at 8,
    // and 8 >= 8 confirms that "dan" did not fit.
    const std::size_t next = whole.find(separator, written.empty() ? 0 : written.size() + 1);
    const std::size_t nextEnd = next == std::wstring::npos ? whole.size() : next;
    EXPECT_GE(nextEnd, static_cast<std::size_t>(size)) << "the next piece fits at size " << size;
}

TEST_F(Kw, OutputsNeverExceedTheirSize) {
    const wchar_t* text = L"单位Ab乐";
    const std::wstring readings = L"chan*dan*shan|wei|a|b|le*yue";
    const std::wstring firstLetters = L"c*d*s|w|a|b|l*y";
    ASSERT_EQ(StringPinYin(text), readings);
    ASSERT_EQ(StringPinYin(text, true), firstLetters);
    // Runs from 1, where only the terminator fits, to one more than the longest string needs with
    // its terminator, so the exact fit is tested from both sides.
    for (int size = 1; size <= static_cast<int>(readings.size()) + 2; ++size) {
        ExpectWholePiecesWithin([&](wchar_t* out, int n) { LKW_GetStringPinYin(text, out, n); },
                                readings, L'|', size);
        ExpectWholePiecesWithin([&](wchar_t* out, int n) { LKW_GetStringPinYinHead(text, out, n); },
                                firstLetters, L'|', size);
        ExpectWholePiecesWithin([](wchar_t* out, int n) { LKW_GetCharPinYin(L'单', out, n); },
                                L"chan*dan*shan", L'*', size);
    }
}

TEST_F(Kw, Matches) {
    constexpr auto kPinYin = &LKW_MatchPinYin;
    constexpr auto kHead = &LKW_MatchPinYinHead;
    struct Case {
        // Both match functions have the same signature, so the type of one serves for the column.
        decltype(kPinYin) function;
        const wchar_t* text;
        const wchar_t* query;
        int type;
        int result;
    };
    // The fourth value is the match type: 0 equal, 1 prefix, 2 contains. "danshan" and the first
    // letters "cd" fail even as contained, because both would need two readings of the one
    // character 单 in a row.
    const Case cases[] = {
        // 单位Ab: chanweiab, danweiab, shanweiab; first letters cwab, dwab, swab.
        {kPinYin, L"单位Ab", L"danwei", 1, 1},
        {kPinYin, L"单位Ab", L"danwei", 0, 0},
        {kPinYin, L"单位Ab", L"shanweiab", 0, 1},
        {kPinYin, L"单位Ab", L"weia", 2, 1},
        {kPinYin, L"单位Ab", L"danshan", 2, 0},
        {kHead, L"单位Ab", L"dw", 1, 1},
        {kHead, L"单位Ab", L"dw", 0, 0},
        {kHead, L"单位Ab", L"swab", 0, 1},
        {kHead, L"单位Ab", L"wa", 2, 1},
        {kHead, L"单位Ab", L"cd", 2, 0},
        {kHead, L"张乐", L"zy", 0, 1},
        {kPinYin, L"张乐", L"zhangle", 0, 1},
        // An empty query: a prefix of and inside every combination, equal to none.
        {kPinYin, L"中", L"", 0, 0},
        {kPinYin, L"中", L"", 1, 1},
        {kPinYin, L"中", L"", 2, 1},
        {kHead, L"中", L"", 1, 1},
        {kPinYin, L"", L"", 1, 0},
        // Comparison is exact: upper-case queries never match.
        {kPinYin, L"Ab", L"ab", 0, 1},
        {kPinYin, L"Ab", L"Ab", 0, 0},
        {kHead, L"中", L"Z", 1, 0},
        // Only the three match types exist.
        {kPinYin, L"中", L"zhong", 3, 0},
        {kPinYin, L"中", L"zhong", -1, 0},
        {kHead, L"中", L"z", 3, 0},
        // "|" and "*" in the text stand for nothing.
        {kPinYin, L"中|*文", L"zhongwen", 0, 1},
        {kPinYin, L"|*", L"", 1, 0},
        // Characters without reading or entry read "?"; beyond U+FFFF none has a reading.
        {kPinYin, L"丆\u3042", L"??", 0, 1},
        {kPinYin, L"\U00024E2D", L"zhong", 2, 0},
        {kPinYin, L"\U00024E2D", L"?", 0, 1},
        // Missing text or query.
        {kPinYin, nullptr, L"", 1, 0},
        {kPinYin, L"中", nullptr, 1, 0},
        {kHead, nullptr, L"", 1, 0},
        {kHead, L"中", nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        // The message gives the lengths of query and text, with 0 for a null one, since a
        // std::wstring must not be built from null.
        EXPECT_EQ(c.function(c.text, c.query, c.type), c.result)
            << (c.function == kHead ? "head " : "") << "type " << c.type << " query "
            << (c.query ? std::wstring(c.query).size() : 0) << " text "
            << (c.text ? std::wstring(c.text).size() : 0);
    }
}

// 2^40 combinations: listing them would never end.
TEST_F(Kw, FortyCharactersOfTwoReadingsAnswerAtOnce) {
    const std::wstring text = Repeat(L"便", 40);
    // Both readings of 便 have four letters, so this query of 160 letters is exactly one full
    // combination.
    const std::wstring readings = Repeat(L"bian", 20) + Repeat(L"pian", 20);
    struct Case {
        bool heads;
        std::wstring query;
        int type;
        int result;
    };
    // One letter too many and one too few must both fail as equal. The prefix of 150 letters stops
    // two letters into its 38th reading, and "anpianbianpianb" starts and ends inside readings.
    // "pia" followed by "b" fails because only "n" can come after it, and "x" occurs in no
    // reading.
    const Case cases[] = {
        {false, readings, 0, 1},
        {false, readings + L"x", 0, 0},
        {false, readings.substr(0, readings.size() - 1), 0, 0},
        {false, readings.substr(0, 150), 1, 1},
        {false, L"pia" + readings.substr(0, 100), 1, 0},
        {false, L"anpianbianpianb", 2, 1},
        {false, L"bianbianx", 2, 0},
        {true, Repeat(L"bp", 20), 0, 1},
        {true, Repeat(L"bp", 20) + L"b", 0, 0},
        {true, L"pppbbbpb", 2, 1},
        {true, L"pbx", 2, 0},
    };
    for (const Case& c : cases) {
        const auto match = c.heads ? &LKW_MatchPinYinHead : &LKW_MatchPinYin;
        EXPECT_EQ(match(text.c_str(), c.query.c_str(), c.type), c.result)
            << (c.heads ? "head " : "") << "type " << c.type << " query of " << c.query.size();
    }
}

TEST(KwLifecycle, EveryCallAnswersZeroWithoutATable) {
    // An earlier test may have left the table loaded, so it is freed before the answers without
    // one are checked.
    LKW_Deinit();
    LKW_Deinit();  // nothing to free: does nothing
    // The second round repeats the checks after a load and a free, to show that freeing brings the
    // zeros back and that the table can be loaded again.
    for (int round = 0; round < 2; ++round) {
        wchar_t out[100] = L"kept";
        EXPECT_EQ(LKW_GetCharPinYin(L'中', out, 100), 0);
        EXPECT_EQ(LKW_GetStringPinYin(L"中", out, 100), 0);
        EXPECT_EQ(LKW_GetStringPinYinHead(L"中", out, 100), 0);
        // An empty text answers 1 once a table is loaded, so the 0 here comes from the missing
        // table alone.
        EXPECT_EQ(LKW_GetStringPinYin(L"", out, 100), 0);
        EXPECT_EQ(LKW_MatchPinYin(L"中", L"zhong", 0), 0);
        EXPECT_EQ(LKW_MatchPinYinHead(L"中", L"z", 0), 0);
        EXPECT_EQ(std::wstring(out), L"kept");

        ASSERT_EQ(LKW_Init(), 1);
        // The second call finds the table in place; the single LKW_Deinit below still frees it, as
        // loads are not counted.
        EXPECT_EQ(LKW_Init(), 1) << "already loaded";
        EXPECT_EQ(LKW_GetStringPinYin(L"中", out, 100), 1);
        EXPECT_EQ(std::wstring(out), L"zhong");
        EXPECT_EQ(LKW_MatchPinYin(L"中", L"zhong", 0), 1);
        LKW_Deinit();
    }
    ASSERT_EQ(LKW_Init(), 1);
}

}  // namespace
