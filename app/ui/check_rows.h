// Rows of cloned check boxes in an item list, as the multi-selection choosers use them: each
// row's first child is its check box, named after the template's box plus the row's index.
// A click on a row's box toggles that row alone (the skin engine does it); a click anywhere
// else on a row ticks that row and clears every other.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "outside/qorvel/qorvel.h"

namespace vexa::app {

// The row that the last item click of `list` landed on beside the row's check box: -1 when it
// landed on the box itself (the window's focus node), or when the box's name carries no row
// index below `count`.
int RowClickedBesideBox(HWND window, IPlugin* list, std::wstring_view boxPrefix, int count);

// Ticks the box of `row` and clears those of the other rows, found by name under the root;
// `follow` is told each box and its new state.
void TickOnlyRow(IPlugin* root, std::wstring_view boxPrefix, int count, int row,
                 const std::function<void(IPlugin* box, bool ticked)>& follow = {});

// The tick of each row's box in row order, 0 or 1; -1 for a box that is missing.
std::vector<int> ReadTicks(IPlugin* root, std::wstring_view boxPrefix, int count);

}  // namespace vexa::app
