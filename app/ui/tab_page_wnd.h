// The base of the tab pages of the main frame: the five notices through which the frame
// drives every page. The base filters nothing: a page shown twice hears OnShow twice.
#pragma once

#include "platform/ui/wnd.h"

class CTabPageWnd : public CWnd {
  public:
    // The page was selected and is now visible.
    virtual void OnShow() = 0;
    // The page was deselected.
    virtual void OnHide() = 0;
    // A phone session was opened.
    virtual void OnConnected() = 0;
    // The phone session ended.
    virtual void OnDisconnected() = 0;
    // The page's phone data finished loading; result 1 means loaded.
    virtual void OnDataLoaded(int result) = 0;
};
