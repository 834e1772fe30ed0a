/*
 * Turns the stored bytes of the table into a search tree: the bytes are decoded to wide text, the
 * text is cut into records at each ".", CR, LF, and each record's cleaned reading is added under
 * its character. The records are counted before the tree is made, because it reserves its nodes
 * once and cannot grow. Records of one character share a node, so that count is an upper bound.
 */
#include "pinyin/pinyin_table.h"

#include <algorithm>
#include <iterator>

#include "platform/base/text_convert.h"

namespace vexa::pinyin {
namespace {

constexpr std::wstring_view kRecordEnd = L".\r\n";
constexpr std::wstring_view kNoReading = L"?";

bool StartsWith(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

// Turns big-endian UTF-16 into little-endian, so that one decoder serves both; an odd last byte
// stays where it is.
std::string SwapBytePairs(std::string_view bytes) {
    std::string swapped(bytes);
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    return swapped;
}

// A record's field ("zhong1  ." with its final ".") -> the reading without tone ("zhong").
// Only the first character that is not a lower-case letter goes, so "ke21" reads "ke1".
void ReadingOfField(std::wstring_view field, std::wstring& reading) {
    reading.clear();
    std::copy_if(field.begin(), field.end(), std::back_inserter(reading),
                 [](wchar_t c) { return c != L' '; });
    // A field of blanks has only its dot left by now, which marks a character listed without
    // reading.
    if (reading == L".") {
        reading = kNoReading;
        return;
    }
    if (!reading.empty() && reading.back() == L'.') {
        reading.pop_back();
    }
    const auto tone = std::find_if(reading.begin(), reading.end(),
                                   [](wchar_t c) { return c < L'a' || c > L'z'; });
    if (tone != reading.end()) {
        reading.erase(tone);
    }
}

std::size_t CountRecords(std::wstring_view text) {
    std::size_t count = 0;
    for (std::size_t end = 0; (end = text.find(kRecordEnd, end)) != std::wstring_view::npos;
         end += kRecordEnd.size()) {
        ++count;
    }
    return count;
}

void LoadRecords(std::wstring_view text, PinyinTree& tree) {
    std::wstring reading;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(kRecordEnd, start)) != std::wstring_view::npos;
         start = end + kRecordEnd.size()) {
        const wchar_t ch = text[start];
        // The count end - start from start + 1 takes in the dot at end, which ReadingOfField needs
        // to know a blank field. For "中zhong1  ." start is 0 and end is 9, so the field is
        // characters 1 to 9.
        const std::wstring_view field = text.substr(start + 1, end - start);
        if (static_cast<std::uint32_t>(ch) > 0xFFFF) {
            continue;  // the tree is keyed by 16-bit characters: never store a cut-down key
        }
        ReadingOfField(field, reading);
        tree.AddReading(static_cast<std::uint16_t>(ch), reading);
    }
}

}  // namespace

std::wstring DecodeTableText(std::string_view stored) {
    std::wstring text;
    if (StartsWith(stored, "\xEF\xBB\xBF")) {
        text = text::Utf8ToWide(stored.substr(3));
    } else if (StartsWith(stored, "\xFF\xFE")) {
        text = text::Utf16LeToWide(stored.substr(2));
    } else if (StartsWith(stored, "\xFE\xFF")) {
        text = text::Utf16LeToWide(SwapBytePairs(stored.substr(2)));
    } else {
        text = text::AnsiToWide(stored);
    }
    // Measuring through c_str() stops at the first zero character, so the resize drops it and all
    // that follows.
    text.resize(std::wstring_view(text.c_str()).size());
    return text;
}

std::unique_ptr<PinyinTree> LoadPinyinTable(std::string_view stored) {
    if (stored.size() < kMinimumTableSize) {
        return nullptr;
    }
    const std::wstring text = DecodeTableText(stored);
    auto tree = std::make_unique<PinyinTree>(CountRecords(text));
    LoadRecords(text, *tree);
    return tree;
}

}  // namespace vexa::pinyin
