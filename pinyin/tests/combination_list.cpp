/*
 * Works out by brute force what the matcher finds by following states, so that the two can be
 * compared. ListCombinations splits a reading string at "|" and "*" and grows a list of joined
 * spellings, and AnyCombinationPasses tests those against a query. CountCombinations tells
 * beforehand how long the list would get, and LoadOddTable supplies readings that reach the edge
 * cases of empty and split parts.
 */
#include "pinyin/tests/combination_list.h"

#include <algorithm>
#include <limits>

#include "pinyin/pinyin_table.h"
#include "pinyin/tests/table_fixtures.h"

namespace vexa::pinyin::test {
namespace {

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

// The empty readings dropped here are still counted by Copies; that difference is how a later
// piece may add nothing.
std::vector<std::wstring> NonEmptyReadings(const std::wstring& piece) {
    std::vector<std::wstring> readings = SplitAt(piece, L'*');
    std::erase_if(readings, [](const std::wstring& reading) { return reading.empty(); });
    return readings;
}

std::size_t Copies(const std::wstring& piece) {
    return std::count(piece.begin(), piece.end(), L'*') + 1;
}

}  // namespace

std::vector<std::wstring> ListCombinations(std::wstring_view string) {
    std::vector<std::wstring> list;
    for (const std::wstring& piece : SplitAt(string, L'|')) {
        if (piece.empty()) {
            continue;
        }
        const std::vector<std::wstring> readings = NonEmptyReadings(piece);
        // The list is empty until a piece has contributed. A piece of nothing but "*" has no
        // readings and leaves it so, and the next piece is again treated as the first.
        if (list.empty()) {
            list = readings;
            continue;
        }
        std::vector<std::wstring> grown;
        // With the list {"x"}, the piece "a*" makes 2 copies but has 1 reading, giving "xa" and
        // "x": the copy left over stands for the empty reading.
        for (std::size_t copy = 0; copy < Copies(piece); ++copy) {
            for (const std::wstring& entry : list) {
                grown.push_back(entry + (copy < readings.size() ? readings[copy] : L""));
            }
        }
        list = std::move(grown);
    }
    return list;
}

std::size_t CountCombinations(std::wstring_view string) {
    // Capping at a 1024th of the largest value keeps the next product from overflowing as long as
    // a piece has at most 1024 readings; one from the tree has at most 64.
    constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max() / 1024;
    std::size_t count = 0;
    for (const std::wstring& piece : SplitAt(string, L'|')) {
        if (piece.empty()) {
            continue;
        }
        // A count of 0 plays the part of the empty list above: only non-empty readings count for
        // the first piece that contributes.
        count = count == 0 ? NonEmptyReadings(piece).size() : count * Copies(piece);
        count = std::min(count, kMost);
    }
    return count;
}

bool AnyCombinationPasses(const std::vector<std::wstring>& combinations, std::wstring_view query,
                          MatchType type) {
    // An empty list passes nothing, not even an empty query.
    return std::any_of(combinations.begin(), combinations.end(), [&](const std::wstring& c) {
        switch (type) {
            case MatchType::Equal:
                return c == query;
            case MatchType::Prefix:
                return c.starts_with(query);
            case MatchType::Contains:
                return c.find(query) != std::wstring::npos;
        }
        return false;
    });
}

std::unique_ptr<PinyinTree> LoadOddTable() {
    // The loader erases the first character that is not a lower-case letter, so the leading digit
    // is spent on that and the marks after it survive: "1a|b" is stored as "a|b". The two records
    // of 八 join to "b*b*ab*?".
    const std::wstring records = Record(L'一', L"a1") + Record(L'一', L"b1") +   // a*b
                                 Record(L'二', L"ab1") + Record(L'二', L"a1") +  // ab*a
                                 Record(L'三', L"        ") +                    // ?
                                 Record(L'四', L"1a|b") +                        // a|b: two pieces
                                 Record(L'五', L"1a*") +      // a and an empty reading
                                 Record(L'六', L"1*ba") +     // an empty reading and ba
                                 Record(L'七', L"2") +        // one empty reading
                                 Record(L'八', L"1b*b*ab") +  // b*b*ab
                                 Record(L'八', L"1?");        // then ?
    return LoadPinyinTable(Utf8Table(records));
}

}  // namespace vexa::pinyin::test
