// The program's own cascading pop-up menu (the main window's options menu): plain windows of
// the class "Qo_MenuWnd", each holding an owner-drawn list of 20-pixel rows. The root opens
// below an anchor (the options button); a row may open a submenu to its right as the pointer
// rests on it; a click on any other row closes the whole cascade and sends the row's message
// to the owner window. The cascade also closes when the keyboard focus leaves the menus
// (unless the pointer is on the anchor, whose own click toggles the menu) and on Esc.
#pragma once

#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/list_box.h"
#include "platform/ui/wnd.h"

class CMenuWnd;

inline constexpr wchar_t kMenuWindowClass[] = L"Qo_MenuWnd";
// The picture a row with a submenu shows at its right end, from the skin folder.
inline constexpr wchar_t kMenuArrowPicture[] = L"right_arrow.png";

// Where a menu of the given size opens: side 1 to the right of the anchor (top edges level),
// side 0 below it (left edges level). Where the menu would cross the work area's right edge
// it opens to the left of the anchor instead, and above it where it would cross the bottom.
POINT PlaceMenu(int side, const RECT& anchor, SIZE size, const RECT& workArea);

// The rows of one menu window.
class CMenuListBox : public CListBox {
  public:
    static constexpr int kRowHeight = 20;

    struct Command {
        UINT message;
        WPARAM wParam;
        bool disabled = false;  // greyed: neither chosen nor opening its submenu
    };

    CMenuListBox(CWnd* owner, CMenuWnd* parentMenu);

    // Creates the list as the menu window's child.
    BOOL CreateList(CMenuWnd* menu);
    // Opens the submenu of the row (hiding the one open before), or gives this list the focus
    // back when the row has none.
    void OpenSubMenu(int row);
    // The menu whose list has no parent menu: the root of the cascade this list belongs to.
    CMenuWnd* RootMenu();
    CMenuWnd* SubMenuOfRow(int row) const;
    bool IsRowDisabled(int row) const;

    HWND m_hOwner;
    std::vector<Command> m_commands;
    std::map<int, CMenuWnd*> m_subMenus;
    CMenuWnd* m_pParentMenu;
    CMenuWnd* m_pOpenSubMenu = nullptr;
    int m_nHotRow = -1;
    QImage m_arrow;
    HFONT m_font = nullptr;
    RECT m_rcAnchor{};

  protected:
    void DrawItem(DRAWITEMSTRUCT* drawItem) override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    void SetHotRow(int row);
    // Runs the row's command, unless it opens a submenu.
    void Choose(int row);
    // Whether the window that takes the focus is one of the menus (a menu window or its list).
    static bool IsMenuWindow(HWND window);
};

class CMenuWnd : public CWnd {
  public:
    CMenuWnd() = default;
    ~CMenuWnd() override;

    // Creates the hidden menu window, owned by `owner`, and its list; `parentMenu` is the
    // menu whose row opens this one (null for the root).
    BOOL CreateMenu(CWnd* owner, CMenuWnd* parentMenu);
    // Adds a row with the text of the string-table entry; a text that does not load adds
    // nothing (FALSE).
    BOOL InsertItem(int index, UINT textId, UINT message, CMenuWnd* subMenu);
    // Appends a row: its text, the message it sends and the submenu that the row `index`
    // opens (an index already given keeps its first submenu). Widens the menu to the text.
    void AddItem(int index, const std::wstring& text, UINT message, CMenuWnd* subMenu);
    // Greys the row `index` (or makes it choosable again).
    void SetItemDisabled(int index, bool disabled);
    // Shows the menu against the rectangle (screen coordinates): side 1 to its right, 0
    // below it; the list gets the focus.
    void Show(int side, const RECT& rect);
    // Hides this menu and every submenu open below it.
    void HideCascade();
    CMenuListBox* List() const { return m_pList.get(); }

    RECT m_rcAnchor{};
    int m_nSide = 0;
    int m_nLeft = 0;
    int m_nTop = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;

  protected:
    void OnPaint(QPainter& painter) override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    std::unique_ptr<CMenuListBox> m_pList;
};

class CPopupMenu {
  public:
    CPopupMenu() = default;
    ~CPopupMenu();
    CPopupMenu(const CPopupMenu&) = delete;
    CPopupMenu& operator=(const CPopupMenu&) = delete;

    // Creates a menu window (the first is the root); null when it cannot be created, the
    // object then staying in m_menus.
    CMenuWnd* CreateMenuWnd(CWnd* owner, CMenuWnd* parentMenu);
    // Hides the cascade when the root is visible, else shows the root below the anchor
    // (screen coordinates); every menu then keeps the anchor.
    void Toggle(const RECT& anchor);
    BOOL IsVisible() const;

    std::vector<std::unique_ptr<CMenuWnd>> m_menus;
};
