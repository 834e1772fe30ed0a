// Files dropped on a window from other programs (a file manager): the stand-in of the OLE
// drop target. Registered for a window, it hears of drags that carry a list of local files
// over the window (and over the views inside it) and of the drop.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class QObject;

using DROPEFFECT = DWORD;
inline constexpr DROPEFFECT DROPEFFECT_NONE = 0;
inline constexpr DROPEFFECT DROPEFFECT_COPY = 1;

class COleDropTarget {
  public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    // Starts taking drops on the window's widget and on every view inside it.
    BOOL Register(CWnd* window);
    void Revoke();

    // The effect a drag over the window shows; none refuses it.
    virtual DROPEFFECT OnDragEnter(CWnd* window, POINT point) {
        (void)window;
        (void)point;
        return DROPEFFECT_NONE;
    }
    virtual DROPEFFECT OnDragOver(CWnd* window, POINT point) { return OnDragEnter(window, point); }
    // The drop: the local paths of the dropped files in their order, or null when the drag
    // carried no file list. TRUE reports that something was dropped (the source may then
    // remove its files).
    virtual BOOL OnDrop(CWnd* window, const std::vector<std::wstring>* files, POINT point) {
        (void)window;
        (void)files;
        (void)point;
        return FALSE;
    }

  private:
    class Filter;
    std::unique_ptr<Filter> filter_;
    CWnd* window_ = nullptr;
};
