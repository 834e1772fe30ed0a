/*
 * Builds small stored tables for the loader tests and flattens a loaded tree into a map by an
 * in-order walk.
 */
#include "pinyin/tests/table_fixtures.h"

#include "pinyin/pinyin_table.h"
#include "platform/base/text_convert.h"

namespace vexa::pinyin::test {
namespace {

void Collect(const PinyinNode* node, std::map<std::uint16_t, std::wstring>& contents) {
    if (node) {
        Collect(node->left, contents);
        // A key already present is not replaced, so a duplicate node would show as a map smaller
        // than the tree's size.
        contents.emplace(node->ch, node->readings);
        Collect(node->right, contents);
    }
}

}  // namespace

std::string Utf8Table(const std::wstring& records) {
    std::string table = "\xEF\xBB\xBF" + text::WideToUtf8(records);
    if (table.size() < kMinimumTableSize) {
        table.append(kMinimumTableSize - table.size(), ' ');
    }
    return table;
}

std::map<std::uint16_t, std::wstring> Contents(const PinyinTree& tree) {
    std::map<std::uint16_t, std::wstring> contents;
    Collect(tree.root(), contents);
    return contents;
}

}  // namespace vexa::pinyin::test
