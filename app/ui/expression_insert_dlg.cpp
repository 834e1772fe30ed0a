/*
 * Runs a modal panel of emoticon buttons and hands back the chosen text. Opening it binds the
 * layout, places the window by m_rcAnchor and captures the mouse. From then on a button click goes
 * through the Events table to OnEmoticon, while an outside click or a system key ends the panel
 * through Dismiss.
 */
#include "app/ui/expression_insert_dlg.h"

#include <array>
#include <cwchar>

namespace skin = vexa::app::expression_skin;

namespace {

constexpr UINT kTemplateId = 259;

}  // namespace

std::span<const PluginEventEntry<CExpressionInsertDlg>> CExpressionInsertDlg::Events() {
    // One click row per emoticon, all served by the same handler.
    static const auto table = [] {
        // The 20 emoticons give 21 rows, the last of them a null row that closes the table.
        std::array<PluginEventEntry<CExpressionInsertDlg>, std::size(skin::kEmoticons) + 1> rows{};
        for (std::size_t i = 0; i < std::size(skin::kEmoticons); ++i) {
            rows[i] = {skin::kEmoticons[i].node, PLUGIN_EVENT_CLICK,
                       &CExpressionInsertDlg::OnEmoticon};
        }
        rows.back() = {nullptr, 0, nullptr};
        return rows;
    }();
    return table;
}

CExpressionInsertDlg::CExpressionInsertDlg() : CSkinDialog(kTemplateId, nullptr) {}

CExpressionInsertDlg::~CExpressionInsertDlg() {
    // Capture is released only if this window holds it, so that another window's capture is left
    // alone.
    if (GetCapture() == this) {
        ReleaseCapture();
    }
}

const MessageMap* CExpressionInsertDlg::GetMessageMap() const {
    static const MessageMap map{CSkinDialog::GetMessageMap(),
                                {OnMessage(WM_LBUTTONDOWN, &CExpressionInsertDlg::OnLButtonDown)}};
    return &map;
}

BOOL CExpressionInsertDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return TRUE;
    }
    // On top of the opening button, left edges aligned.
    const int width = m_pRoot->GetWidth();
    const int height = m_pRoot->GetHeight();
    // With an anchor top of 500 and a layout height of 120 the panel starts at 380 and ends
    // exactly where the button begins.
    MoveWindow(m_rcAnchor.left, m_rcAnchor.top - height, width, height);
    SetCapture();
    return TRUE;
}

LRESULT CExpressionInsertDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CExpressionInsertDlg>(*this, Events(), node, args);
}

LRESULT CExpressionInsertDlg::OnEmoticon(IPlugin* node, int, int) {
    // The handler is shared by the buttons, so the node's name finds the text; an unknown or
    // missing name leaves the panel open.
    const wchar_t* name = node ? node->GetName() : nullptr;
    for (const skin::Emoticon& emoticon : skin::kEmoticons) {
        if (name && std::wcscmp(name, emoticon.node) == 0) {
            m_strResult = emoticon.text;
            EndDialog(IDOK);
            break;
        }
    }
    return 0;
}

void CExpressionInsertDlg::Dismiss() {
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    EndDialog(IDCANCEL);
}

LRESULT CExpressionInsertDlg::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Under capture the click can lie outside the client area, even at negative coordinates, so it
    // is converted to screen coordinates to match the window rectangle.
    ClientToScreen(&point);
    RECT window{};
    GetWindowRect(&window);
    if (!window.Contains(point)) {
        Dismiss();
    }
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

BOOL CExpressionInsertDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_SYSKEYDOWN) {
        Dismiss();
        return FALSE;
    }
    return CSkinDialog::PreTranslateMessage(msg);
}
