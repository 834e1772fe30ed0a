/*
 * Orders two file list rows for a sort. The comparers read both items through the rows' data,
 * reduce the comparison to -1, 0 or 1 and pass it through Directed, which turns it round unless
 * the ascending flag is set.
 */
#include "app/files/ui/file_list_sort.h"

#include <string>

#include "app/files/model/fs_item.h"

namespace {

const FsItem& Item(LPARAM data) {
    return *reinterpret_cast<const FsItem*>(data);
}

// A null flag pointer counts as descending, so -1 becomes 1.
int Directed(int order, LPARAM ascendingFlag) {
    const int* ascending = reinterpret_cast<const int*>(ascendingFlag);
    return ascending && *ascending ? order : -order;
}

// compare may return any int; cutting it down to -1, 0 or 1 lets Directed negate it without
// overflow.
int Order(const std::wstring& a, const std::wstring& b) {
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

int CompareByName(LPARAM first, LPARAM second, LPARAM ascendingFlag) {
    return Directed(Order(Item(first).name, Item(second).name), ascendingFlag);
}

int CompareBySize(LPARAM first, LPARAM second, LPARAM ascendingFlag) {
    const std::uint32_t a = Item(first).size;
    const std::uint32_t b = Item(second).size;
    return Directed(a < b ? -1 : a > b ? 1 : 0, ascendingFlag);
}

int CompareByAttributes(LPARAM first, LPARAM second, LPARAM ascendingFlag) {
    return Directed(Order(Item(first).GetAttributeText(), Item(second).GetAttributeText()),
                    ascendingFlag);
}

int CompareByTime(LPARAM first, LPARAM second, LPARAM ascendingFlag) {
    return Directed(Order(Item(first).timeText, Item(second).timeText), ascendingFlag);
}
