/*
 * Checks the line codec through its exported functions alone, with two helpers that build a record
 * from cells and take one apart. Both run a whole cycle of parse, work and release, because the
 * current line is state that lasts between calls on a thread. The tables hold well-formed records,
 * which must match in both directions, and irregular ones, which are only read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/rowan/rowan.h"

namespace {

using Cells = std::vector<std::wstring>;

// Builds a line from the cells through the exported functions and returns its text.
std::wstring BuildLine(const Cells& cells) {
    LCSV_Parse(L"", 0);
    for (size_t k = 0; k < cells.size(); ++k) {
        LCSV_SetColumnText(static_cast<int>(k), cells[k].c_str());
    }
    // The length is asked for first, to size the string. The copy is then given size + 1, since
    // the codec counts the terminating zero in the buffer length; that zero lands on the string's
    // own terminator.
    std::wstring line(static_cast<size_t>(LCSV_GetLineTextLength()), L'\0');
    LCSV_GetLineText(line.data(), static_cast<int>(line.size()) + 1);
    LCSV_Release();
    return line;
}

Cells ParseLine(const std::wstring& line) {
    LCSV_Parse(line.c_str(), 0);
    Cells cells;
    for (int k = 0; k < LCSV_GetColumnCount(); ++k) {
        std::wstring cell(static_cast<size_t>(LCSV_GetColumnTextLength(k)), L'\0');
        LCSV_GetColumnText(k, cell.data(), static_cast<int>(cell.size()) + 1);
        cells.push_back(cell);
    }
    LCSV_Release();
    return cells;
}

TEST(LineCodec, EveryCellSurvivesAWriteAndARead) {
    const struct {
        Cells cells;
        std::wstring line;
    } cases[] = {
        {{L"a", L"b", L"c"}, L"a,b,c"},
        {{L"", L"", L"x"}, L",,x"},
        {{L"a,b"}, L"\"a,b\""},
        {{L"say \"hi\""}, L"\"say \"\"hi\"\"\""},
        {{L"\"", L"\"\""}, L"\"\"\"\",\"\"\"\"\"\""},
        {{L"line1\r\nline2", L"cr\ronly", L"lf\nonly"},
         L"\"line1\r\nline2\",\"cr\ronly\",\"lf\nonly\""},
        {{L" spaced ", L"\t"}, L" spaced ,\t"},
        {{L"\u59D3\u540D", L"[0]\u5BB6"}, L"\u59D3\u540D,[0]\u5BB6"},
        {{L"a", L""}, L"a,"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildLine(c.cells), c.line);
        EXPECT_EQ(ParseLine(c.line), c.cells) << "line: " << testing::PrintToString(c.line);
    }
}

// These go one way only: writing the cells back would give another text, as abcd needs no quotes
// although it was read from "ab"cd.
TEST(LineCodec, ReadsLenientlyWhatOtherProgramsWrite) {
    const struct {
        std::wstring line;
        Cells cells;
    } cases[] = {
        {L"", {}},
        {L",", {L"", L""}},
        {L"ab\"c,d", {L"ab\"c", L"d"}},      // a quote inside an unquoted cell is text
        {L"\"ab\"cd,e", {L"abcd", L"e"}},    // text after the closing quote joins the cell
        {L"\"open,ended", {L"open,ended"}},  // a record that ends inside quotes
        {L" \"x\",y", {L" \"x\"", L"y"}},    // quotes count only at the start of a cell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseLine(c.line), c.cells) << testing::PrintToString(c.line);
    }
}

TEST(LineCodec, CellsOutsideTheLineAndSmallBuffers) {
    LCSV_Parse(L"abc,de", 0);
    EXPECT_EQ(LCSV_GetColumnCount(), 2);
    EXPECT_EQ(LCSV_GetColumnTextLength(5), 0);
    EXPECT_EQ(LCSV_GetColumnTextLength(-1), 0);
    // Filled with x so that a written zero shows. Three places hold two characters and the zero,
    // hence abc is cut to ab.
    wchar_t buffer[3] = {L'x', L'x', L'x'};
    EXPECT_EQ(LCSV_GetColumnText(9, buffer, 3), 0);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(LCSV_GetColumnText(0, buffer, 3), 2);
    EXPECT_EQ(std::wstring(buffer), L"ab");
    EXPECT_EQ(LCSV_GetColumnText(0, nullptr, 3), 0);
    LCSV_Release();
    EXPECT_EQ(LCSV_GetColumnCount(), 0);

    // Setting a later cell first fills the cells before it.
    LCSV_Parse(nullptr, 0);
    EXPECT_EQ(LCSV_SetColumnText(2, L"z"), 1);
    EXPECT_EQ(LCSV_SetColumnText(-1, L"z"), 0);
    EXPECT_EQ(LCSV_GetColumnCount(), 3);
    // Two empty cells and z make the record ,,z of three characters; the refused index -1 added
    // nothing.
    EXPECT_EQ(LCSV_GetLineTextLength(), 3);
    LCSV_Release();
}

TEST(LineCodec, ThousandsOfCells) {
    Cells cells(5000);
    // Cells 0, 7, 14 up to 4998 hold a comma and need quotes, the others are empty. The last cell,
    // 4999, is empty too, so the record ends in a comma that must still yield a cell.
    for (size_t k = 0; k < cells.size(); k += 7) {
        cells[k] = L"c," + std::to_wstring(k);
    }
    EXPECT_EQ(ParseLine(BuildLine(cells)), cells);
}

}  // namespace
