// Reading strings and first-letter strings of texts, built one part per character:
// "chan*dan*shan|wei|a|b" and "c*d*s|w|a|b" for the text 单位Ab.
#pragma once

#include <cstddef>
#include <string_view>

#include "pinyin/pinyin_tree.h"

namespace vexa::pinyin {

enum class PartKind { Readings, FirstLetters };

// Room for a part that is not a node's readings as they stand.
struct PartBuffer {
    wchar_t text[kReadingsRoom];
};

// The part that ch contributes to a text's string: its readings, or their first letters
// ("c*d*s"), "?" when the tree does not list it, or below U+0100 the character itself with
// A to Z lower-cased. The view points into the tree or into buffer.
std::wstring_view PartOf(const PinyinTree& tree, wchar_t ch, PartKind kind, PartBuffer& buffer);

// Writes the string of text, parts joined by "|", into out: size characters at most (at least
// 1), terminator included. What does not fit is cut before the first part that does not fit.
void WriteReadingString(const PinyinTree& tree, std::wstring_view text, PartKind kind, wchar_t* out,
                        std::size_t size);

// Writes readings ("chan*dan*shan") into out (size at least 1, terminator included), cut
// before the first reading that does not fit whole.
void WriteWholeReadings(std::wstring_view readings, wchar_t* out, std::size_t size);

}  // namespace vexa::pinyin
