/*
 * Creates a hidden pop-up, binds its skin and reports clicks to the owner. Create stores the owner
 * and the click value, then CreateEx leads to OnCreate, which looks up the nodes. ShowTip can then
 * be called repeatedly with new texts and places.
 */
#include "app/ui/tool_tip_wnd.h"

#include "app/ui/skin_objects.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/window_class.h"

namespace skin = vexa::app::tool_tip_skin;

CToolTipWnd::~CToolTipWnd() {
    // Destroyed here, while the object is still a CToolTipWnd and its members exist for any last
    // messages.
    DestroyWindow();
}

BOOL CToolTipWnd::Create(CWnd* owner, WPARAM clickValue) {
    m_hOwner = owner ? owner->GetSafeHwnd() : nullptr;
    m_nClickValue = clickValue;
    WNDCLASS tipClass;
    tipClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    tipClass.className = skin::kWindowClass;
    if (!AfxRegisterClass(tipClass)) {
        LOG_Error("[CToolTipWnd] the window class cannot be registered.%s:%d", __FILE__, __LINE__);
        return FALSE;
    }
    // The empty rectangle is enough because ShowTip sets the real one before showing.
    return CreateEx(0, skin::kWindowClass, L"", WS_POPUP, RECT{}, m_hOwner, 0);
}

int CToolTipWnd::OnCreate() {
    IStyle* style = vexa::app::AppStyle();
    // Without its layout the tip is still made: it then shows as an empty window.
    if (!style || !style->AttachLayout(GetSafeHwnd(), skin::kLayout)) {
        LOG_Error("[CToolTipWnd] the layout cannot be bound.%s:%d", __FILE__, __LINE__);
        return 0;
    }
    m_pRoot = GetPluginByName(GetSafeHwnd(), skin::kLayout);
    // Unlike a layout that cannot be bound, a bound one without its root node makes the creation
    // fail.
    if (!m_pRoot) {
        return -1;
    }
    m_pTextNode = m_pRoot->FindChild(skin::kText);
    return 0;
}

void CToolTipWnd::ShowTip(const std::wstring& text, const RECT& rect) {
    if (m_pTextNode) {
        m_pTextNode->SetText(text.c_str());
    }
    MoveWindow(rect);
    ShowWindow(SW_SHOWNOACTIVATE);
}

const MessageMap* CToolTipWnd::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(WM_LBUTTONDOWN, &CToolTipWnd::OnLButtonDown)}};
    return &map;
}

// The click is posted, not sent, so the owner handles it after this handler has returned and may
// then destroy the tip.
LRESULT CToolTipWnd::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    ::PostMessage(m_hOwner, kClickMessage, m_nClickValue, 0);
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}
