/*
 * Tests how stored table bytes become a balanced tree of characters and their readings, and
 * whether the embedded table keeps its format. The small cases build records with Record, wrap
 * them with Utf8Table or encode them by hand, load them with LoadPinyinTable and compare the
 * result as a map from Contents. CheckBalanced walks the nodes themselves, because a map would
 * hide the shape of the tree. The ShippedTable tests then run on the embedded table, which must
 * equal the file in the source folder.
 */
#include "pinyin/pinyin_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>

#include "pinyin/tests/table_fixtures.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace vexa::pinyin {
namespace {

using test::Contents;
using test::Record;
using test::Utf8Table;
using Readings = std::map<std::uint16_t, std::wstring>;

std::string CommittedTable() {
    // Without the variable the path is relative to the current folder, so the test must then run
    // from the top of the source tree.
    const char* source = std::getenv("VEXA_SOURCE_DIR");
    return vexa::test::TempFolders::ReadFile(std::string(source ? source : ".") +
                                             "/pinyin/data/pinyin_table.txt");
}

std::string SwapBytePairs(std::string bytes) {
    // An odd last byte has no partner and stays where it is.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::swap(bytes[i], bytes[i + 1]);
    }
    return bytes;
}

// Checks order, heights and balance of a subtree; returns its height (-1 when empty).
int CheckBalanced(const PinyinNode* node, int low, int high) {
    if (!node) {
        // With -1 for an empty subtree a leaf gets height 0, as 1 + max(-1, -1).
        return -1;
    }
    // Both bounds are exclusive and are ints, so the callers' -1 and 0x10000 lie just outside the
    // 16-bit keys and even 0 and 0xFFFF would pass.
    EXPECT_GT(node->ch, low);
    EXPECT_LT(node->ch, high);
    const int left = CheckBalanced(node->left, low, node->ch);
    const int right = CheckBalanced(node->right, node->ch, high);
    EXPECT_LE(std::abs(left - right), 1) << "unbalanced at " << node->ch;
    EXPECT_EQ(node->height, 1 + std::max(left, right)) << "stale height at " << node->ch;
    return node->height;
}

TEST(PinyinTable, TurnsFieldsIntoReadings) {
    // Tone digits and blanks are dropped wherever they stand in the field, so " d i n g1" gives
    // "ding". A field of blanks alone gives "?", and repeated records of one character are joined
    // by "*" in stored order.
    const std::wstring records =
        Record(L'中', L"zhong1  ") + Record(L'咳', L"ke21    ") + Record(L'丆', L"        ") +
        Record(L'了', L"le0     ") + Record(L'乐', L"le4     ") + Record(L'乐', L"yue4    ") +
        Record(L'单', L"chan2    ") + Record(L'单', L"dan1     ") + Record(L'单', L"shan4   ") +
        Record(L'丂', L"abc     ") + Record(L'丁', L" d i n g1");
    const auto tree = LoadPinyinTable(Utf8Table(records));
    ASSERT_TRUE(tree);
    const Readings expected = {
        {L'中', L"zhong"},  {L'咳', L"ke1"},           {L'丆', L"?"},   {L'了', L"le"},
        {L'乐', L"le*yue"}, {L'单', L"chan*dan*shan"}, {L'丂', L"abc"}, {L'丁', L"ding"},
    };
    EXPECT_EQ(Contents(*tree), expected);
}

TEST(PinyinTable, CharactersAboveU16NeverTakeTheKeyOfTheirLowBits) {
    // U+24E2D would be U+4E2D if its key were cut to 16 bits.
    const std::wstring records =
        Record(static_cast<wchar_t>(0x24E2D), L"xx1     ") + Record(L'丁', L"ding1   ");
    // UTF-16 stores U+24E2D as the pair D853 DE2D, so both ways of meeting a large character are
    // tried. The 200 blanks add 400 bytes, without which the UTF-16 form would have only 52 bytes
    // and be refused as too short.
    for (const std::string& stored :
         {Utf8Table(records),
          "\xFF\xFE" + text::WideToUtf16Le(records + std::wstring(200, L' '))}) {
        const auto tree = LoadPinyinTable(stored);
        ASSERT_TRUE(tree);
        EXPECT_EQ(Contents(*tree), (Readings{{L'丁', L"ding"}}));
        EXPECT_EQ(tree->Find(static_cast<wchar_t>(0x24E2D)), nullptr);
        EXPECT_EQ(tree->Find(L'中'), nullptr);
    }
}

TEST(PinyinTable, ByteOrderMarkDecidesTheEncoding) {
    struct Case {
        const char* what;
        std::string stored;
        std::wstring text;
    };
    // Strings with zero bytes are given an explicit length, since construction from a plain
    // literal would stop at the first zero. Some literals are split before "a" or "b" because a
    // hex escape would otherwise take that letter as a further digit. An incomplete mark counts as
    // ANSI text: EF BB is then the single character 锘.
    const Case cases[] = {
        {"UTF-8 with mark",
         "\xEF\xBB\xBF\xE4\xB8\xAD"
         "a",
         L"中a"},
        {"UTF-16LE with mark",
         std::string("\xFF\xFE\x2D\x4E"
                     "a\0",
                     6),
         L"中a"},
        {"UTF-16BE with mark", std::string("\xFE\xFF\x4E\x2D\0a", 6), L"中a"},
        {"no mark: ANSI code page",
         "\xD6\xD0"
         "a",
         L"中a"},
        {"UTF-8 without mark is ANSI", "\xE4\xB8\xAD", text::AnsiToWide("\xE4\xB8\xAD")},
        {"EF BB then another byte",
         "\xEF\xBB"
         "a",
         L"锘a"},
        {"FF then another byte",
         "\xFF"
         "A",
         L"\uFFFDA"},
        {"UTF-16 ends at a zero unit",
         std::string("\xFF\xFE"
                     "a\0\0\0b\0",
                     8),
         L"a"},
        {"UTF-8 ends at a zero byte",
         std::string("\xEF\xBB\xBF"
                     "a\0b",
                     6),
         L"a"},
        {"ANSI ends at a zero byte", std::string("a\0b", 3), L"a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeTableText(c.stored), c.text) << c.what;
    }
}

TEST(PinyinTable, EveryEncodingLoadsTheSameTree) {
    // The trailing blanks alone are 256 bytes in the ANSI form, the shortest of the four, so each
    // encoding reaches the minimum size. They follow the last record end and add no reading.
    const std::wstring records = Record(L'中', L"zhong1  ") + Record(L'单', L"chan2    ") +
                                 Record(L'单', L"dan1     ") + Record(L'丆', L"        ") +
                                 std::wstring(256, L' ');
    const std::string utf16 = text::WideToUtf16Le(records);
    const std::string encodings[] = {
        "\xEF\xBB\xBF" + text::WideToUtf8(records),
        "\xFF\xFE" + utf16,
        "\xFE\xFF" + SwapBytePairs(utf16),
        text::WideToAnsi(records),
    };
    const Readings expected = {{L'中', L"zhong"}, {L'单', L"chan*dan"}, {L'丆', L"?"}};
    for (const std::string& stored : encodings) {
        ASSERT_GE(stored.size(), kMinimumTableSize);
        const auto tree = LoadPinyinTable(stored);
        ASSERT_TRUE(tree);
        // The mask keeps a byte such as 0xEF from being printed as a negative number where char is
        // signed.
        EXPECT_EQ(Contents(*tree), expected) << "first byte " << int(stored[0] & 0xFF);
    }
}

TEST(PinyinTable, RefusesTablesShorterThan256Bytes) {
    const std::string records = text::WideToAnsi(Record(L'中', L"zhong1  "));
    for (const std::size_t size : {std::size_t{0}, std::size_t{255}, std::size_t{256}}) {
        std::string stored = records;
        // The record takes 13 bytes in ANSI, so 255 and 256 differ only by one blank behind it;
        // size 0 cuts it away altogether.
        stored.resize(size, ' ');
        const auto tree = LoadPinyinTable(stored);
        if (size < 256) {
            EXPECT_FALSE(tree) << size;
        } else {
            ASSERT_TRUE(tree);
            EXPECT_EQ(Contents(*tree), (Readings{{L'中', L"zhong"}}));
        }
    }
}

TEST(PinyinTable, LoadsOnlyRecordsWithTheirEnding) {
    const std::wstring complete = Record(L'中', L"zhong1  ");
    // Each ending lacks the exact run ".", CR, LF. The padding added by Utf8Table consists of
    // blanks and so cannot complete it.
    for (const std::wstring ending : {L"", L".", L".\r", L".\n", L"\r\n", L". \r\n", L".\n\r"}) {
        const std::wstring records = complete + L"文wen2    " + ending;
        const auto tree = LoadPinyinTable(Utf8Table(records));
        ASSERT_TRUE(tree);
        EXPECT_EQ(Contents(*tree), (Readings{{L'中', L"zhong"}}))
            << text::WideToUtf8(ending).size();
    }
    const auto noRecords = LoadPinyinTable(Utf8Table(L"中zhong1  文wen2    "));
    ASSERT_TRUE(noRecords) << "a table without records loads, empty";
    EXPECT_EQ(noRecords->size(), 0u);
    EXPECT_EQ(noRecords->Find(L'中'), nullptr);
}

TEST(PinyinTable, KeepsOnlyWholeReadingsThatFit) {
    const std::wstring nine = L"abcdefghi";
    std::wstring records;
    // Six readings of nine letters with five separators make 59 characters. The seventh is dropped
    // whole rather than cut, and dropping it does not stop a later, shorter reading from being
    // added.
    for (int i = 0; i < 7; ++i) {
        records += Record(L'中', nine + L"1");  // the seventh would reach 69 characters
    }
    records += Record(L'中', L"xy1");  // still fits after six: 59 + 3 characters
    // A reading may have at most kReadingsRoom - 1 characters, not counting the tone digit. The
    // one for 丂 has one letter more, and as its only reading is dropped, the character gets no
    // node.
    const std::wstring longest(kReadingsRoom - 1, L'z');
    records += Record(L'丁', longest + L"1") + Record(L'丂', longest + L"z1");
    const auto tree = LoadPinyinTable(Utf8Table(records));
    ASSERT_TRUE(tree);
    std::wstring six = nine;
    for (int i = 1; i < 6; ++i) {
        six += L"*" + nine;
    }
    EXPECT_EQ(Contents(*tree), (Readings{{L'中', six + L"*xy"}, {L'丁', longest}}));
}

TEST(PinyinTable, TreeStaysBalancedInAnyOrder) {
    std::wstring ascending;
    std::wstring descending;
    // Sorted input is the worst case for a tree without rebalancing: 5000 keys would form a chain
    // of height 4999.
    for (wchar_t ch = 0x4E00; ch < 0x4E00 + 5000; ++ch) {
        ascending += Record(ch, L"a1      ");
    }
    // The comparison sees the value before the decrement, so the body runs from 0x4E00 + 4999 down
    // to 0x4E00 itself.
    for (wchar_t ch = 0x4E00 + 5000; ch-- > 0x4E00;) {
        descending += Record(ch, L"a1      ");
    }
    for (const std::wstring* records : {&ascending, &descending}) {
        const auto tree = LoadPinyinTable(Utf8Table(*records));
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->size(), 5000u);
        const int height = CheckBalanced(tree->root(), -1, 0x10000);
        // A height-balanced tree stays below about 1.44 * log2(n). For 5000 keys the limit here is
        // about 17.8, so a height of 17 passes and 18 fails.
        EXPECT_LE(height, 1.45 * std::log2(5000.0));
    }
}

TEST(ShippedTable, IsTheCommittedFileByteForByte) {
    const std::string committed = CommittedTable();
    // Two empty strings would compare equal below, so an empty file must fail here first.
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(EmbeddedPinyinTable() == committed);
}

// Every record: one Chinese character of the ANSI code page, a field of 8 characters
// (a reading with tone digit, padded with blanks, or only blanks), ".", CR, LF. Every
// Chinese character of the code page has its record.
TEST(ShippedTable, HoldsOneRecordPerCharacterOfTheCodePage) {
    const std::string stored(EmbeddedPinyinTable());
    ASSERT_EQ(stored.substr(0, 3), "\xEF\xBB\xBF");
    const std::wstring text = text::Utf8ToWide(stored.substr(3));
    // Either letters, one or two digits from 0 to 4 and optional blanks, or nothing but blanks.
    const std::wregex field(L"[a-z]+[0-4]{1,2} *| +");
    // Only these characters may have several records, and only their fields may be nine characters
    // wide instead of eight.
    const std::set<wchar_t> manyReadings = {L'乐', L'便', L'单'};
    std::map<wchar_t, int> records;
    std::size_t start = 0;
    // start is the first character of a record and end its final dot; adding 3 steps over the dot,
    // CR and LF. After the last record start therefore equals the text size, unless something is
    // left over.
    for (std::size_t end; (end = text.find(L".\r\n", start)) != std::wstring::npos;
         start = end + 3) {
        const wchar_t ch = text[start];
        const std::wstring body = text.substr(start + 1, end - start - 1);
        const bool wide = body.size() == 9 && manyReadings.count(ch);
        EXPECT_TRUE(body.size() == 8 || wide) << std::hex << static_cast<int>(ch);
        EXPECT_TRUE(std::regex_match(body, field)) << std::hex << static_cast<int>(ch);
        ++records[ch];
    }
    EXPECT_EQ(start, text.size()) << "nothing may follow the last record";
    for (const auto& [ch, count] : records) {
        // Comparing the two conditions checks both directions: a listed character with a single
        // record fails just as an unlisted one with two does.
        EXPECT_EQ(count > 1, manyReadings.count(ch) == 1) << std::hex << static_cast<int>(ch);
    }
    std::size_t codePageCharacters = 0;
    // These ranges are the main block of Chinese characters and the compatibility ideographs.
    for (const auto& [low, high] : {std::pair{0x4E00, 0x9FFF}, std::pair{0xF900, 0xFAFF}}) {
        for (int ch = low; ch <= high; ++ch) {
            const std::wstring one(1, static_cast<wchar_t>(ch));
            if (text::IsAnsiRepresentable(one)) {
                ++codePageCharacters;
                EXPECT_EQ(records.count(ch), 1u)
                    << "no record for " << std::hex << static_cast<int>(ch);
            }
        }
    }
    // Each code page character was found among the records above, so equal counts also rule out
    // records for other characters.
    EXPECT_EQ(records.size(), codePageCharacters);
    EXPECT_GT(codePageCharacters, 20000u);
}

TEST(ShippedTable, LoadsBalancedWithOneNodePerCharacter) {
    const auto tree = LoadPinyinTable(EmbeddedPinyinTable());
    ASSERT_TRUE(tree);
    const Readings contents = Contents(*tree);
    EXPECT_EQ(contents.size(), tree->size());
    // More than 20,000 nodes need a height of at least 14, so 20 leaves some slack for an
    // imperfect but balanced shape.
    EXPECT_LE(CheckBalanced(tree->root(), -1, 0x10000), 20);
    const auto longest = std::max_element(contents.begin(), contents.end(), [](auto& a, auto& b) {
        return a.second.size() < b.second.size();
    });
    EXPECT_EQ(longest->second, L"chan*dan*shan");
}

TEST(ShippedTable, BigEndianUtf16LoadsTheSameTree) {
    const std::string stored(EmbeddedPinyinTable());
    // The three bytes of the UTF-8 mark are cut off first, so that the first record directly
    // follows the new mark FE FF.
    const std::string bigEndian =
        "\xFE\xFF" + SwapBytePairs(text::WideToUtf16Le(text::Utf8ToWide(stored.substr(3))));
    const auto fromUtf8 = LoadPinyinTable(stored);
    const auto fromBigEndian = LoadPinyinTable(bigEndian);
    ASSERT_TRUE(fromUtf8);
    ASSERT_TRUE(fromBigEndian);
    EXPECT_EQ(Contents(*fromBigEndian), Contents(*fromUtf8));
}

}  // namespace
}  // namespace vexa::pinyin
