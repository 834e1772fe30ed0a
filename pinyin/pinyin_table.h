// The stored pinyin table and its loading. The table is text: records of one character, its
// reading in lower-case letters with the tone digit padded with blanks (all blanks when it has
// none), and ".", CR, LF; several records of one character give it several readings.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "pinyin/pinyin_tree.h"

namespace vexa::pinyin {

// A stored table shorter than this is refused.
constexpr std::size_t kMinimumTableSize = 256;

// Decodes stored table text by its byte-order mark: UTF-8 (EF BB BF), UTF-16 little-endian
// (FF FE) or big-endian (FE FF); without one, the ANSI code page. The text ends at its first
// zero character.
std::wstring DecodeTableText(std::string_view stored);

// Loads every record of a stored table into a new tree; text after the last record end is
// ignored. Null when the table is refused (too short). Throws std::bad_alloc.
std::unique_ptr<PinyinTree> LoadPinyinTable(std::string_view stored);

// The table linked into the library.
std::string_view EmbeddedPinyinTable();

}  // namespace vexa::pinyin
