/*
 * Runs pairs of wide strings through the equality, prefix and suffix checks that ignore case,
 * under a UTF-8 character locale that is put back at the end.
 */
#include "platform/base/text_compare.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace vexa::text {
namespace {

TEST(TextCompareTest, ComparesWithoutRegardToCase) {
    // towlower knows letters beyond ASCII in a UTF-8 locale.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const struct {
        const wchar_t* text;
        const wchar_t* other;
        bool equal;
        bool starts;
        bool ends;
    } cases[] = {
        {L"Mounted", L"mounted", true, true, true}, {L"GAME.APK", L".apk", false, false, true},
        {L"+86139", L"+86", false, true, false},    {L"Ärger", L"ärger", true, true, true},
        {L"abc", L"abcd", false, false, false},     {L"", L"", true, true, true},
        {L"apk", L".apk", false, false, false},
    };
    // The order of the arguments matters: other is the prefix or suffix looked for in text. L"apk"
    // fails all three against L".apk" because it is the shorter one.
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsIgnoringCase(c.text, c.other), c.equal) << c.text;
        EXPECT_EQ(StartsWithIgnoringCase(c.text, c.other), c.starts) << c.text;
        EXPECT_EQ(EndsWithIgnoringCase(c.text, c.other), c.ends) << c.text;
    }
    // The old name was copied into a std::string because a later setlocale call may overwrite the
    // buffer it returned.
    std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace
}  // namespace vexa::text
