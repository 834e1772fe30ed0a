/*
 * Holds call records as rows of text cells under one header row and converts between cells and
 * record fields on the way to and from a file. AddRecord and FillRecord mirror each other over the
 * same five columns, so a change to a column's place or format has to be made in both. A loaded
 * file passes the header check first and is then parsed line by line into the same table.
 */
#include "app/contacts/csv/call_record_csv.h"

#include <cstdio>
#include <iterator>

#include "app/contacts/csv/contact_csv_format.h"
#include "common/call_record.h"
#include "outside/rowan/rowan.h"

const std::wstring CallRecordCsv::kHeaderLine =
    L"Touch Number,Touch Date,Touch Duration,Touch Type,Number State";

namespace {

std::wstring TextOf(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

// Zero padding gives each part a fixed width, which DateOfCell relies on: 5 March 2024, 09:07:02
// becomes "20240305090702".
std::wstring DateCell(const SYSTEMTIME& time) {
    wchar_t text[64];
    std::swprintf(text, std::size(text), L"%04d%02d%02d%02d%02d%02d", time.wYear, time.wMonth,
                  time.wDay, time.wHour, time.wMinute, time.wSecond);
    return text;
}

// Parts the cell does not supply stay 0: "202403" gives year 2024, month 3 and zeros for the rest.
SYSTEMTIME DateOfCell(const std::wstring& cell) {
    int parts[6] = {0, 0, 0, 0, 0, 0};
    contact_csv::ScanFixedWidthNumbers(cell, {4, 2, 2, 2, 2, 2}, parts);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(parts[0]);
    time.wMonth = static_cast<WORD>(parts[1]);
    time.wDay = static_cast<WORD>(parts[2]);
    time.wHour = static_cast<WORD>(parts[3]);
    time.wMinute = static_cast<WORD>(parts[4]);
    time.wSecond = static_cast<WORD>(parts[5]);
    return time;
}

}  // namespace

CallRecordCsv::CallRecordCsv() {
    Reset();
}

void CallRecordCsv::Reset() {
    RemoveAllRows();
    AppendRow(ParseLine(kHeaderLine), kColumnCount);
}

void CallRecordCsv::AddRecord(const vexa::CallRecord& record) {
    // The header must be in row 0 before a record is added, because RecordCount and FillRecord
    // both take the first row for it.
    if (RowCount() == 0) {
        Reset();
    }
    const std::size_t row = RowCount();
    InsertRow(row);
    SYSTEMTIME date{};
    record.GetDate(&date);
    SetCell(row, 0, TextOf(record.GetNumber()));
    SetCell(row, 1, DateCell(date));
    SetCell(row, 2, std::to_wstring(record.GetDuration()));
    SetCell(row, 3, std::to_wstring(static_cast<int>(record.GetType())));
    SetCell(row, 4, TextOf(record.GetNumberFrom()));
}

void CallRecordCsv::FillRecord(std::size_t index, vexa::CallRecord& record) const {
    // Row 0 is the header, so record 0 is row 1.
    const std::size_t row = index + 1;
    record.SetNumber(Cell(row, 0).c_str());
    record.SetDate(DateOfCell(Cell(row, 1)));
    // A cell that does not start with a number reads as 0, so a damaged duration does not stop the
    // import.
    record.SetDuration(static_cast<std::uint32_t>(contact_csv::LeadingNumber(Cell(row, 2))));
    record.SetType(static_cast<vexa::CallRecord::CallType>(
        static_cast<int>(contact_csv::LeadingNumber(Cell(row, 3)))));
    record.SetNumberFrom(Cell(row, 4).c_str());
}

bool CallRecordCsv::SaveToFile(const std::wstring& path) const {
    if (RowCount() <= 1) {
        return true;
    }
    return WriteFile(path);
}

void CallRecordCsv::AppendLine(const std::wstring& line) {
    AppendRow(ParseLine(line), kColumnCount);
}

void CallRecordCsv::LoadFromFile(const std::wstring& path) {
    CCsvFileReaderEx reader;
    std::wstring line;
    if (!reader.SetFilePath(path) || !reader.GetNextLine(line) || line != kHeaderLine) {
        return;
    }
    // Must come after the header check, which has to leave the old table in place when it fails.
    Reset();
    while (reader.GetNextLine(line)) {
        // Blank lines are passed over so that they add no record.
        if (!line.empty()) {
            AppendLine(line);
        }
    }
}
