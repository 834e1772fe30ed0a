/*
 * Checks MatchCombinations against a plain reference: the reading string of a text is expanded
 * into its combinations, and a query should match exactly when one of them passes. The first test
 * pins the strings the odd table yields, since the second builds its expected results from those
 * same strings.
 */
#include "pinyin/pinyin_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pinyin/tests/combination_list.h"

namespace vexa::pinyin {
namespace {

std::wstring StringOf(const PinyinTree& tree, const std::wstring& text, PartKind kind) {
    // Each character gets kReadingsRoom places, and the extra one leaves room for the terminator
    // even when the text is empty.
    std::vector<wchar_t> out(text.size() * kReadingsRoom + 1);
    WriteReadingString(tree, text, kind, out.data(), out.size());
    return out.data();
}

TEST(CombinationMatch, OddTableReadsAsIntended) {
    const auto tree = test::LoadOddTable();
    ASSERT_TRUE(tree);
    // The fourth character's reading is itself "a|b", so this string has one bar more than the
    // first-letter string, where that part shrinks to "a".
    EXPECT_EQ(StringOf(*tree, L"一二三四五六七八", PartKind::Readings),
              L"a*b|ab*a|?|a|b|a*|*ba||b*b*ab*?");
    EXPECT_EQ(StringOf(*tree, L"一二三四五六七八", PartKind::FirstLetters),
              L"a*b|a*a|?|a|a*|*b||b*b*a*?");
}

TEST(CombinationMatch, AgreesWithListingEveryCombination) {
    const auto tree = test::LoadOddTable();
    ASSERT_TRUE(tree);
    const std::wstring characters = std::wstring(test::kOddTableCharacters) + L"Aab|*?\u3042";
    const std::wstring queryLetters = L"ab?*A";
    // The fixed seed repeats the same cases on each run, so a reported round can be reproduced.
    std::mt19937 random(20240611);
    auto pick = [&](const std::wstring& from, std::size_t maxLength) {
        // Lengths run from 0 to maxLength, so empty texts and empty queries occur too.
        std::wstring picked(random() % (maxLength + 1), L' ');
        for (wchar_t& ch : picked) {
            ch = from[random() % from.size()];
        }
        return picked;
    };
    int matches = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::wstring text = pick(characters, 6);
        const std::wstring query = pick(queryLetters, 5);
        for (const PartKind kind : {PartKind::Readings, PartKind::FirstLetters}) {
            const auto combinations = test::ListCombinations(StringOf(*tree, text, kind));
            for (const MatchType type :
                 {MatchType::Equal, MatchType::Prefix, MatchType::Contains}) {
                const bool expected = test::AnyCombinationPasses(combinations, query, type);
                matches += expected;
                ASSERT_EQ(MatchCombinations(*tree, text, query, type, kind), expected)
                    << "round " << round << " type " << static_cast<int>(type) << " kind "
                    << static_cast<int>(kind);
            }
        }
    }
    EXPECT_GT(matches, 2000) << "the cases should match often enough to mean something";
}

}  // namespace
}  // namespace vexa::pinyin
