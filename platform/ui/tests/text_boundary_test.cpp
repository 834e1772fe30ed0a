/*
 * Runs CutAtCharacterBoundary over a table of texts and limits and compares each returned prefix
 * with the expected one.
 */
#include "platform/ui/text_boundary.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::ui::test {
namespace {

TEST(TextBoundary, CutsNeverSplitACharacterAsTheUserSeesIt) {
    const std::wstring family = L"\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one emoji
    // A limit that falls inside a character moves the cut back to its start: 3 on the two flags
    // lands between the halves of the second, so only the first flag, two wide characters,
    // remains.
    const struct {
        std::wstring text;
        std::size_t max;
        std::wstring expected;
    } cases[] = {
        {L"abcdef", 4, L"abcd"},
        {L"abc", 4, L"abc"},
        {L"abc", 3, L"abc"},
        {L"中文短信内容", 4, L"中文短信"},
        {L"cafe\u0301s", 4, L"caf"},  // e and its accent stay together
        {L"cafe\u0301s", 5, L"cafe\u0301"},
        {L"ab" + family, 4, L"ab"},  // the family emoji is five wide characters
        {L"ab" + family + L"c", 7, L"ab" + family},
        {L"\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3", 3, L"\U0001F1E8\U0001F1F3"},  // flags
        {L"abc", 0, L""},
        {L"", 5, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::wstring(CutAtCharacterBoundary(c.text, c.max)), c.expected)
            << "max " << c.max << " of " << c.text.size();
    }
}

}  // namespace
}  // namespace vexa::ui::test
