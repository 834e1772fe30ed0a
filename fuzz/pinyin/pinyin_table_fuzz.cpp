// Loads arbitrary bytes as a pinyin table, then reads and matches a text over what loaded:
// no record may leave a node's readings unterminated or longer than their room.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pinyin/pinyin_match.h"
#include "pinyin/pinyin_table.h"
#include "pinyin/reading_text.h"

namespace {

void CheckNodes(const vexa::pinyin::PinyinNode* node) {
    if (!node) {
        return;
    }
    if (std::wstring_view(node->readings).size() >= vexa::pinyin::kReadingsRoom) {
        std::abort();
    }
    CheckNodes(node->left);
    CheckNodes(node->right);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vexa::pinyin;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto tree = LoadPinyinTable(bytes);
    if (!tree) {
        return 0;
    }
    CheckNodes(tree->root());
    // The first characters of the table itself, read back and matched.
    const std::wstring text = DecodeTableText(bytes).substr(0, 24);
    wchar_t out[48];
    WriteReadingString(*tree, text, PartKind::FirstLetters, out, 48);
    MatchCombinations(*tree, text, L"ab", MatchType::Contains, PartKind::Readings);
    return 0;
}
