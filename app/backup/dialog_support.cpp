/*
 * Helpers for the backup dialogs: splitting filter text, recognising closing keys and fetching the
 * current session.
 */
#include "app/backup/dialog_support.h"

#include "common/connection_manager.h"
#include "common/korlib.h"

namespace vexa::backup {

// An empty part ends the scan, so "A|*.a||" gives the parts "A" and "*.a" and stops at the second
// of the closing bars. A last part without a partner is dropped.
std::vector<FileDialogFilter> FiltersFromText(const std::wstring& text) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t bar = text.find(L'|', start);
        const std::size_t end = bar == std::wstring::npos ? text.size() : bar;
        if (end == start) {
            break;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<FileDialogFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        filters.push_back({parts[i], parts[i + 1]});
    }
    return filters;
}

// Alt+F4 arrives as WM_SYSKEYDOWN because Alt is held down.
bool IsClosingKey(const MSG& msg) {
    return (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) ||
           (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4);
}

vexa::TSession* CurrentBackupSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

}  // namespace vexa::backup
