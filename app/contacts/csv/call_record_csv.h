// CallRecordCsv: the call log as the five-column table of the file "CallRecord.csv" that
// backups carry: a header row, then one row per call (number, date and time as fourteen
// digits, duration in seconds, call type, location text of the number).
#pragma once

#include <cstddef>
#include <string>

#include "app/contacts/csv/csv_table.h"

namespace vexa {
class CallRecord;
}

class CallRecordCsv : public CsvTable {
  public:
    static constexpr std::size_t kColumnCount = 5;
    static const std::wstring kHeaderLine;

    // A table holding only the header row.
    CallRecordCsv();

    void Reset();
    void AddRecord(const vexa::CallRecord& record);
    std::size_t RecordCount() const { return RowCount() > 0 ? RowCount() - 1 : 0; }
    // Sets number, date, duration, type and location text of `record` from record `index`.
    void FillRecord(std::size_t index, vexa::CallRecord& record) const;

    // Writes the table; a table without records writes nothing, creates no file and answers
    // true. False when the file could not be written whole (no file is left behind then).
    bool SaveToFile(const std::wstring& path) const;
    // Replaces the table by the file's records; leaves it as it was when the file cannot be
    // opened, is empty or does not start with the exact header line.
    void LoadFromFile(const std::wstring& path);

  private:
    // An empty five-cell row at the index.
    void InsertRow(std::size_t index) { CsvTable::InsertRow(index, kColumnCount); }
    void AppendLine(const std::wstring& line);
};
