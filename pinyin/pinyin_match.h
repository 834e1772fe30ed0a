// Whether a typed query matches some combination of a text's readings: one reading chosen for
// every character, joined in text order. The combinations are never listed (forty characters
// of two readings each have 2^40 of them): the match follows the set of states the query can
// be in after each character, so its work grows with the lengths of text and query only.
#pragma once

#include <string_view>

#include "pinyin/pinyin_tree.h"
#include "pinyin/reading_text.h"

namespace vexa::pinyin {

enum class MatchType { Equal = 0, Prefix = 1, Contains = 2 };

// The answer is the one of listing every combination of the text's string (see reading_text.h)
// and comparing each with the query exactly. A "|" or "*" that stands for itself in a part
// contributes nothing; a part with an empty reading may also contribute nothing, unless it is
// the first that contributes anything. A text that contributes nothing matches no query.
bool MatchCombinations(const PinyinTree& tree, std::wstring_view text, std::wstring_view query,
                       MatchType type, PartKind kind);

}  // namespace vexa::pinyin
