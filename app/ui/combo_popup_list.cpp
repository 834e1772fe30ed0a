/*
 * Runs a drop-down list as a blocking call: TrackPopup creates the window, OnCreate fills and
 * sizes it, and a pop-up loop runs until m_bDone is set. A selection, a press outside the list
 * area or Esc sets that flag, and TrackPopup then destroys the window and returns m_nSelected.
 * Entries have to be added before TrackPopup, because they are copied into the list node only
 * while the window is being created.
 */
#include "app/ui/combo_popup_list.h"

#include <algorithm>

#include "platform/ui/popup_loop.h"

namespace skin = vexa::app::combo_list_skin;

namespace {

constexpr int kHeightBeyondRows = 5;
constexpr int kTextMargin = 8;

}  // namespace

const PluginEventEntry<CVexaComboPopupList> CVexaComboPopupList::kEvents[] = {
    {skin::kList, PLUGIN_EVENT_LISTCTRL_SELECT, &CVexaComboPopupList::OnSelect},
    {nullptr, 0, nullptr},
};

CVexaComboPopupList::~CVexaComboPopupList() {
    DestroyWindow();
}

int CVexaComboPopupList::AddItem(const std::wstring& text, int data) {
    m_items.push_back(Entry{text, data});
    return static_cast<int>(m_items.size()) - 1;
}

// Three entries with maxRows -1 give 3 * 21 + 5 = 68 pixels, so a list dropped up from y = 400
// spans 332 to 400. Twelve entries with maxRows 8 stop at 8 * 21 + 5 = 173.
RECT CVexaComboPopupList::PopupRect(int x, int width, int y, BOOL dropUp, int count, int maxRows) {
    const int limit = std::max(maxRows, kMinRowLimit);
    const int rows = std::min(std::max(count, 0), limit);
    const int height = rows * kRowHeight + kHeightBeyondRows;
    return dropUp ? RECT{x, y - height, x + width, y} : RECT{x, y, x + width, y + height};
}

int CVexaComboPopupList::TrackPopup(int x, int width, int y, BOOL dropUp) {
    m_rcWindow = PopupRect(x, width, y, dropUp, static_cast<int>(m_items.size()), m_nMaxRows);
    // Cleared for each opening; a flag left from the previous one would end the loop at once.
    m_bDone = FALSE;
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE,
                  m_rcWindow, GetDesktopWindow(), 101)) {
        return m_nSelected;
    }
    // Shows the window without activating it, so the owner's window stays active.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    vexa::ui::RunPopupLoop(*this, [this] { return m_bDone != FALSE; });
    DestroyWindow();
    return m_nSelected;
}

int CVexaComboPopupList::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_nItemsWidth = 0;
    m_pList = m_pRoot->FindChild(skin::kList);
    IPlugin* measure = m_pRoot->FindChild(skin::kMeasure);
    if (m_pList) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            m_pList->InsertItem(static_cast<int>(i), m_items[i].text.c_str(), 0);
            if (measure) {
                measure->SetStyle(skin::kItemStyle);
                measure->SetMeasureText(m_items[i].text.c_str());
                // Keeps the widest text plus its margin, which is used only when m_bFitWidth is
                // set.
                m_nItemsWidth = std::max(m_nItemsWidth, measure->GetWidth() + kTextMargin);
            }
        }
        SetFocusPlugin(GetSafeHwnd(), m_pList);
    }
    if (m_bFitWidth) {
        // The left edge stays and the right one moves: a widest text of 112 gives 120, but a
        // minimum width of 150 wins.
        m_rcWindow.right = m_rcWindow.left + std::max(m_nItemsWidth, m_nMinWidth);
    }
    MoveWindow(m_rcWindow);
    return 0;
}

const MessageMap* CVexaComboPopupList::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(WM_LBUTTONDOWN, &CVexaComboPopupList::OnLButtonDown)}};
    return &map;
}

LRESULT CVexaComboPopupList::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CVexaComboPopupList>(*this, kEvents, node, args);
}

LRESULT CVexaComboPopupList::OnSelect(IPlugin*, int, int index) {
    m_nSelected = index;
    // Only the flag is set here; TrackPopup destroys the window after the loop has returned, not
    // while the list is still reporting its event.
    m_bDone = TRUE;
    return 0;
}

LRESULT CVexaComboPopupList::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    // The pop-up loop hands every press elsewhere in the program to this window.
    IPlugin* area = m_pList ? m_pList->GetListArea() : nullptr;
    RECT rect{};
    // The GET_X_LPARAM and GET_Y_LPARAM macros keep the sign, so a press left of or above the
    // window gives negative coordinates and counts as outside.
    if (area && area->GetRect(&rect) &&
        !rect.Contains(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        m_bDone = TRUE;
    }
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

BOOL CVexaComboPopupList::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        // Returning TRUE consumes the key, so Esc closes the list and goes no further.
        m_bDone = TRUE;
        return TRUE;
    }
    return CSkinWnd::PreTranslateMessage(msg);
}
