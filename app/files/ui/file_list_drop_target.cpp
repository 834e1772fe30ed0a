/*
 * Offers a copy for files dragged in from outside unless drops are disabled, and posts the dropped
 * paths to the parent of the window they landed on.
 */
#include "app/files/ui/file_list_drop_target.h"

#include <memory>

DROPEFFECT CFileListDropTarget::OnDragEnter(CWnd* window, POINT point) {
    (void)window;
    (void)point;
    return dropDisabled ? DROPEFFECT_NONE : DROPEFFECT_COPY;
}

BOOL CFileListDropTarget::OnDrop(CWnd* window, const std::vector<std::wstring>* files,
                                 POINT point) {
    (void)point;
    if (!files || dropDisabled || !window || !window->GetParent())
        return FALSE;
    // The message is handled after this call returns, so the paths are copied; the shared pointer
    // travels along because wParam carries only a raw address.
    auto paths = std::make_shared<std::vector<std::wstring>>(*files);
    ::PostMessage(window->GetParent()->GetSafeHwnd(), VM_FILE_DROPPED,
                  reinterpret_cast<WPARAM>(paths.get()), 0, paths);
    return FALSE;
}
