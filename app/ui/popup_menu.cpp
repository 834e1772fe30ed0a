/*
 * Builds and runs the cascade of pop-up menus, from placing a window and drawing its rows to
 * sending the chosen command. CPopupMenu owns the menu windows and toggles the first one; each
 * CMenuWnd sizes and places itself in Show and owns the list that handles mouse, keys and focus.
 * The lists are linked by raw pointers: m_pParentMenu leads up to the root, m_pOpenSubMenu down to
 * the submenu now open, and hiding and click handling walk that chain. Moving between menus shifts
 * the keyboard focus, so a file-wide flag tells OnKillFocus when a loss of focus must not close
 * everything. Menus have to be created and filled before they are shown, because Show takes the
 * height from the row count.
 */
#include "app/ui/popup_menu.h"

#include <algorithm>

#include "app/ui/skin_objects.h"
#include "app/ui/skinned_window.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/drawing.h"
#include "platform/ui/geometry.h"
#include "platform/ui/monitor.h"
#include "platform/ui/window_class.h"

namespace {

constexpr COLORREF kTextColour = RGB(70, 70, 70);
constexpr COLORREF kDisabledTextColour = RGB(170, 170, 170);
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kHotBackground = RGB(242, 242, 242);
constexpr COLORREF kFrameColour = RGB(124, 131, 142);
constexpr UINT kListId = 4;
constexpr int kTextIndent = 4;
constexpr int kArrowMargin = 5;
// Added to the width of the text that widens the menu. Of these 30 pixels the text indent takes 4,
// the arrow margin 5 and the frame 2, which leaves 19 for the arrow.
constexpr int kWidthBeyondText = 30;

// Set while one submenu is hidden for another, so that the loss of focus this causes does not
// close the cascade.
bool g_switchingSubMenu = false;

// A null image, from a missing style or an unreadable file, is a valid result: DrawItem then
// leaves the arrow out and the submenu still opens.
QImage LoadArrow() {
    IStyle* style = vexa::app::AppStyle();
    if (!style) {
        return QImage();
    }
    const std::wstring path = std::wstring(style->GetSkinFolder()) + L"/" + kMenuArrowPicture;
    QImage arrow = LoadPicture(path);
    if (arrow.isNull()) {
        LOG_Error("file %s not found.%s:%d", vexa::text::WideToUtf8(path).c_str(), __FILE__,
                  __LINE__);
    }
    return arrow;
}

}  // namespace

// Each axis flips on its own, and a menu that just touches the work area's edge does not flip.
// With a work area of 1000 x 800, side 0, an anchor from (950, 750) to (990, 770) and a menu of
// 120 x 62, the first choice is (950, 770). 950 + 120 passes 1000, so x becomes 830; 770 + 62
// passes 800, so y becomes 750 - 62 = 688. The flipped position is not tested again against the
// left or top edge.
POINT PlaceMenu(int side, const RECT& anchor, SIZE size, const RECT& workArea) {
    POINT at = side == 1 ? POINT{anchor.right, anchor.top} : POINT{anchor.left, anchor.bottom};
    if (workArea.right < at.x + size.cx) {
        at.x = anchor.left - size.cx;
    }
    if (workArea.bottom < at.y + size.cy) {
        at.y = anchor.top - size.cy;
    }
    return at;
}

CMenuListBox::CMenuListBox(CWnd* owner, CMenuWnd* parentMenu)
    : m_hOwner(owner ? owner->GetSafeHwnd() : nullptr),
      m_pParentMenu(parentMenu),
      m_arrow(LoadArrow()),
      m_font(SkinFont()) {}

BOOL CMenuListBox::CreateList(CMenuWnd* menu) {
    // LBS_HASSTRINGS makes the owner-drawn list keep the row texts, which DrawItem reads back with
    // GetText.
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
                             LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
    // The rectangle is only a placeholder; CMenuWnd::OnSize gives the list its real place when the
    // menu is sized.
    if (!Create(kStyle, RECT{10, 10, 20, 20}, menu, kListId)) {
        return FALSE;
    }
    SetFont(m_font, FALSE);
    SetItemHeight(0, kRowHeight);
    return TRUE;
}

const MessageMap* CMenuListBox::GetMessageMap() const {
    static const MessageMap map{CListBox::GetMessageMap(),
                                {
                                    OnMessage(WM_MOUSEMOVE, &CMenuListBox::OnMouseMove),
                                    OnMessage(WM_LBUTTONUP, &CMenuListBox::OnLButtonUp),
                                    OnMessage(WM_KILLFOCUS, &CMenuListBox::OnKillFocus),
                                    OnMessage(WM_KEYDOWN, &CMenuListBox::OnKeyDown),
                                }};
    return &map;
}

bool CMenuListBox::IsRowDisabled(int row) const {
    return row >= 0 && row < static_cast<int>(m_commands.size()) &&
           m_commands[static_cast<size_t>(row)].disabled;
}

// Null has two sources: no entry for the row, or an entry stored with a null submenu, as AddItem
// does for plain rows. OpenSubMenu treats the two differently and so searches the map itself.
CMenuWnd* CMenuListBox::SubMenuOfRow(int row) const {
    const auto it = m_subMenus.find(row);
    return it == m_subMenus.end() ? nullptr : it->second;
}

// A list without a parent menu sits in the root window, so its own window is the answer. Otherwise
// the loop climbs until it meets a menu whose list has no parent menu.
CMenuWnd* CMenuListBox::RootMenu() {
    CMenuWnd* menu = m_pParentMenu;
    if (!menu) {
        return dynamic_cast<CMenuWnd*>(GetParent());
    }
    while (menu->List() && menu->List()->m_pParentMenu) {
        menu = menu->List()->m_pParentMenu;
    }
    return menu;
}

void CMenuListBox::DrawItem(DRAWITEMSTRUCT* draw) {
    // Changes of selection or focus alone are not drawn here. The highlight still follows the hot
    // row because SetHotRow invalidates the whole list, which brings a full draw of the rows.
    if (!(draw->itemAction & ODA_DRAWENTIRE)) {
        return;
    }
    QPainter& painter = *draw->painter;
    const int row = static_cast<int>(draw->itemID);
    const bool disabled = IsRowDisabled(row);
    const bool highlighted = !disabled && ((draw->itemState & ODS_SELECTED) || row == m_nHotRow);
    FillSolidRect(painter, draw->rcItem, highlighted ? kHotBackground : kBackground);
    std::wstring text;
    GetText(row, text);
    RECT textRect = draw->rcItem;
    textRect.left += kTextIndent;
    DrawText(painter, text, textRect, m_font, disabled ? kDisabledTextColour : kTextColour,
             DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    if (SubMenuOfRow(row) && !m_arrow.isNull()) {
        // The arrow is only ever scaled down, keeping its proportions: a 16 x 40 picture becomes 8
        // x 20, while one 12 high keeps its size and sits 4 pixels below the row's top. The
        // division is sound because a non-null image has a height above zero.
        const int height = std::min(m_arrow.height(), kRowHeight);
        const int width = m_arrow.width() * height / m_arrow.height();
        const int right = draw->rcItem.right - kArrowMargin;
        const int top = draw->rcItem.top + (kRowHeight - height) / 2;
        DrawPicture(painter, m_arrow, RECT{right - width, top, right, top + height});
    }
}

void CMenuListBox::SetHotRow(int row) {
    if (row == m_nHotRow) {
        return;
    }
    m_nHotRow = row;
    Invalidate();
}

LRESULT CMenuListBox::OnMouseMove(WPARAM, LPARAM lParam) {
    RECT client{};
    GetClientRect(&client);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!client.Contains(at)) {
        return 0;
    }
    const int row = at.y / kRowHeight;
    // Movement within the hot row ends here, so a submenu is opened once on entering its row and
    // not again with each pixel.
    if (row == m_nHotRow) {
        return 0;
    }
    // Below the last row nothing changes: the previous row stays hot and its submenu stays open.
    if (row < GetCount()) {
        SetHotRow(row);
        OpenSubMenu(row);
    }
    return 0;
}

void CMenuListBox::OpenSubMenu(int row) {
    RECT rowRect{};
    GetItemRect(row, &rowRect);
    ClientToScreen(&rowRect);
    // The list lies one pixel inside its menu window, so the shift puts the row's right edge on
    // the window's outer edge. For a menu at x 200 with width 100 the list ends at 299, and the
    // submenu opens at 300.
    OffsetRect(&rowRect, 1, 0);
    const auto entry = m_subMenus.find(row);
    // Plain rows normally have an entry holding null and go on, so that entering them closes an
    // open submenu. Only a row with no entry at all stops here.
    if (entry == m_subMenus.end()) {
        return;
    }
    // A greyed row opens nothing: it closes what another row opened, like a plain row.
    CMenuWnd* subMenu = IsRowDisabled(row) ? nullptr : entry->second;
    if (m_pOpenSubMenu && m_pOpenSubMenu != subMenu) {
        // Must be set before hiding: the open submenu may hold the focus, and its OnKillFocus
        // would otherwise take the loss for leaving the menus and hide the root too.
        g_switchingSubMenu = true;
        m_pOpenSubMenu->HideCascade();
    } else if (!m_pOpenSubMenu) {
        g_switchingSubMenu = false;
    }
    m_pOpenSubMenu = subMenu;
    if (m_pOpenSubMenu) {
        m_pOpenSubMenu->Show(1, rowRect);
    } else if (CWnd* menu = GetParent()) {
        menu->SetFocus();
        SetFocus();
    }
}

void CMenuListBox::Choose(int row) {
    if (row < 0 || row >= static_cast<int>(m_commands.size()) || SubMenuOfRow(row) ||
        IsRowDisabled(row)) {
        return;
    }
    // Command and owner are copied first, so that nothing is read from this list once the cascade
    // is hidden. The message goes out last, and since SendMessage waits for the handler, a dialog
    // opened there does not appear under an open menu.
    const Command command = m_commands[static_cast<size_t>(row)];
    const HWND owner = m_hOwner;
    if (CMenuWnd* root = RootMenu()) {
        root->HideCascade();
    }
    ::SendMessage(owner, command.message, command.wParam, 0);
}

LRESULT CMenuListBox::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    RECT client{};
    GetClientRect(&client);
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!client.Contains(at)) {
        return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    }
    ClientToScreen(&at);
    // The point may lie in another menu of the cascade than the one the press began in.
    for (CMenuWnd* menu = RootMenu(); menu && menu->List();) {
        CMenuListBox* list = menu->List();
        POINT local = at;
        list->ScreenToClient(&local);
        RECT listClient{};
        list->GetClientRect(&listClient);
        if (list->IsWindowVisible() && listClient.Contains(local)) {
            list->Choose(local.y / kRowHeight);
            return 0;
        }
        menu = list->m_pOpenSubMenu;
    }
    return 0;
}

bool CMenuListBox::IsMenuWindow(HWND window) {
    const CWnd* focus = CWnd::FromHandle(window);
    if (!focus) {
        return false;
    }
    // A menu window takes the focus itself for a moment before passing it to its list, so both the
    // window and a list inside one have to count as staying in the menus.
    if (focus->GetClassName() == kMenuWindowClass) {
        return true;
    }
    const CWnd* parent = focus->GetParent();
    return dynamic_cast<const CMenuListBox*>(focus) && parent &&
           parent->GetClassName() == kMenuWindowClass;
}

LRESULT CMenuListBox::OnKillFocus(WPARAM wParam, LPARAM lParam) {
    // The flag covers a single loss of focus: it is read and cleared at once, so that the next
    // real departure closes the cascade again.
    const bool switching = g_switchingSubMenu;
    g_switchingSubMenu = false;
    if (!switching && !IsMenuWindow(reinterpret_cast<HWND>(wParam))) {
        POINT cursor{};
        GetCursorPos(&cursor);
        // A press on the anchor toggles the menu itself.
        if (m_rcAnchor.IsEmpty() || !m_rcAnchor.Contains(cursor)) {
            if (CMenuWnd* root = RootMenu()) {
                root->HideCascade();
            }
        }
    }
    return DefWindowProc(WM_KILLFOCUS, wParam, lParam);
}

LRESULT CMenuListBox::OnKeyDown(WPARAM key, LPARAM lParam) {
    const int count = GetCount();
    switch (key) {
        case VK_ESCAPE:
            if (CMenuWnd* root = RootMenu()) {
                root->HideCascade();
            }
            return 0;
        case VK_UP:
        case VK_DOWN:
            if (count > 0) {
                const int step = key == VK_DOWN ? 1 : -1;
                // With no hot row the start lies just outside the list, so Down reaches the first
                // row and Up the last. Adding count keeps the remainder from going negative: with
                // 5 rows, Up from row 0 gives (0 - 1 + 5) % 5 = 4. Greyed rows are stepped on like
                // others, and no submenu opens until Right or Enter.
                const int from = m_nHotRow < 0 ? (key == VK_DOWN ? -1 : count) : m_nHotRow;
                SetHotRow((from + step + count) % count);
            }
            return 0;
        case VK_RIGHT:
        case VK_RETURN:
            if (CMenuWnd* sub = SubMenuOfRow(m_nHotRow); sub && !IsRowDisabled(m_nHotRow)) {
                OpenSubMenu(m_nHotRow);
                if (sub->List() && sub->List()->GetCount() > 0) {
                    sub->List()->SetHotRow(0);
                }
            } else if (key == VK_RETURN) {
                // Also reached with no hot row, or on a greyed row that has a submenu; Choose
                // turns both away.
                Choose(m_nHotRow);
            }
            return 0;
        case VK_LEFT:
            if (m_pParentMenu) {
                if (CMenuWnd* own = dynamic_cast<CMenuWnd*>(GetParent())) {
                    g_switchingSubMenu = true;  // the focus goes back to the parent menu
                    own->HideCascade();
                }
                if (CMenuListBox* parentList = m_pParentMenu->List()) {
                    // HideCascade leaves the parent's link in place, so it is cleared here;
                    // otherwise the parent would go on treating the hidden submenu as open.
                    parentList->m_pOpenSubMenu = nullptr;
                    m_pParentMenu->SetFocus();
                    parentList->SetFocus();
                }
            }
            return 0;
        default:
            return DefWindowProc(WM_KEYDOWN, key, lParam);
    }
}

CMenuWnd::~CMenuWnd() {
    // Runs while m_pList still exists, since members are destroyed only after this body; messages
    // sent during the destruction can still reach the list.
    DestroyWindow();
}

BOOL CMenuWnd::CreateMenu(CWnd* owner, CMenuWnd* parentMenu) {
    WNDCLASS menuClass;
    menuClass.style = CS_DROPSHADOW | CS_SAVEBITS;
    menuClass.className = kMenuWindowClass;
    if (!AfxRegisterClass(menuClass)) {
        return FALSE;
    }
    // The window starts empty and hidden, and m_pList is not set yet. OnSize therefore checks for
    // the list before moving it.
    if (!CreateEx(WS_EX_TOPMOST, kMenuWindowClass, L"", WS_POPUP | WS_CLIPCHILDREN, RECT{},
                  owner ? owner->GetSafeHwnd() : nullptr, 0)) {
        return FALSE;
    }
    m_pList = std::make_unique<CMenuListBox>(owner, parentMenu);
    if (!m_pList->CreateList(this)) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CMenuWnd::InsertItem(int index, UINT textId, UINT message, CMenuWnd* subMenu) {
    const std::wstring text = LoadResString(textId);
    if (text.empty()) {
        return FALSE;
    }
    AddItem(index, text, message, subMenu);
    return TRUE;
}

// Text and command are appended, while the submenu is filed under `index`. The caller must pass
// the row's actual position, counting from 0, or the submenu belongs to another row. After
// InsertItem returns FALSE no position has been used up.
void CMenuWnd::AddItem(int index, const std::wstring& text, UINT message, CMenuWnd* subMenu) {
    if (!m_pList) {
        return;
    }
    const SIZE extent = GetTextExtent(m_pList->m_font, text);
    if (extent.cx > m_nWidth) {
        m_nWidth = extent.cx + kWidthBeyondText;
    }
    m_pList->AddString(text.c_str());
    m_pList->m_commands.push_back({message, 0});
    m_pList->m_subMenus.emplace(index, subMenu);
}

void CMenuWnd::SetItemDisabled(int index, bool disabled) {
    if (m_pList && index >= 0 && index < static_cast<int>(m_pList->m_commands.size())) {
        m_pList->m_commands[static_cast<size_t>(index)].disabled = disabled;
        m_pList->Invalidate();
    }
}

void CMenuWnd::Show(int side, const RECT& rect) {
    if (!m_pList) {
        return;
    }
    // HideCascade does not clear this link, so a menu shown again would otherwise start with the
    // submenu of its last use.
    m_pList->m_pOpenSubMenu = nullptr;
    m_nSide = side;
    m_rcAnchor = rect;
    const int rows = m_pList->GetCount();
    if (rows > 0) {
        // The two extra pixels are the frame above and below the list: 3 rows give 3 * 20 + 2 =
        // 62.
        m_nHeight = rows * CMenuListBox::kRowHeight + 2;
    }
    const RECT workArea = GetMonitorWorkArea(POINT{rect.left, rect.top});
    const POINT at = PlaceMenu(side, rect, SIZE{m_nWidth, m_nHeight}, workArea);
    m_nLeft = at.x;
    m_nTop = at.y;
    MoveWindow(m_nLeft, m_nTop, m_nWidth, m_nHeight);
    // Showing activates the menu window; its list has the focus once it is active.
    ShowWindow(SW_SHOW);
    m_pList->SetFocus();
}

void CMenuWnd::HideCascade() {
    // Goes from this menu towards the deepest open one; the menus above it stay visible. Clearing
    // the hot row lets the next showing start without a highlight, and lets the pointer open the
    // same row again.
    for (CMenuWnd* menu = this; menu;) {
        CMenuListBox* list = menu->List();
        if (list) {
            list->SetCurSel(-1);
            list->m_nHotRow = -1;
        }
        menu->ShowWindow(SW_HIDE);
        menu = list ? list->m_pOpenSubMenu : nullptr;
    }
}

void CMenuWnd::OnPaint(QPainter& painter) {
    RECT client{};
    GetClientRect(&client);
    FrameRect(painter, client, kFrameColour);
}

void CMenuWnd::OnSize(UINT, int cx, int cy) {
    if (m_pList && m_pList->GetSafeHwnd()) {
        // Leaves one pixel free on each side for the frame that OnPaint draws; the lower bound of
        // 0 covers a window smaller than its frame.
        m_pList->MoveWindow(1, 1, std::max(0, cx - 2), std::max(0, cy - 2));
    }
}

CPopupMenu::~CPopupMenu() {
    // All windows go before the first menu object is deleted. The lists point at one another's
    // menus, and a loss of focus during the destruction can walk those pointers up to the root.
    for (auto& menu : m_menus) {
        menu->DestroyWindow();
    }
}

CMenuWnd* CPopupMenu::CreateMenuWnd(CWnd* owner, CMenuWnd* parentMenu) {
    // The menus are held by pointer, so the addresses handed out and stored in other lists stay
    // valid when the vector grows.
    m_menus.push_back(std::make_unique<CMenuWnd>());
    CMenuWnd* menu = m_menus.back().get();
    return menu->CreateMenu(owner, parentMenu) ? menu : nullptr;
}

void CPopupMenu::Toggle(const RECT& anchor) {
    if (m_menus.empty()) {
        return;
    }
    // Every list knows the anchor before the root can lose the focus.
    for (auto& menu : m_menus) {
        if (CMenuListBox* list = menu->List()) {
            list->m_rcAnchor = anchor;
        }
    }
    CMenuWnd* root = m_menus.front().get();
    // This works with the anchor test in OnKillFocus: a press on the anchor leaves the root
    // visible, so the click is seen here as a request to close. Without that test the menu would
    // close on the press and open again at once.
    if (root->IsWindowVisible()) {
        root->HideCascade();
    } else {
        root->Show(0, anchor);
    }
}

BOOL CPopupMenu::IsVisible() const {
    return !m_menus.empty() && m_menus.front()->IsWindowVisible() ? TRUE : FALSE;
}
