/*
 * Holds rows of text cells and converts them to and from CSV lines through the LCSV codec. A row
 * keeps its width apart from its stored cells, so empty cells at the end need no storage but are
 * still handed to the codec when the row is formatted. WriteFile joins the formatted rows and
 * replaces the target file in one step.
 */
#include "app/contacts/csv/csv_table.h"

#include <algorithm>

#include "outside/rowan/rowan.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/text_convert.h"

namespace {

const std::wstring kEmptyCell;

// Valid only between LCSV_Parse and LCSV_Release. The size passed counts the terminator, for which
// the string already has room.
std::wstring CodecCell(int column) {
    std::wstring cell(static_cast<std::size_t>(LCSV_GetColumnTextLength(column)), L'\0');
    const int copied = LCSV_GetColumnText(column, cell.data(), static_cast<int>(cell.size()) + 1);
    cell.resize(static_cast<std::size_t>(copied));
    return cell;
}

// Drops the empty cells at the end, which the row need not store.
void TrimStored(std::vector<std::wstring>& cells) {
    while (!cells.empty() && cells.back().empty()) {
        cells.pop_back();
    }
}

}  // namespace

std::size_t CsvTable::CellCount(std::size_t row) const {
    return row < rows_.size() ? rows_[row].cellCount : 0;
}

// Cells outside the stored ones read as empty, so callers need no range check. The reference holds
// until the row is changed or removed.
const std::wstring& CsvTable::Cell(std::size_t row, std::size_t column) const {
    if (row >= rows_.size() || column >= rows_[row].cells.size()) {
        return kEmptyCell;
    }
    return rows_[row].cells[column];
}

void CsvTable::SetCell(std::size_t row, std::size_t column, std::wstring text) {
    if (row >= rows_.size()) {
        return;
    }
    Row& target = rows_[row];
    // The width grows even when the text is empty and nothing is stored.
    target.cellCount = std::max(target.cellCount, column + 1);
    if (column >= target.cells.size()) {
        if (text.empty()) {
            return;
        }
        target.cells.resize(column + 1);
    }
    target.cells[column] = std::move(text);
}

void CsvTable::InsertRow(std::size_t index, std::size_t cellCount) {
    Row row;
    row.cellCount = cellCount;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(std::min(index, rows_.size())),
                 std::move(row));
}

void CsvTable::AppendRow(std::vector<std::wstring> cells, std::size_t cellCount) {
    if (cells.size() > cellCount) {
        cells.resize(cellCount);
    }
    TrimStored(cells);
    rows_.push_back(Row{std::move(cells), cellCount});
}

std::vector<std::wstring> CsvTable::ParseLine(const std::wstring& line) {
    // The codec works on one current line without a handle, so the cells are copied out before the
    // release, and parsing and formatting must not be interleaved.
    LCSV_Parse(line.c_str(), 0);
    std::vector<std::wstring> cells;
    const int count = LCSV_GetColumnCount();
    cells.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        cells.push_back(CodecCell(k));
    }
    LCSV_Release();
    return cells;
}

std::wstring CsvTable::FormatLine(const std::vector<std::wstring>& cells, std::size_t cellCount) {
    LCSV_Parse(L"", 0);
    // Runs to the row's width, not to the stored cells: a 67-column row with 10 stored cells still
    // sets 67 columns.
    for (std::size_t k = 0; k < cellCount; ++k) {
        LCSV_SetColumnText(static_cast<int>(k), k < cells.size() ? cells[k].c_str() : L"");
    }
    std::wstring line(static_cast<std::size_t>(LCSV_GetLineTextLength()), L'\0');
    const int copied = LCSV_GetLineText(line.data(), static_cast<int>(line.size()) + 1);
    line.resize(static_cast<std::size_t>(copied));
    LCSV_Release();
    return line;
}

bool CsvTable::WriteFile(const std::wstring& path) const {
    std::wstring text;
    for (const Row& row : rows_) {
        const std::wstring line = FormatLine(row.cells, row.cellCount);
        if (!line.empty()) {
            text += line;
            text += L"\r\n";
        }
    }
    // Written whole or not at all: a full disk never leaves a file that looks complete.
    return vexa::platform::AtomicReplaceFileBytes(vexa::text::WideToUtf8(path),
                                                  vexa::text::WideToGb18030(text), 0644);
}
