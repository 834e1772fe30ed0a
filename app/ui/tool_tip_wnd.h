// The tool tip window: a plain skinned pop-up of the class "Tool_Tip_Wnd" that its owner
// places on a screen rectangle with a text, and that tells its owner of a click on it with
// message 1128 and the click value given at creation. The owner hides and destroys it.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"

namespace vexa::app::tool_tip_skin {
inline constexpr wchar_t kWindowClass[] = L"Tool_Tip_Wnd";
inline constexpr wchar_t kLayout[] = L"tool_tip_popup_wnd";
inline constexpr wchar_t kText[] = L"tool_tip_popup_btn";
}  // namespace vexa::app::tool_tip_skin

class CToolTipWnd : public CSkinWnd {
  public:
    // What a click on the tip posts to the owner: wParam the click value, lParam 0.
    static constexpr UINT kClickMessage = 0x468;

    CToolTipWnd() = default;
    ~CToolTipWnd() override;

    // Creates the hidden tip, owned by `owner`.
    BOOL Create(CWnd* owner, WPARAM clickValue);
    // Shows the text on the screen rectangle, without taking the activation.
    void ShowTip(const std::wstring& text, const RECT& rect);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pTextNode = nullptr;
    WPARAM m_nClickValue = 0;
    // The owner, by handle: a window that went away is never reached.
    HWND m_hOwner = nullptr;

  protected:
    int OnCreate() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
};
