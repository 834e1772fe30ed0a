// The one-line text dialog: a modal skinned dialog that shows a text on a node and lets the
// user edit it in place. A click on the text puts a native edit over it; when the edit loses
// the focus, or the dialog ends with OK (its button or Enter), the typed text becomes the
// dialog's text. The owner sets the title, the text and a length limit, and reads the text
// after IDOK.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"
#include "platform/ui/edit.h"

namespace vexa::app::one_line_edit_skin {
inline constexpr wchar_t kLayout[] = L"one_line_text_edit_dlg";
inline constexpr wchar_t kBorder[] = L"edit_boarder";
inline constexpr wchar_t kOk[] = L"button_ok";
inline constexpr wchar_t kCancel[] = L"button_cancel";
inline constexpr wchar_t kClose[] = L"sys_close_btn";
}  // namespace vexa::app::one_line_edit_skin

class COneLineTextEditDlg : public CSkinDialog {
  public:
    static constexpr UINT kEditId = 100;

    explicit COneLineTextEditDlg(CWnd* parent = nullptr);

    std::wstring m_strTitle;
    std::wstring m_strText;
    // The most characters the edit takes; 0 or below: the edit's own limit.
    int m_nMaxLength = 0;
    IPlugin* m_pRoot = nullptr;
    CEdit m_edit;
    HFONT m_pFont = nullptr;
    IPlugin* m_pBorder = nullptr;

    bool IsEditing() const { return m_edit.IsWindowVisible() != FALSE; }

  protected:
    int OnCreate() override;
    // OK, by its button or by Enter: a text being edited is taken first.
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<COneLineTextEditDlg> kEvents[];
    LRESULT OnBorderClick(IPlugin* node, int, int);
    LRESULT OnOkButton(IPlugin*, int, int);
    // The edit's text becomes the dialog's text, shown on the node; the edit goes away.
    void TakeEditedText();
};
