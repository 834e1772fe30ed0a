/*
 * Builds the strings that stand for the sound of a text, one part per character, both for output
 * and for the matcher. PartOf chooses the part: a character below U+0100 stands for itself without
 * a lookup, any other is looked up in the tree, and for first letters the readings found are
 * shortened into the caller's buffer. WriteReadingString joins parts until one does not fit, while
 * WriteWholeReadings shortens the readings of a single character.
 */
#include "pinyin/reading_text.h"

#include <algorithm>

namespace vexa::pinyin {
namespace {

constexpr wchar_t kPartSeparator = L'|';
constexpr wchar_t kReadingSeparator = L'*';
constexpr std::wstring_view kNoReading = L"?";

wchar_t LowerAscii(wchar_t ch) {
    return ch >= L'A' && ch <= L'Z' ? ch - L'A' + L'a' : ch;
}

// "chan*dan*shan" -> "c*d*s": the first character of every reading, separators kept.
std::wstring_view FirstLetters(std::wstring_view readings, PartBuffer& buffer) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const bool startsReading = i == 0 || readings[i - 1] == kReadingSeparator;
        // An empty reading adds no letter but keeps its separator, so "*ba" gives "*b". The result
        // is no longer than the readings, so it fits the buffer.
        if (readings[i] == kReadingSeparator || startsReading) {
            buffer.text[length++] = readings[i];
        }
    }
    return std::wstring_view(buffer.text, length);
}

}  // namespace

std::wstring_view PartOf(const PinyinTree& tree, wchar_t ch, PartKind kind, PartBuffer& buffer) {
    if (static_cast<std::uint32_t>(ch) < 0x100) {
        buffer.text[0] = LowerAscii(ch);
        return std::wstring_view(buffer.text, 1);
    }
    const PinyinNode* node = tree.Find(ch);
    if (!node) {
        return kNoReading;
    }
    const std::wstring_view readings(node->readings);
    return kind == PartKind::Readings ? readings : FirstLetters(readings, buffer);
}

void WriteReadingString(const PinyinTree& tree, std::wstring_view text, PartKind kind, wchar_t* out,
                        std::size_t size) {
    const std::size_t room = size - 1;
    std::size_t used = 0;
    PartBuffer buffer;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::wstring_view part = PartOf(tree, text[i], kind, buffer);
        const std::size_t separators = i == 0 ? 0 : 1;
        // Separator and part are weighed together, so the output does not end in a joining "|"
        // without its part.
        if (used + separators + part.size() > room) {
            break;
        }
        if (separators) {
            out[used++] = kPartSeparator;
        }
        used = std::copy(part.begin(), part.end(), out + used) - out;
    }
    out[used] = L'\0';
}

void WriteWholeReadings(std::wstring_view readings, wchar_t* out, std::size_t size) {
    std::size_t length = readings.size();
    if (length >= size) {
        // The search starts at size - 1 because the terminator may take the separator's place:
        // with size 9, "chan*dan*shan" is cut at index 8 to "chan*dan". With size 4 no separator
        // is found and the output is empty.
        const std::size_t cut = readings.rfind(kReadingSeparator, size - 1);
        length = cut == std::wstring_view::npos ? 0 : cut;
    }
    std::copy_n(readings.begin(), length, out);
    out[length] = L'\0';
}

}  // namespace vexa::pinyin
