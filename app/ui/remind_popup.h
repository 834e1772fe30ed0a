// The hover tip: a small skinned pop-up of up to 15 lines that a window shows beside the
// pointer when it rests on one of its nodes (the anchor), and that goes away by itself when
// the pointer leaves the anchor, the anchor or its window is hidden or gone, or the user
// clicks or turns the wheel anywhere in the program. Each owner creates its tip once.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/skinned_window.h"

namespace vexa::ui {
class InputWatch;
}

namespace vexa::app::remind_popup_skin {
inline constexpr wchar_t kLayout[] = L"popup_window";
// The line nodes are this name followed by 1 to 15.
inline constexpr wchar_t kLinePrefix[] = L"text_line_";
inline constexpr wchar_t kMeasure[] = L"template_button";
}  // namespace vexa::app::remind_popup_skin

class CVexaRemindTextPopupWnd : public CSkinWnd {
  public:
    static constexpr int kLineCount = 15;
    static constexpr int kLineHeight = 20;
    // Message 1025: watches the program's input while the tip is up.
    static constexpr UINT kRunLoopMessage = WM_USER + 1;

    CVexaRemindTextPopupWnd();
    ~CVexaRemindTextPopupWnd() override;

    // Creates the tip window, hidden.
    BOOL Create(UINT id);
    // Shows the whole text beside the pointer, unless the anchor or the owner is null, the tip
    // window does not exist or the tip is up already.
    void ShowAt(IPlugin* anchor, CWnd* owner, const std::wstring& text);
    // As ShowAt, for a part of a painted row, which is no node of its own: the tip stays while
    // the pointer is inside `area` (the owner's client coordinates) and the anchor is shown.
    void ShowAtArea(IPlugin* anchor, CWnd* owner, const std::wstring& text, const RECT& area);
    bool IsClosing() const { return m_bClosing != FALSE; }

    std::array<IPlugin*, kLineCount> m_pLines{};
    IPlugin* m_pMeasureNode = nullptr;
    // The window that holds the anchor, by handle: a window that goes away is never reached.
    HWND m_hOwner = nullptr;
    IPlugin* m_pAnchor = nullptr;
    std::wstring m_strText;
    BOOL m_bClosing = FALSE;
    bool m_bHasArea = false;
    RECT m_rcArea{};

  protected:
    int OnCreate() override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnRunLoop(WPARAM wParam, LPARAM lParam);
    void ShowTip();
    void Close();

    std::unique_ptr<vexa::ui::InputWatch> m_inputWatch;
};

// Shows the tip with the text cut to its first 100 characters followed by "..." when it is
// longer (never splitting a character); does nothing when the tip is null.
void ShowRemindPopup(IPlugin* anchor, CWnd* owner, CVexaRemindTextPopupWnd* tip,
                     const std::wstring& text);
void ShowRemindPopupByValue(IPlugin* anchor, CWnd* owner, CVexaRemindTextPopupWnd* tip,
                            std::wstring text);

// The lines a tip shows for a text: its parts between line feeds, without empty ones, at most
// 15.
std::vector<std::wstring> RemindTipLines(const std::wstring& text);
// A text cut as ShowRemindPopup cuts it.
std::wstring CutRemindText(const std::wstring& text);
// Where a tip of the size opens for the pointer at `cursor`: 10 pixels right of and below it,
// moved left and up so as not to pass the right and bottom edges of `area`.
RECT PlaceRemindTip(POINT cursor, SIZE size, const RECT& area);
