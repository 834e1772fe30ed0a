/*
 * Works on the check boxes of list rows, which are found by name and not through stored pointers.
 * A chooser asks which row was clicked beside its box, ticks that row alone, and reads all the
 * ticks back at the end.
 */
#include "app/ui/check_rows.h"

#include <algorithm>
#include <string>

#include "app/ui/skinned_window.h"

namespace vexa::app {

namespace {

IPlugin* BoxOfRow(IPlugin* root, std::wstring_view boxPrefix, int row) {
    const std::wstring name = std::wstring(boxPrefix) + std::to_wstring(row);
    return root ? root->FindChild(name.c_str()) : nullptr;
}

}  // namespace

int RowClickedBesideBox(HWND window, IPlugin* list, std::wstring_view boxPrefix, int count) {
    IPlugin* item = list ? list->GetCurrentItem() : nullptr;
    IPlugin* box = item ? item->GetFirstChild() : nullptr;
    if (!box || box == GetFocusPlugin(window)) {
        return -1;
    }
    return ItemIndexFromName(box->GetName(), boxPrefix, count);
}

// A `row` outside 0 to count - 1, such as -1, clears every box found. Missing boxes are skipped
// and not reported to `follow`.
void TickOnlyRow(IPlugin* root, std::wstring_view boxPrefix, int count, int row,
                 const std::function<void(IPlugin* box, bool ticked)>& follow) {
    for (int i = 0; i < count; ++i) {
        if (IPlugin* box = BoxOfRow(root, boxPrefix, i)) {
            box->SetCheck(i == row ? 1 : 0);
            if (follow) {
                follow(box, i == row);
            }
        }
    }
}

std::vector<int> ReadTicks(IPlugin* root, std::wstring_view boxPrefix, int count) {
    std::vector<int> ticks;
    // Without the clamp, a negative count would become a huge size_t.
    ticks.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        IPlugin* box = BoxOfRow(root, boxPrefix, i);
        // The -1 keeps the positions aligned, so ticks[i] belongs to row i.
        ticks.push_back(box ? box->GetCheck() : -1);
    }
    return ticks;
}

}  // namespace vexa::app
