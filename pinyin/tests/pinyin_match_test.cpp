#include "pinyin/pinyin_match.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pinyin/pinyin_table.h"
#include "pinyin/tests/table_fixtures.h"

namespace vexa::pinyin {
namespace {

using test::Record;
using test::Utf8Table;

std::vector<std::wstring> SplitAt(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::wstring_view::npos;
         start = end + 1) {
        pieces.emplace_back(text.substr(start, end - start));
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

// Every combination of a reading string, listed the slow way: piece by piece (between "|"),
// the list is repeated once per "*" of the piece plus one, and the i-th reading of the piece
// is appended to every entry of the i-th copy.
std::vector<std::wstring> ListCombinations(std::wstring_view string) {
    std::vector<std::wstring> list;
    for (const std::wstring& piece : SplitAt(string, L'|')) {
        if (piece.empty()) {
            continue;
        }
        std::vector<std::wstring> readings;
        for (std::wstring& reading : SplitAt(piece, L'*')) {
            if (!reading.empty()) {
                readings.push_back(std::move(reading));
            }
        }
        if (list.empty()) {
            list = readings;
            continue;
        }
        const std::size_t copies = std::count(piece.begin(), piece.end(), L'*') + 1;
        std::vector<std::wstring> grown;
        for (std::size_t copy = 0; copy < copies; ++copy) {
            for (const std::wstring& entry : list) {
                grown.push_back(entry + (copy < readings.size() ? readings[copy] : L""));
            }
        }
        list = std::move(grown);
    }
    return list;
}

bool Passes(const std::wstring& combination, const std::wstring& query, MatchType type) {
    switch (type) {
        case MatchType::Equal:
            return combination == query;
        case MatchType::Prefix:
            return combination.starts_with(query);
        case MatchType::Contains:
            return combination.find(query) != std::wstring::npos;
    }
    return false;
}

std::wstring StringOf(const PinyinTree& tree, const std::wstring& text, PartKind kind) {
    std::vector<wchar_t> out(text.size() * kReadingsRoom + 1);
    WriteReadingString(tree, text, kind, out.data(), out.size());
    return out.data();
}

// Readings that only a hand-made table has: empty readings, separators inside readings,
// a reading "?" next to letters.
std::unique_ptr<PinyinTree> OddTable() {
    const std::wstring records = Record(L'一', L"a1") + Record(L'一', L"b1") +   // a*b
                                 Record(L'二', L"ab1") + Record(L'二', L"a1") +  // ab*a
                                 Record(L'三', L"        ") +                    // ?
                                 Record(L'四', L"1a|b") +                        // a|b: two pieces
                                 Record(L'五', L"1a*") +   // a and an empty reading
                                 Record(L'六', L"1*ba") +  // an empty reading and ba
                                 Record(L'七', L"2") +     // one empty reading
                                 Record(L'八', L"1b*b*ab") + Record(L'八', L"1?");
    return LoadPinyinTable(Utf8Table(records));
}

TEST(CombinationMatch, AgreesWithListingEveryCombination) {
    const auto tree = OddTable();
    ASSERT_TRUE(tree);
    const std::wstring characters = L"一二三四五六七八Aab|*?あ";
    const std::wstring queryLetters = L"ab?*A";
    std::mt19937 random(20240611);
    auto pick = [&](const std::wstring& from, std::size_t maxLength) {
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
            const auto combinations = ListCombinations(StringOf(*tree, text, kind));
            for (const MatchType type :
                 {MatchType::Equal, MatchType::Prefix, MatchType::Contains}) {
                bool expected = false;
                for (const std::wstring& combination : combinations) {
                    expected = expected || Passes(combination, query, type);
                }
                matches += expected;
                ASSERT_EQ(MatchCombinations(*tree, text, query, type, kind), expected)
                    << "text " << round << " type " << static_cast<int>(type) << " kind "
                    << static_cast<int>(kind);
            }
        }
    }
    EXPECT_GT(matches, 2000) << "the cases should match often enough to mean something";
}

}  // namespace
}  // namespace vexa::pinyin
