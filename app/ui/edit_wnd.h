// A window that hosts a validating edit box filling its client area, in the skin font (the
// pictures page uses it for an album name). The owner reads and writes the edit's text.
#pragma once

#include "app/ui/contact_edit_box.h"
#include "platform/ui/wnd.h"

class CEditWnd : public CWnd {
  public:
    static constexpr UINT kEditId = 101;

    ~CEditWnd() override;

    CContactEditBox& GetEdit() { return m_edit; }

  protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    CContactEditBox m_edit;
};
