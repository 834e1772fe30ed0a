#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/rowan/rowan.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using Lines = std::vector<std::wstring>;

class CsvFileReaderTest : public vexa::test::TempFoldersTest {
  protected:
    std::wstring Write(const std::string& content) {
        return vexa::text::Utf8ToWide(folders_.WriteFile("file.csv", content));
    }

    static Lines ReadAll(CCsvFileReaderEx& reader) {
        Lines lines;
        std::wstring line;
        while (reader.GetNextLine(line)) {
            lines.push_back(line);
        }
        return lines;
    }

    Lines ReadFile(const std::string& content) {
        CCsvFileReaderEx reader;
        EXPECT_TRUE(reader.SetFilePath(Write(content)));
        return ReadAll(reader);
    }
};

TEST_F(CsvFileReaderTest, RecordsEndAtLineBreaksOutsideQuotes) {
    const struct {
        std::string content;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a,b\r\nc\r\n", {L"a,b", L"c"}},
        {"a\nb", {L"a", L"b"}},                 // LF alone, no line end at the end
        {"a\r\n\r\nb\r\n", {L"a", L"", L"b"}},  // an empty line is an empty record
        {"\"x\r\ny\",z\r\nnext\r\n", {L"\"x\r\ny\",z", L"next"}},
        {"\"1\n2\n3\"\n", {L"\"1\n2\n3\""}},
        {"\"say \"\"a,\r\nb\"\"\"\r\nc\r\n", {L"\"say \"\"a,\r\nb\"\"\"", L"c"}},
        {"ab\"c\r\nd\r\n", {L"ab\"c", L"d"}},     // a quote inside an unquoted cell
        {"\"open\r\nrest", {L"\"open\r\nrest"}},  // a quote left open runs to the end
        {"a\rb\r\n", {L"a\rb"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadFile(c.content), c.lines) << testing::PrintToString(c.content);
    }
}

TEST_F(CsvFileReaderTest, DecodesAnsiUtf8AndUtf16Files) {
    const std::wstring text = L"\u59D3\u540D,\u59D3\r\n\u5F20,\uD55C";
    const Lines expected = {L"\u59D3\u540D,\u59D3", L"\u5F20,\uD55C"};
    EXPECT_EQ(ReadFile(vexa::text::WideToGb18030(text)), expected);
    EXPECT_EQ(ReadFile(vexa::text::WideToUtf8(text)), expected);
    EXPECT_EQ(ReadFile("\xEF\xBB\xBF" + vexa::text::WideToUtf8(text)), expected);
    EXPECT_EQ(ReadFile("\xFF\xFE" + vexa::text::WideToUtf16Le(text)), expected);
    // GBK that happens to hold ASCII only reads the same either way.
    EXPECT_EQ(ReadFile("Touch Number,Touch Date\r\n"), Lines{L"Touch Number,Touch Date"});
}

TEST_F(CsvFileReaderTest, ACopyReadsOnFromTheSamePosition) {
    CCsvFileReaderEx reader;
    ASSERT_TRUE(
        reader.SetFilePath(Write("\xEF\xBB\xBF"
                                 "one\r\n\"t\r\nwo\"\r\nthree\r\n")));
    std::wstring line;
    ASSERT_TRUE(reader.GetNextLine(line));
    CCsvFileReaderEx copy(reader);
    EXPECT_EQ(ReadAll(copy), (Lines{L"\"t\r\nwo\"", L"three"}));
    EXPECT_EQ(ReadAll(reader), (Lines{L"\"t\r\nwo\"", L"three"}));
    CCsvFileReaderEx assigned;
    assigned = reader;
    EXPECT_FALSE(assigned.GetNextLine(line));
}

TEST_F(CsvFileReaderTest, MissingFileAndUnopenedReader) {
    CCsvFileReaderEx reader;
    std::wstring line = L"left";
    EXPECT_FALSE(reader.GetNextLine(line));
    EXPECT_TRUE(line.empty());
    EXPECT_FALSE(reader.SetFilePath(vexa::text::Utf8ToWide(folders_.root() + "/none.csv")));
    EXPECT_FALSE(reader.GetNextLine(line));
}

TEST_F(CsvFileReaderTest, RecordsBeyondTheLimitAreRefusedCountedAndReadingGoesOn) {
    // An open quote would swallow the whole file; a line without breaks would too.
    std::string content = "first\r\n\"" + std::string(CCsvFileReaderEx::kMaxRecordBytes + 100, 'x');
    content += "\r\nafter\r\n" + std::string(5000, 'y') + "\r\nlast";
    CCsvFileReaderEx reader;
    ASSERT_TRUE(reader.SetFilePath(Write(content)));
    EXPECT_EQ(ReadAll(reader), (Lines{L"first", L"after", std::wstring(5000, L'y'), L"last"}));
    EXPECT_EQ(reader.RefusedRecords(), 1);

    reader.SetMaxRecordBytes(4096);
    ASSERT_TRUE(reader.SetFilePath(Write(content)));
    EXPECT_EQ(ReadAll(reader), (Lines{L"first", L"after", L"last"}));
    EXPECT_EQ(reader.RefusedRecords(), 2) << "a new file starts the count afresh";
}

TEST_F(CsvFileReaderTest, UTF8IsDecidedFromTheWholeFile) {
    // 2,500 ASCII rows (far beyond the first 64 KiB) before the first Chinese name.
    std::string ascii = "Name,Mobile Phone\r\n";
    for (int i = 0; i < 2500; ++i) {
        ascii += "Person number " + std::to_string(i) + " with a longer name,13800000000\r\n";
    }
    ASSERT_GT(ascii.size(), 64u * 1024);
    const Lines utf8 = ReadFile(ascii + "张三,13900000000\r\n李四,1\r\n");
    ASSERT_EQ(utf8.size(), 2503u);
    EXPECT_EQ(utf8[2501], L"张三,13900000000");
    EXPECT_EQ(utf8[2502], L"李四,1");

    // The same with GBK: "张三" is no UTF-8, and one bad byte anywhere decides for GB18030,
    // also when the UTF-8-looking part comes first.
    const std::string gbk = vexa::text::WideToGb18030(L"张三,13900000000\r\n");
    EXPECT_EQ(ReadFile(ascii + gbk).back(), L"张三,13900000000");
    const std::string looksUtf8 = vexa::text::WideToGb18030(L"锟斤");  // bytes of "锟斤"
    const Lines mixed = ReadFile(ascii + "\xC3\xA9,1\r\n" + std::string(70000, 'z') + "\r\n" + gbk);
    EXPECT_EQ(mixed[2501], vexa::text::Gb18030ToWide("\xC3\xA9,1"));
    EXPECT_EQ(mixed.back(), L"张三,13900000000");

    // A character split across the 64 KiB pieces the decision reads is still well-formed.
    for (std::size_t pad = 0; pad < 3; ++pad) {
        const std::string line = "\xC3\xA9" + std::string(65534 - 2 + pad, 'p') + "张三";
        EXPECT_EQ(ReadFile(ascii + line + "\r\n").back().substr(65533 + pad), L"张三") << pad;
    }
}

}  // namespace
