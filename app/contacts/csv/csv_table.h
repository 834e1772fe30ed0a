// CsvTable: rows of text cells, row 0 the header, as the contact and call-log CSV files hold
// them. Lines go through the suite's CSV codec (libRowan) in both directions; files are
// written as CR LF lines in the ANSI code page's GB18030 form, without byte-order mark.
//
// A row remembers how many cells it has; cells past the last non-empty one take no memory,
// so that a file with very wide headers cannot blow up the table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CsvTable {
  public:
    virtual ~CsvTable() = default;

    std::size_t RowCount() const { return rows_.size(); }
    // The cell count of a row (0 outside the table).
    std::size_t CellCount(std::size_t row) const;
    // The text of a cell; empty outside the table.
    const std::wstring& Cell(std::size_t row, std::size_t column) const;
    // Sets a cell of an existing row; a column past the row's end widens the row.
    void SetCell(std::size_t row, std::size_t column, std::wstring text);

    // Inserts a row of empty cells at the index (at most the row count).
    void InsertRow(std::size_t index, std::size_t cellCount);
    // Appends a row of `cellCount` cells holding the first cells of `cells`.
    void AppendRow(std::vector<std::wstring> cells, std::size_t cellCount);
    void RemoveAllRows() { rows_.clear(); }
    // Removes the rows from `first` to the end.
    void RemoveRowsFrom(std::size_t first) {
        if (first < rows_.size()) {
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first), rows_.end());
        }
    }

    // Writes every row, header first, to the file at the path: each row is one codec
    // line followed by CR LF (a row that makes the empty line is left out). The file appears
    // whole or not at all; false when it could not be written.
    bool WriteFile(const std::wstring& path) const;

    // The cells of one line through the codec.
    static std::vector<std::wstring> ParseLine(const std::wstring& line);
    // One line of the cells through the codec.
    static std::wstring FormatLine(const std::vector<std::wstring>& cells, std::size_t cellCount);

  private:
    struct Row {
        std::vector<std::wstring> cells;  // up to the last non-empty cell, or fewer
        std::size_t cellCount = 0;
    };
    std::vector<Row> rows_;
};
