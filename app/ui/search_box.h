// The search field of the pages: a small skinned child window holding an edit. While the edit
// is empty and unfocused it shows a hint picture; every change of its text, and Enter, commit
// the trimmed text and post the owner a notification with it, so that pages filter their
// lists as the user types.
#pragma once

#include <QBrush>

#include <memory>
#include <string>

#include "app/ui/colour_ref.h"
#include "app/ui/skinned_window.h"
#include "platform/ui/edit.h"

class QObject;

namespace vexa::app::search_box_skin {
inline constexpr wchar_t kLayout[] = L"SearchBox";
}  // namespace vexa::app::search_box_skin

// The edit of the search box; the quick reply window uses it alone as its text field. It
// tells its parent of every repaint (1126, wParam: const std::wstring* of its text) and of
// every change that is not from empty to empty (1127), both sent.
class CSearchEdit : public CEdit {
  public:
    static constexpr UINT kPaintedMessage = 0x466;
    static constexpr UINT kChangedMessage = 0x467;

    CSearchEdit();
    ~CSearchEdit() override;

    // The bitmap resource becomes the hint shown behind the empty, unfocused edit.
    void SetHintBitmap(WORD bitmapId);
    // Whether the hint is what the edit shows behind its text now.
    bool ShowsHint() const { return !m_bFocused && m_strText.empty(); }
    // Handles a change of the text as the edit's change notification does.
    void OnTextChanged();

    BOOL PreTranslateMessage(MSG* msg) override;

    std::wstring m_strText;
    HFONT m_pFont = nullptr;
    BYTE m_bFocused = 0;
    QBrush m_brHint;
    COLORREF m_crText = RGB(0, 0, 0);
    QBrush m_brNormal;
    std::wstring m_strLastText;

  protected:
    int OnCreate() override;
    BOOL OnChildNotify(WORD code) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const MessageMap* GetMessageMap() const override;

  private:
    friend class SearchEditPainter;

    LRESULT OnChar(WPARAM wParam, LPARAM lParam);
    // Before each repaint: picks the background and the text colour, tells the parent.
    QBrush CtlColor();

    std::unique_ptr<QObject> painter_;
};

class CSearchBox : public CSkinWnd {
  public:
    static constexpr UINT kEditId = 8111;

    CSearchBox() = default;
    ~CSearchBox() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Puts the text into the edit; an empty text also forgets the edit's previous text, so
    // that clearing a box posts no notification. A change then commits as typing does.
    void SetText(const std::wstring& text);
    std::wstring GetText() const;
    void Clear() { SetText(std::wstring()); }

    BOOL PreTranslateMessage(MSG* msg) override;

    IPlugin* m_pRoot = nullptr;
    CSearchEdit m_edit;
    // The last committed text, trimmed.
    std::wstring m_strSearch;
    // Who hears of commits: m_nNotifyMessage posted to m_hNotifyWnd, with wParam the address
    // of a copy of the committed text (const std::wstring*) that lives while it is handled.
    HWND m_hNotifyWnd = nullptr;
    UINT m_nNotifyMessage = 0;

  protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnEditChanged(WPARAM wParam, LPARAM lParam);
    void Commit();
};

// The text without white space at either end.
std::wstring TrimWhiteSpace(const std::wstring& text);
