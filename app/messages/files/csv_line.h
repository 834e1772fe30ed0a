// Texts of the CSV line codec's current line (libRowan keeps one per thread).
#pragma once

#include <string>
#include <vector>

namespace vexa::messages {

// The current line as one CSV record, without a line end.
std::wstring CurrentLineText();
// The text of one cell of the current line; empty for a cell the line does not have.
std::wstring CurrentCellText(int column);
// Every cell of the current line.
std::vector<std::wstring> CurrentCells();

}  // namespace vexa::messages
