// The list box: a native child window of rows stacked from the top at one fixed height, each
// a text and a number for the owner. A click or the arrow keys select a row and, with
// LBS_NOTIFY, tell the parent (WM_COMMAND with LBN_SELCHANGE, LBN_DBLCLK); the wheel scrolls.
// An owner-drawn list (LBS_OWNERDRAWFIXED) paints each row through DrawItem, whose default
// sends WM_DRAWITEM to the parent; other lists paint their texts themselves.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class QPainter;

// List box messages. LB_ADDSTRING and LB_INSERTSTRING take the text as a const wchar_t* in
// lParam; LB_GETTEXT fills the std::wstring that lParam points to.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_INSERTSTRING = 0x0181;
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT LB_GETITEMRECT = 0x0198;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_SETITEMHEIGHT = 0x01A0;
inline constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
inline constexpr LRESULT LB_ERR = -1;

// List box styles and notifications.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
inline constexpr DWORD LBS_HASSTRINGS = 0x0040;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;

// Owner drawing.
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_FOCUS = 0x0010;

// One row to draw: the painter paints the list's client area, rcItem is the row's rectangle
// in it.
struct DRAWITEMSTRUCT {
    UINT CtlType = ODT_LISTBOX;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    QPainter* painter = nullptr;
    RECT rcItem{};
    DWORD_PTR itemData = 0;
};

class CListBox : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The index of the new row; LB_ERR without a window.
    int AddString(const wchar_t* text);
    // Inserts before `index` (at the end for -1); the index of the new row or LB_ERR.
    int InsertString(int index, const wchar_t* text);
    // The number of rows left, or LB_ERR for an index out of range.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    // The row's text length, or LB_ERR (and `text` empty) for an index out of range.
    int GetText(int index, std::wstring& text) const;
    DWORD_PTR GetItemData(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    // -1 clears the selection; LB_ERR for another index out of range (the selection is then
    // cleared too).
    int SetCurSel(int index);
    int GetCurSel() const;
    int SetItemHeight(int index, UINT height);
    int GetItemHeight(int index) const;
    // The row's rectangle in client coordinates (also for rows scrolled out of view).
    int GetItemRect(int index, RECT* rect) const;
    int GetTopIndex() const;
    int SetTopIndex(int index);

  protected:
    // Draws one row of an owner-drawn list; the default sends WM_DRAWITEM to the parent.
    virtual void DrawItem(DRAWITEMSTRUCT* drawItem);

    vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint(QPainter& painter) override;

  private:
    struct Row {
        std::wstring text;
        DWORD_PTR data = 0;
    };

    int RowHeight() const;
    int RowAt(int y) const;
    int VisibleRows() const;
    int ScrollTo(int top);
    void EnsureVisible(int index);
    // Selects the row the user chose and tells the parent when it changed.
    void SelectByUser(int index);
    void Notify(WORD code);
    void PaintPlainRow(QPainter& painter, int index, const RECT& rect) const;
    LRESULT OnKeyDown(WPARAM key);

    std::vector<Row> rows_;
    int itemHeight_ = 0;  // 0: follows the font
    int selected_ = -1;
    int top_ = 0;
};
