// CFileListDropTarget: files dropped on the file list from other programs. The list's parent
// window gets VM_FILE_DROPPED with their paths; the drop reports that nothing was dropped,
// so the source never removes its files.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ole_drop_target.h"

// Posted to the list's parent: wParam points to a std::vector<std::wstring> of the dropped
// files' full paths in drop order, freed by the window layer once the message was handled.
inline constexpr UINT VM_FILE_DROPPED = WM_USER + 1;

class CFileListDropTarget : public COleDropTarget {
  public:
    DROPEFFECT OnDragEnter(CWnd* window, POINT point) override;
    BOOL OnDrop(CWnd* window, const std::vector<std::wstring>* files, POINT point) override;

    // Set while the list shows search results: nothing may be dropped then.
    int dropDisabled = 0;
};
