/*
 * Table-driven checks of two wide-string helpers. One strips a prefix from a number in place; the
 * other cuts a line at a separator into an array the caller provides. The tables pin down the edge
 * cases: a prefix with nothing after it, empty parts, too few parts and too many.
 */
#include "korlib/connect/phone_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StripPhoneNumberPrefix, RemovesAtMostOneCarrierPrefix) {
    const struct {
        std::wstring number;
        std::wstring stripped;
    } cases[] = {
        {L"+8613812345678", L"13812345678"},
        {L"1259313812345678", L"13812345678"},
        {L"1252013812345678", L"13812345678"},
        {L"+86", L""},
        {L"12593", L"12593"},  // the prefix alone is a number of its own
        {L"125931", L"1"},
        {L"12520", L"12520"},
        {L"+8612593138", L"12593138"},  // only one prefix goes
        {L"86138", L"86138"},
        {L"+85212345678", L"+85212345678"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring number = c.number;
        StripPhoneNumberPrefix(number);
        // The wide text is narrowed character by character for the failure message, which works
        // because the cases are plain ASCII.
        EXPECT_EQ(number, c.stripped) << std::string(c.number.begin(), c.number.end());
    }
}

TEST(SplitText, FillsExactlyNPartsWithTheRestInTheLast) {
    const struct {
        std::wstring text;
        int n;
        std::vector<std::wstring> parts;
    } cases[] = {
        {L"a;b;c", 3, {L"a", L"b", L"c"}},
        {L"a;b;c;d;e", 3, {L"a", L"b", L"c;d;e"}},
        {L"a;;c", 3, {L"a", L"", L"c"}},
        {L";", 2, {L"", L""}},
        {L"a;b", 4, {L"a", L"b", L"", L""}},
        {L"abc", 2, {L"abc", L""}},
        {L"", 2, {L"", L""}},
    };
    for (const auto& c : cases) {
        // The parts start out as "stale", so one that SplitText left untouched would fail: "a;b"
        // cut into 4 must overwrite the last two with "". The array is sized by the expected
        // parts, so n must equal their number.
        std::vector<std::wstring> parts(c.parts.size(), L"stale");
        SplitText(parts.data(), c.text, c.n, kSummarySeparator);
        EXPECT_EQ(parts, c.parts) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(SplitText, ThirteenPartSummaryLine) {
    // Fourteen fields for thirteen parts: the last two stay joined as "tail;more".
    const std::wstring line = L"0;13800000000;42;\u4F60\u597D;a;b;1;0;2;x;y;z;tail;more";
    std::wstring parts[13];
    SplitText(parts, line, 13, L";");
    EXPECT_EQ(parts[0], L"0");
    EXPECT_EQ(parts[3], L"\u4F60\u597D");
    EXPECT_EQ(parts[11], L"z");
    EXPECT_EQ(parts[12], L"tail;more");
}

TEST(SplitText, MultiCharacterSeparator) {
    std::wstring parts[3];
    SplitText(parts, L"a||b|c||d", 3, L"||");
    EXPECT_EQ(parts[0], L"a");
    EXPECT_EQ(parts[1], L"b|c");
    EXPECT_EQ(parts[2], L"d");
}

}  // namespace
