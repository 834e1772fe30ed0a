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

TEST_F(CsvFileReaderTest, AnEndlessRecordIsCutAndReadingGoesOn) {
    // An open quote would swallow the whole file; a line without breaks would too.
    std::string content = "\"" + std::string(CCsvFileReaderEx::kMaxRecordBytes + 100, 'x');
    content += "\r\nafter\r\n";
    const Lines lines = ReadFile(content);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), CCsvFileReaderEx::kMaxRecordBytes);
    EXPECT_EQ(lines[1], L"after");
}

}  // namespace
