// The LCSV_ functions: the current line lives per thread, so that threads that export or
// import at the same time never share one.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "outside/rowan/csv_record.h"
#include "outside/rowan/rowan.h"

namespace {

// A line being built has at most this many cells; a larger index is refused.
constexpr int kMaxBuiltCells = 1 << 20;

thread_local std::vector<std::wstring> currentCells;
// The record text of currentCells, made once for the length and the text.
thread_local std::wstring formattedLine;
thread_local bool formattedValid = false;

const std::wstring& FormattedLine() {
    if (!formattedValid) {
        formattedLine = rowan::FormatRecord(currentCells);
        formattedValid = true;
    }
    return formattedLine;
}

int CopyOut(const std::wstring& text, wchar_t* buffer, int length) {
    if (!buffer || length <= 0) {
        return 0;
    }
    const size_t count = std::min(text.size(), static_cast<size_t>(length) - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = L'\0';
    return static_cast<int>(count);
}

int Length(size_t size) {
    return static_cast<int>(std::min<size_t>(size, INT_MAX - 1));
}

const std::wstring* CellAt(int column) {
    if (column < 0 || static_cast<size_t>(column) >= currentCells.size()) {
        return nullptr;
    }
    return &currentCells[static_cast<size_t>(column)];
}

}  // namespace

extern "C" {

int LCSV_Parse(const wchar_t* text, int /*flags*/) {
    currentCells = rowan::ParseRecord(text ? std::wstring_view(text) : std::wstring_view());
    formattedValid = false;
    return 1;
}

int LCSV_GetColumnCount() {
    return Length(currentCells.size());
}

int LCSV_GetColumnTextLength(int column) {
    const std::wstring* cell = CellAt(column);
    return cell ? Length(cell->size()) : 0;
}

int LCSV_GetColumnText(int column, wchar_t* buffer, int length) {
    const std::wstring* cell = CellAt(column);
    return CopyOut(cell ? *cell : std::wstring(), buffer, length);
}

int LCSV_SetColumnText(int column, const wchar_t* text) {
    if (column < 0 || column >= kMaxBuiltCells) {
        return 0;
    }
    formattedValid = false;
    if (static_cast<size_t>(column) >= currentCells.size()) {
        currentCells.resize(static_cast<size_t>(column) + 1);
    }
    currentCells[static_cast<size_t>(column)] = text ? text : L"";
    return 1;
}

int LCSV_GetLineTextLength() {
    return Length(FormattedLine().size());
}

int LCSV_GetLineText(wchar_t* buffer, int length) {
    return CopyOut(FormattedLine(), buffer, length);
}

void LCSV_Release() {
    currentCells.clear();
    formattedLine.clear();
    formattedValid = false;
}
}
