// A compact modal wait box without texts or buttons: one of three skin backgrounds with the
// big busy animation in it, ended only by the worker that opened it (Close).
#pragma once

#include "app/ui/wait_dialog.h"

namespace vexa::app::small_animate_skin {
inline constexpr wchar_t kLayout[] = L"small_animate_dialog";
}  // namespace vexa::app::small_animate_skin

class CSmallAnimateDialog : public CWaitDialog {
  public:
    explicit CSmallAnimateDialog(CWnd* parent);

    // Called by the worker: ends the dialog with 1 once its window exists.
    void Close() { CWaitDialog::Close(1); }

    // The style of a background variant: 1 and 2 their own, any other value the third.
    static const wchar_t* BackgroundStyle(int variant);

    int m_nBkgStyle = 1;
    // Where the dialog goes on the screen; empty: centred over its parent window.
    RECT m_rcPlace{};

  protected:
    BOOL OnInitDialog() override;
};
