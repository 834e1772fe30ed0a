/*
 * Builds one row per record, runs a nested message loop and reads the ticks back. TrackPopup
 * stores the rectangle and creates the window, OnCreate clones the rows from m_items, and the loop
 * runs until m_bDone is set. The user's ticks live in the check boxes until Apply copies them to
 * m_items and sets m_nResult to 1; Esc sets m_bDone alone, so the result stays 0. Records must be
 * added before TrackPopup, since rows are made only in OnCreate.
 */
#include "app/ui/multi_select_popup_list.h"

#include <algorithm>

#include "app/ui/check_rows.h"
#include "platform/ui/popup_loop.h"

namespace skin = vexa::app::check_list_skin;

namespace {

// The mark beside a box shows exactly when the box is ticked.
void ShowMarkOf(IPlugin* box, bool ticked) {
    // The mark is found by position: it has to be the box's next sibling in the row layout.
    if (IPlugin* mark = box ? box->GetNextSibling() : nullptr) {
        Plugin_SetVisible(mark, ticked ? 1 : 0);
    }
}

}  // namespace

const PluginEventEntry<CMultiSelectPopupList> CMultiSelectPopupList::kEvents[] = {
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CMultiSelectPopupList::OnRowClick},
    {nullptr, 0, nullptr},
};

CMultiSelectPopupList::~CMultiSelectPopupList() {
    DestroyWindow();
}

void CMultiSelectPopupList::AddItem(const MultiSelectItem& item) {
    m_items.push_back(item);
}

RECT CMultiSelectPopupList::PopupRect(int x, int y, int width, int count) {
    // A negative count is taken as 0 and the height stops at 330: 3 rows give 90, and 12 rows give
    // 330 rather than 360. The bottom edge adds one more pixel, so those windows are 91 and 331
    // high.
    const int height = std::min(std::max(count, 0) * kRowHeight, kMaxRowsHeight);
    return RECT{x, y, x + width, y + height + 1};
}

int CMultiSelectPopupList::TrackPopup(int x, int y, int width) {
    // Set before CreateEx, because OnCreate moves the window to this rectangle.
    m_rcWindow = PopupRect(x, y, width, static_cast<int>(m_items.size()));
    // Both are reset so that an earlier run's outcome does not end or answer this one.
    m_bDone = FALSE;
    m_nResult = 0;
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE,
                  m_rcWindow, GetDesktopWindow(), 101)) {
        return 0;
    }
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    vexa::ui::RunPopupLoop(*this, [this] { return m_bDone != FALSE; });
    DestroyWindow();
    return m_nResult;
}

int CMultiSelectPopupList::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pScrollBar = m_pRoot->FindChild(skin::kScrollBar);
    m_pList = m_pRoot->FindChild(skin::kList);
    IPlugin* rowTemplate = m_pRoot->FindChild(skin::kTemplate);
    if (m_pList && rowTemplate) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            IPlugin* row =
                Plugin_Clone(rowTemplate, m_pList, m_pList->GetLastChild(), static_cast<int>(i));
            if (!row) {
                continue;
            }
            // The children are taken from the end: text, then mark, then box. A row with fewer
            // children leaves the rest null and is filled as far as it goes.
            IPlugin* text = row->GetLastChild();
            IPlugin* mark = text ? text->GetPrevSibling() : nullptr;
            IPlugin* box = mark ? mark->GetPrevSibling() : nullptr;
            if (text) {
                text->SetText(m_items[i].text.c_str());
            }
            if (mark) {
                Plugin_SetVisible(mark, m_items[i].checked ? 1 : 0);
            }
            if (box) {
                box->SetCheck(m_items[i].checked);
            }
            Plugin_SetClonedVisible(row, 1);
        }
        SetFocusPlugin(GetSafeHwnd(), m_pList);
        m_pList->RelayoutItems();
    }
    MoveWindow(m_rcWindow);
    return 0;
}

const MessageMap* CMultiSelectPopupList::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {
            OnMessage(WM_LBUTTONDOWN, &CMultiSelectPopupList::OnLButtonDown),
            OnMessage(WM_MOUSEWHEEL, &CMultiSelectPopupList::OnMouseWheel),
        }};
    return &map;
}

LRESULT CMultiSelectPopupList::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMultiSelectPopupList>(*this, kEvents, node, args);
}

void CMultiSelectPopupList::Apply() {
    const std::vector<int> ticks =
        vexa::app::ReadTicks(m_pRoot, skin::kBox, static_cast<int>(m_items.size()));
    // Entry i belongs to record i. A negative entry leaves that record's flag as it was.
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i] >= 0) {
            m_items[i].checked = ticks[i] ? TRUE : FALSE;
        }
    }
    m_bDone = TRUE;
    m_nResult = 1;
}

LRESULT CMultiSelectPopupList::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    RECT client{};
    GetClientRect(&client);
    // The pop-up loop hands every press elsewhere in the program to this window.
    if (!client.Contains(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        Apply();
    }
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CMultiSelectPopupList::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    // The focus moves to a visible scroll bar before the default handling of the wheel message
    // runs.
    if (m_pScrollBar && Plugin_IsVisible(m_pScrollBar) &&
        GetFocusPlugin(GetSafeHwnd()) != m_pScrollBar) {
        SetFocusPlugin(GetSafeHwnd(), m_pScrollBar);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

LRESULT CMultiSelectPopupList::OnRowClick(IPlugin*, int, int) {
    IPlugin* item = m_pList ? m_pList->GetCurrentItem() : nullptr;
    IPlugin* box = item ? item->GetFirstChild() : nullptr;
    if (!box) {
        return 0;
    }
    if (box == GetFocusPlugin(GetSafeHwnd())) {
        // The engine toggles the box after this event: the mark takes the state to come.
        ShowMarkOf(box, box->GetCheck() == 0);
        return 0;
    }
    // The focus is not on the box, so the click counts as one beside it: that row alone is ticked,
    // and ShowMarkOf is passed along so that the marks follow the boxes.
    const int count = static_cast<int>(m_items.size());
    const int row = ItemIndexFromName(box->GetName(), skin::kBox, count);
    if (row >= 0) {
        vexa::app::TickOnlyRow(m_pRoot, skin::kBox, count, row, ShowMarkOf);
        Plugin_Redraw(m_pList, 1);
    }
    return 0;
}

BOOL CMultiSelectPopupList::PreTranslateMessage(MSG* msg) {
    // The keys count only until m_bDone is set, so an Enter that follows Esc cannot still apply
    // the ticks.
    if (msg->message == WM_KEYDOWN && !m_bDone) {
        if (msg->wParam == VK_ESCAPE) {
            m_bDone = TRUE;
            return TRUE;
        }
        if (msg->wParam == VK_RETURN) {
            Apply();
            return TRUE;
        }
    }
    return CSkinWnd::PreTranslateMessage(msg);
}
