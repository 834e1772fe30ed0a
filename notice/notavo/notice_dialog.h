// What the three notices share: the dialog template (a topmost tool window without a task-bar
// button), the place in the bottom right corner of the work area, and the close, ignore and
// options nodes. The options node runs the settings dialog of the decided notice kind.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"
#include "notice/notavo/notice_decision.h"

namespace vexa::notice {

// Moves the window, keeping its size, so that its right and bottom edges meet the work
// area's.
void PlaceBottomRight(CWnd& window);

// The greeting of the app-update notice by the local hour.
std::wstring GreetingForHour(int hour);

// Bare "\n" line ends as "\r\n".
std::wstring WithCarriageReturns(const std::wstring& text);

}  // namespace vexa::notice

class CNoticeDialog : public CSkinDialog {
  public:
    CNoticeDialog(vexa::notice::NoticeKind kind, CWnd* parent);
    vexa::notice::NoticeKind Kind() const { return kind_; }

  protected:
    // Binds the layout, sizes the notice to it and places it; null when the layout is
    // missing.
    IPlugin* BindNotice(const wchar_t* layout);
    // "sysOption": the settings dialog of the notice's kind, modal; the notice stays open.
    LRESULT OnOptionNode(IPlugin*, int, int);

  private:
    vexa::notice::NoticeKind kind_;
};
