/*
 * Copies the texts of the codec's current line into strings, asking for the length first and then
 * fetching; a length of zero or less gives an empty string.
 */
#include "app/messages/files/csv_line.h"

#include "outside/rowan/rowan.h"

namespace vexa::messages {

std::wstring CurrentLineText() {
    const int length = LCSV_GetLineTextLength();
    if (length <= 0) {
        return {};
    }
    // One element more than the text is offered to the codec, and the resize below drops it.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    LCSV_GetLineText(text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::wstring CurrentCellText(int column) {
    const int length = LCSV_GetColumnTextLength(column);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    LCSV_GetColumnText(column, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Cells keep their column order, and empty ones stay in as empty strings.
std::vector<std::wstring> CurrentCells() {
    std::vector<std::wstring> cells;
    const int count = LCSV_GetColumnCount();
    for (int column = 0; column < count; ++column) {
        cells.push_back(CurrentCellText(column));
    }
    return cells;
}

}  // namespace vexa::messages
