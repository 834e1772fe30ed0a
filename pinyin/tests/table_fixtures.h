// Small stored tables built in tests, and a view of a loaded tree as a map.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "pinyin/pinyin_tree.h"

namespace vexa::pinyin::test {

// One stored record: the character, its field and the record end.
inline std::wstring Record(wchar_t ch, const std::wstring& field) {
    return std::wstring(1, ch) + field + L".\r\n";
}

// The text as UTF-8 with its byte-order mark, padded after the last record end (where the
// loader ignores it) up to the smallest size a table may have.
std::string Utf8Table(const std::wstring& records);

// Every character of a tree with its readings, in key order.
std::map<std::uint16_t, std::wstring> Contents(const PinyinTree& tree);

}  // namespace vexa::pinyin::test
