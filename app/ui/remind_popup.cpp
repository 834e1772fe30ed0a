/*
 * Shows short texts in one window that is made hidden and then filled, placed and hidden again as
 * needed. A show call stores the anchor, the owner and the text; ShowTip lays the lines out,
 * starts the check timer and posts kRunLoopMessage, which sets up the input watch. The timer then
 * decides when the tip goes, from the pointer's place and from m_bClosing, which the watch sets.
 * Create has to come before a show call, which otherwise does nothing.
 */
#include "app/ui/remind_popup.h"

#include <algorithm>

#include "platform/ui/geometry.h"
#include "platform/ui/input_watch.h"
#include "platform/ui/monitor.h"
#include "platform/ui/text_boundary.h"

namespace skin = vexa::app::remind_popup_skin;

namespace {

constexpr UINT_PTR kCheckTimer = 1;
constexpr UINT kCheckPeriodMs = 200;
constexpr size_t kMaxTextLength = 100;
constexpr int kCursorOffset = 10;
constexpr int kWidthBeyondText = 6;
constexpr int kHeightBeyondLines = 3;

bool EndsTheTip(UINT message) {
    switch (message) {
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_MOUSEWHEEL:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<std::wstring> RemindTipLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    // Only non-empty lines count towards the limit. For "a", two line feeds and "b", start goes 0,
    // 2, 3, 5: the empty part at 2 is skipped, and 5 is past the size of 4.
    while (start <= text.size() &&
           lines.size() < static_cast<size_t>(CVexaRemindTextPopupWnd::kLineCount)) {
        const size_t end = std::min(text.find(L'\n', start), text.size());
        if (end > start) {
            lines.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

std::wstring CutRemindText(const std::wstring& text) {
    if (text.size() <= kMaxTextLength) {
        return text;
    }
    return std::wstring(vexa::ui::CutAtCharacterBoundary(text, kMaxTextLength)) + L"...";
}

RECT PlaceRemindTip(POINT cursor, SIZE size, const RECT& area) {
    RECT rect{cursor.x + kCursorOffset, cursor.y + kCursorOffset,
              cursor.x + kCursorOffset + size.cx, cursor.y + kCursorOffset + size.cy};
    // The tip slides and keeps its size. With the cursor at x 1900, a width of 100 and a right
    // edge of 1920, it would span 1910 to 2010, so it moves by -90 to 1820.
    if (rect.right > area.right) {
        OffsetRect(&rect, area.right - rect.right, 0);
    }
    if (rect.bottom > area.bottom) {
        OffsetRect(&rect, 0, area.bottom - rect.bottom);
    }
    return rect;
}

// Defined here, where InputWatch is a complete type: the header only declares it, and the
// unique_ptr member needs the full type to delete it.
CVexaRemindTextPopupWnd::CVexaRemindTextPopupWnd() = default;

CVexaRemindTextPopupWnd::~CVexaRemindTextPopupWnd() {
    DestroyWindow();
}

BOOL CVexaRemindTextPopupWnd::Create(UINT id) {
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"AfxWnd", L"", WS_CHILD, RECT{},
                  GetDesktopWindow(), id)) {
        return FALSE;
    }
    ShowWindow(SW_HIDE);
    return TRUE;
}

int CVexaRemindTextPopupWnd::OnCreate() {
    // The tip shows no text without its layout, but the window is still made.
    if (!BindLayout(skin::kLayout)) {
        return 0;
    }
    for (int i = 0; i < kLineCount; ++i) {
        const std::wstring name = skin::kLinePrefix + std::to_wstring(i + 1);
        m_pLines[static_cast<size_t>(i)] = GetPluginByName(GetSafeHwnd(), name.c_str());
    }
    m_pMeasureNode = GetPluginByName(GetSafeHwnd(), skin::kMeasure);
    return 0;
}

const MessageMap* CVexaRemindTextPopupWnd::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(kRunLoopMessage, &CVexaRemindTextPopupWnd::OnRunLoop)}};
    return &map;
}

void CVexaRemindTextPopupWnd::ShowAt(IPlugin* anchor, CWnd* owner, const std::wstring& text) {
    if (!anchor || !owner || !owner->GetSafeHwnd() || !GetSafeHwnd() || IsWindowVisible()) {
        return;
    }
    m_pAnchor = anchor;
    m_hOwner = owner->GetSafeHwnd();
    m_strText = text;
    m_bHasArea = false;
    ShowTip();
}

void CVexaRemindTextPopupWnd::ShowAtArea(IPlugin* anchor, CWnd* owner, const std::wstring& text,
                                         const RECT& area) {
    // ShowAt makes the same tests but does not report the outcome; without them here, a call while
    // a tip is up would give that tip a new area. ShowAt also clears m_bHasArea, so the area is
    // set after it.
    if (!anchor || !owner || !owner->GetSafeHwnd() || !GetSafeHwnd() || IsWindowVisible()) {
        return;
    }
    ShowAt(anchor, owner, text);
    m_bHasArea = true;
    m_rcArea = area;
}

void CVexaRemindTextPopupWnd::ShowTip() {
    m_bClosing = FALSE;
    const std::vector<std::wstring> lines = RemindTipLines(m_strText);
    int width = 0;
    for (size_t i = 0; i < m_pLines.size(); ++i) {
        IPlugin* line = m_pLines[i];
        // Nodes past the last line get an empty text, which clears what an earlier, longer tip
        // left there.
        const std::wstring& text = i < lines.size() ? lines[i] : std::wstring();
        if (line) {
            line->SetText(text.c_str());
        }
        if (i < lines.size() && m_pMeasureNode) {
            m_pMeasureNode->SetMeasureText(text.c_str());
            width = std::max(width, m_pMeasureNode->GetWidth());
        }
    }
    // Three lines give a height of 20 * 3 + 3 = 63; the width follows the widest line measured.
    const SIZE size{width + kWidthBeyondText,
                    kLineHeight * static_cast<int>(lines.size()) + kHeightBeyondLines};
    POINT cursor{};
    GetCursorPos(&cursor);
    const RECT rect = PlaceRemindTip(cursor, size, GetMonitorWorkArea(cursor));
    SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetTimer(kCheckTimer, kCheckPeriodMs);
    PostMessage(kRunLoopMessage, 0, 0);
}

LRESULT CVexaRemindTextPopupWnd::OnRunLoop(WPARAM, LPARAM) {
    // The message can arrive after the tip has closed, or twice when it was closed and shown again
    // quickly; neither case may make another watch.
    if (m_bClosing || m_inputWatch) {
        return 0;
    }
    // A press or a wheel turn anywhere in the program sends the tip away at the next check.
    m_inputWatch = std::make_unique<vexa::ui::InputWatch>([this](const MSG& msg) {
        // Only the flag is set here. Close, run from the timer, destroys the watch, so that does
        // not happen inside the watch's own callback.
        if (EndsTheTip(msg.message)) {
            m_bClosing = TRUE;
        }
    });
    return 0;
}

void CVexaRemindTextPopupWnd::OnTimer(UINT_PTR id) {
    if (id != kCheckTimer) {
        return;
    }
    CWnd* owner = CWnd::FromHandle(m_hOwner);
    RECT anchorRect{};
    // The owner is looked up first, so the anchor pointer is not used once the owner's window is
    // gone.
    const bool anchorShown = owner && Plugin_IsVisible(m_pAnchor);
    if (anchorShown) {
        if (m_bHasArea) {
            anchorRect = m_rcArea;
        } else {
            m_pAnchor->GetRect(&anchorRect);
        }
        owner->ClientToScreen(&anchorRect);
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    const bool stays =
        !m_bClosing && anchorShown && anchorRect.Contains(cursor) && owner->IsWindowVisible();
    if (!stays) {
        Close();
    }
}

void CVexaRemindTextPopupWnd::Close() {
    // An OnRunLoop message still in the queue sees this flag and makes no watch for a hidden tip.
    m_bClosing = TRUE;
    ShowWindow(SW_HIDE);
    KillTimer(kCheckTimer);
    m_inputWatch.reset();
}

void CVexaRemindTextPopupWnd::OnDestroy() {
    m_inputWatch.reset();
    CSkinWnd::OnDestroy();
}

void ShowRemindPopup(IPlugin* anchor, CWnd* owner, CVexaRemindTextPopupWnd* tip,
                     const std::wstring& text) {
    if (tip) {
        tip->ShowAt(anchor, owner, CutRemindText(text));
    }
}

void ShowRemindPopupByValue(IPlugin* anchor, CWnd* owner, CVexaRemindTextPopupWnd* tip,
                            std::wstring text) {
    ShowRemindPopup(anchor, owner, tip, text);
}
