// The combinations of a reading string listed one by one, the slow way, to check the
// matcher against. Only for strings with few combinations.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pinyin/pinyin_match.h"
#include "pinyin/pinyin_tree.h"

namespace vexa::pinyin::test {

// Piece by piece (between "|", empty pieces skipped): while the list is empty, every non-empty
// reading of the piece (between "*") becomes an entry; afterwards the list is repeated once
// per "*" of the piece plus one, and the i-th non-empty reading is appended to every entry of
// the i-th copy.
std::vector<std::wstring> ListCombinations(std::wstring_view string);

// How many entries ListCombinations would give, without listing them (saturates).
std::size_t CountCombinations(std::wstring_view string);

bool AnyCombinationPasses(const std::vector<std::wstring>& combinations, std::wstring_view query,
                          MatchType type);

// A hand-made table with readings the shipped one never has: empty readings, "|" and "*"
// inside readings, "?" beside letters.
std::unique_ptr<PinyinTree> LoadOddTable();

// The characters the odd table lists.
inline constexpr std::wstring_view kOddTableCharacters = L"一二三四五六七八";

}  // namespace vexa::pinyin::test
