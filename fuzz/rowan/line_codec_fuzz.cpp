// Parses arbitrary text as a CSV line, writes the cells back and checks that they survive.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/rowan/rowan.h"
#include "platform/base/text_convert.h"

namespace {

std::vector<std::wstring> CurrentCells() {
    std::vector<std::wstring> cells;
    for (int k = 0; k < LCSV_GetColumnCount(); ++k) {
        std::wstring cell(static_cast<size_t>(LCSV_GetColumnTextLength(k)), L'\0');
        if (LCSV_GetColumnText(k, cell.data(), static_cast<int>(cell.size()) + 1) !=
            static_cast<int>(cell.size())) {
            std::abort();
        }
        cells.push_back(cell);
    }
    return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::wstring text =
        vexa::text::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    text.erase(std::remove(text.begin(), text.end(), L'\0'), text.end());
    LCSV_Parse(text.c_str(), 0);
    const std::vector<std::wstring> cells = CurrentCells();
    std::wstring line(static_cast<size_t>(LCSV_GetLineTextLength()), L'\0');
    LCSV_GetLineText(line.data(), static_cast<int>(line.size()) + 1);
    LCSV_Release();

    LCSV_Parse(line.c_str(), 0);
    // One empty cell writes as the empty line, which holds no cell.
    const bool loneEmptyCell = cells.size() == 1 && cells[0].empty();
    if (CurrentCells() != (loneEmptyCell ? std::vector<std::wstring>() : cells)) {
        std::abort();
    }
    LCSV_Release();
    return 0;
}
