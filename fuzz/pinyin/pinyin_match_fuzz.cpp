// Matches arbitrary texts and queries over the shipped table and over a table of odd
// readings, and checks every answer against listing the combinations one by one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pinyin/pinyin_match.h"
#include "pinyin/pinyin_table.h"
#include "pinyin/reading_text.h"
#include "pinyin/tests/combination_list.h"
#include "platform/base/text_convert.h"

namespace {

using namespace vexa::pinyin;

constexpr std::size_t kMostListed = 4096;
constexpr wchar_t kGuard = L'#';

// Writes the string into a buffer of the given size and checks it stayed inside.
void CheckBoundedWrite(const PinyinTree& tree, const std::wstring& text, PartKind kind,
                       std::size_t size) {
    std::vector<wchar_t> out(size + 4, kGuard);
    WriteReadingString(tree, text, kind, out.data(), size);
    if (std::wstring_view(out.data(), size).find(L'\0') == std::wstring_view::npos) {
        std::abort();
    }
    for (std::size_t i = size; i < out.size(); ++i) {
        if (out[i] != kGuard) {
            std::abort();
        }
    }
}

}  // namespace

// Input: one control byte (match type, string kind, table, output size), then UTF-8 text,
// a line feed and the query.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const auto shipped = LoadPinyinTable(EmbeddedPinyinTable());
    static const auto odd = test::LoadOddTable();
    if (size < 1) {
        return 0;
    }
    const std::uint8_t control = data[0];
    const auto type = static_cast<MatchType>(control % 3);
    const PartKind kind = control & 4 ? PartKind::FirstLetters : PartKind::Readings;
    const PinyinTree& tree = control & 8 ? *odd : *shipped;
    // Texts and queries arrive as C strings: they end at their first zero character.
    std::wstring input =
        vexa::text::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    input.resize(std::min(input.find(L'\0'), input.size()));
    const std::size_t split = std::min(input.find(L'\n'), input.size());
    const std::wstring text = input.substr(0, split);
    const std::wstring query = split < input.size() ? input.substr(split + 1) : std::wstring();

    CheckBoundedWrite(tree, text, kind, 1 + (control >> 4));
    const bool matched = MatchCombinations(tree, text, query, type, kind);

    std::vector<wchar_t> whole(text.size() * kReadingsRoom + 1);
    WriteReadingString(tree, text, kind, whole.data(), whole.size());
    if (test::CountCombinations(whole.data()) <= kMostListed &&
        test::AnyCombinationPasses(test::ListCombinations(whole.data()), query, type) != matched) {
        std::abort();
    }
    return 0;
}
