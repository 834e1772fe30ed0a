// The string table of the main program: every text the user sees, by its number. The texts
// come from the files of app/ui/strings/, built into the program.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

// The text of a string-table number; empty when there is none. Any thread.
std::wstring LoadResString(UINT id);
// The format with each "%d" and "%s" replaced, in order, by the values.
std::wstring FillFormat(std::wstring format, const std::vector<std::wstring>& values);

namespace vexa::app {

// What is wrong with the table's files (a number given twice, a line that is no entry),
// one description each; empty when nothing is.
const std::vector<std::string>& StringTableProblems();

// The numbers of the table, in increasing order.
std::vector<UINT> StringTableIds();

}  // namespace vexa::app
