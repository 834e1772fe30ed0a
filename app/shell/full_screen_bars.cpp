/*
 * Turns clicks on the two full-screen tool bars into window messages for a target dialog, and
 * shows a tip for the button under the pointer. OnCreate binds a bar's layout and OnDestroy lets
 * it go; in between, Node finds buttons by name. A click goes from OnPluginEvent through kEvents
 * to a handler, which sends a number stored by SetTarget, so the buttons reach nobody until
 * SetTarget has run. The bottom bar also swaps pairs of buttons to show whether the view is live
 * and how it is scaled.
 */
#include "app/shell/full_screen_bars.h"

#include "app/ui/common_util.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"

namespace skin = vexa::shell::full_screen_skin;

namespace {

// The right and bottom edges are outside, so a point where two buttons touch belongs to one of
// them: with left 10 and right 20, x = 19 is in and x = 20 is not.
bool IsInside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// onlyVisible is set for buttons that take turns, so that the hidden one of a pair gives no tip;
// text is a string table number.
struct TipRow {
    const wchar_t* node;
    bool onlyVisible;
    UINT text;
};

// Shows the text of the first row whose node lies under the point.
void ShowFirstTip(IPlugin* root, CWnd* owner, CVexaRemindTextPopupWnd& tip, POINT at,
                  std::initializer_list<TipRow> rows) {
    // A tip already on screen is left alone, so moving to another button does not change it until
    // it has gone.
    if (!root || !tip.GetSafeHwnd() || tip.IsWindowVisible()) {
        return;
    }
    for (const TipRow& row : rows) {
        IPlugin* node = root->FindChild(row.node);
        RECT r{};
        if (!node || (row.onlyVisible && !Plugin_IsVisible(node)) || !node->GetRect(&r) ||
            !IsInside(r, at)) {
            continue;
        }
        ShowRemindPopupByValue(node, owner, &tip, LoadResString(row.text));
        return;
    }
}

// MSG::pt is in screen coordinates. The message's lParam would be relative to the window it was
// meant for, which may be a child button and not the bar.
POINT ClientPointOf(const CWnd& window, const MSG& msg) {
    POINT at = msg.pt;
    window.ScreenToClient(&at);
    return at;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The top bar

const PluginEventEntry<CTopBarOfFullscreenDemo> CTopBarOfFullscreenDemo::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CTopBarOfFullscreenDemo::OnCloseNode},
    {nullptr, 0, nullptr},
};

// The window goes while this object is still whole: from the base destructor, virtual calls would
// no longer reach OnDestroy here, and m_toolTip would already be destroyed.
CTopBarOfFullscreenDemo::~CTopBarOfFullscreenDemo() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

void CTopBarOfFullscreenDemo::SetTarget(HWND dialog, UINT closeMessage) {
    m_hTarget = dialog;
    m_nCloseMessage = closeMessage;
}

// Null before OnCreate has bound the layout and after OnDestroy, as well as for a name that is not
// found.
IPlugin* CTopBarOfFullscreenDemo::Node(const wchar_t* name) const {
    return m_pRoot ? m_pRoot->FindChild(name) : nullptr;
}

int CTopBarOfFullscreenDemo::OnCreate() {
    m_pRoot = BindLayout(skin::kTopBarLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_toolTip.Create(kToolTipId);
    m_pClose = Node(skin::kClose);
    return 0;
}

void CTopBarOfFullscreenDemo::OnDestroy() {
    if (m_toolTip.GetSafeHwnd()) {
        m_toolTip.DestroyWindow();
    }
    // With no root, Node returns null and ShowFirstTip gives up at once, so a late mouse move uses
    // no stale node.
    m_pRoot = m_pClose = nullptr;
}

LRESULT CTopBarOfFullscreenDemo::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CTopBarOfFullscreenDemo>(*this, kEvents, node, args);
}

LRESULT CTopBarOfFullscreenDemo::OnCloseNode(IPlugin*, int, int) {
    // IsWindow is false for a null handle too, so this also covers a bar without a target.
    if (m_nCloseMessage != 0 && IsWindow(m_hTarget)) {
        ::SendMessage(m_hTarget, m_nCloseMessage, 0, 0);
    }
    return 0;
}

const MessageMap* CTopBarOfFullscreenDemo::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(WM_MOUSEMOVE, &CTopBarOfFullscreenDemo::OnMouseMove)}};
    return &map;
}

// The button is a widget of its own: the pointer over it reaches the bar here; a mouse move
// sent to the bar comes through its message map.
BOOL CTopBarOfFullscreenDemo::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_MOUSEMOVE) {
        ShowToolTip(ClientPointOf(*this, *msg));
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

LRESULT CTopBarOfFullscreenDemo::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    ShowToolTip(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

void CTopBarOfFullscreenDemo::ShowToolTip(POINT at) {
    ShowFirstTip(m_pRoot, this, m_toolTip, at, {{skin::kClose, false, 769}});
}

// ---------------------------------------------------------------------------------------
// The bottom bar

const PluginEventEntry<CBottomBarOfFullscreenDemo> CBottomBarOfFullscreenDemo::kEvents[] = {
    {skin::kRotateLeft, PLUGIN_EVENT_CLICK, &CBottomBarOfFullscreenDemo::OnRotateLeft},
    {skin::kRotateRight, PLUGIN_EVENT_CLICK, &CBottomBarOfFullscreenDemo::OnRotateRight},
    {skin::kAutoplay, PLUGIN_EVENT_CLICK, &CBottomBarOfFullscreenDemo::OnAutoplay},
    {skin::kStopAutoplay, PLUGIN_EVENT_CLICK, &CBottomBarOfFullscreenDemo::OnStopAutoplay},
    {skin::kRefresh, PLUGIN_EVENT_CLICK, &CBottomBarOfFullscreenDemo::OnRefresh},
    {skin::kSave, PLUGIN_EVENT_CLICK, &CBottomBarOfFullscreenDemo::OnSave},
    {skin::kCopy, PLUGIN_EVENT_CLICK, &CBottomBarOfFullscreenDemo::OnCopy},
    // A check box: the skin engine reports its click with the new check state.
    {skin::kPhoneOutline, PLUGIN_EVENT_CHECK, &CBottomBarOfFullscreenDemo::OnPhoneOutline},
    {skin::kFullWindow, PLUGIN_EVENT_CLICK, &CBottomBarOfFullscreenDemo::OnFullWindow},
    {skin::kOriginalScale, PLUGIN_EVENT_CLICK, &CBottomBarOfFullscreenDemo::OnOriginalScale},
    {nullptr, 0, nullptr},
};

CBottomBarOfFullscreenDemo::CBottomBarOfFullscreenDemo(int modelShell)
    : m_nModelShell(modelShell) {}

CBottomBarOfFullscreenDemo::~CBottomBarOfFullscreenDemo() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

// The order of Message is the contract: with firstMessage 1030, kRotateRight becomes 1030,
// kRotateLeft 1031 and kOriginalScale, the tenth, 1039. A value added or moved there needs the
// same change in the dialog's enum.
void CBottomBarOfFullscreenDemo::SetTarget(HWND dialog, UINT firstMessage) {
    m_hTarget = dialog;
    for (int i = 0; i < kMessageCount; ++i) {
        m_messages[i] = firstMessage + i;
    }
}

IPlugin* CBottomBarOfFullscreenDemo::Node(const wchar_t* name) const {
    return m_pRoot ? m_pRoot->FindChild(name) : nullptr;
}

int CBottomBarOfFullscreenDemo::OnCreate() {
    m_pRoot = BindLayout(skin::kBottomBarLayout);
    if (!m_pRoot) {
        return -1;
    }
    // The view starts live and at natural size.
    Plugin_SetVisible(Node(skin::kAutoplay), 0);
    Plugin_SetVisible(Node(skin::kStopAutoplay), 1);
    // These four calls set the same state as ShowFillMode(false).
    Plugin_SetVisible(Node(skin::kFullWindow), 1);
    Plugin_SetVisible(Node(skin::kOriginalScaleSelected), 1);
    Plugin_SetVisible(Node(skin::kOriginalScale), 0);
    Plugin_SetVisible(Node(skin::kFullWindowSelected), 0);
    // A model shell of 0 takes the phone outline box away for the life of the window; no other
    // code here shows it again.
    if (m_nModelShell == 0) {
        Plugin_SetVisible(Node(skin::kPhoneOutline), 0);
    }
    m_toolTip.Create(kToolTipId);
    return 0;
}

void CBottomBarOfFullscreenDemo::OnDestroy() {
    if (m_toolTip.GetSafeHwnd()) {
        m_toolTip.DestroyWindow();
    }
    m_pRoot = nullptr;
}

LRESULT CBottomBarOfFullscreenDemo::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CBottomBarOfFullscreenDemo>(*this, kEvents, node, args);
}

// Returns the dialog's own answer, which OnAutoplay relies on. A 0 can mean that nothing was sent
// or that the handler returned 0. The stored numbers start at 0, so calls before SetTarget send
// nothing.
LRESULT CBottomBarOfFullscreenDemo::Tell(Message message, WPARAM wParam) {
    const UINT number = m_messages[message];
    if (number == 0 || !IsWindow(m_hTarget)) {
        return 0;
    }
    return ::SendMessage(m_hTarget, number, wParam, 0);
}

LRESULT CBottomBarOfFullscreenDemo::OnRotateLeft(IPlugin*, int, int) {
    Tell(kRotateLeft);
    return 0;
}

LRESULT CBottomBarOfFullscreenDemo::OnRotateRight(IPlugin*, int, int) {
    Tell(kRotateRight);
    return 0;
}

LRESULT CBottomBarOfFullscreenDemo::OnAutoplay(IPlugin*, int, int) {
    // The dialog answers 1 only when capture has started; after a failure the autoplay button
    // stays, ready for another try.
    if (Tell(kAutoplay) == 1) {
        Plugin_SetVisible(Node(skin::kAutoplay), 0);
        Plugin_SetVisible(Node(skin::kStopAutoplay), 1);
        Plugin_Redraw(m_pRoot, 0);
    }
    return 0;
}

LRESULT CBottomBarOfFullscreenDemo::OnStopAutoplay(IPlugin*, int, int) {
    // The answer is not looked at: the buttons swap back in any case.
    Tell(kStopAutoplay);
    Plugin_SetVisible(Node(skin::kAutoplay), 1);
    Plugin_SetVisible(Node(skin::kStopAutoplay), 0);
    Plugin_Redraw(m_pRoot, 0);
    return 0;
}

LRESULT CBottomBarOfFullscreenDemo::OnRefresh(IPlugin*, int, int) {
    Tell(kRefresh);
    return 0;
}

LRESULT CBottomBarOfFullscreenDemo::OnSave(IPlugin*, int, int) {
    Tell(kSave);
    return 0;
}

LRESULT CBottomBarOfFullscreenDemo::OnCopy(IPlugin*, int, int) {
    Tell(kCopy);
    return 0;
}

LRESULT CBottomBarOfFullscreenDemo::OnPhoneOutline(IPlugin*, int value, int) {
    // The value is the box's new check state; the dialog keeps it for later screenshots and takes
    // none now.
    Tell(kPhoneOutline, static_cast<WPARAM>(value));
    return 0;
}

LRESULT CBottomBarOfFullscreenDemo::OnFullWindow(IPlugin*, int, int) {
    Tell(kFullWindow);
    ShowFillMode(true);
    return 0;
}

LRESULT CBottomBarOfFullscreenDemo::OnOriginalScale(IPlugin*, int, int) {
    Tell(kOriginalScale);
    ShowFillMode(false);
    return 0;
}

// Shows one button of each pair: the current size as its selected twin, the other size as the
// clickable button. The selected twins have no row in kEvents, so a click on them sends nothing.
void CBottomBarOfFullscreenDemo::ShowFillMode(bool fill) {
    Plugin_SetVisible(Node(skin::kFullWindow), fill ? 0 : 1);
    Plugin_SetVisible(Node(skin::kFullWindowSelected), fill ? 1 : 0);
    Plugin_SetVisible(Node(skin::kOriginalScale), fill ? 1 : 0);
    Plugin_SetVisible(Node(skin::kOriginalScaleSelected), fill ? 0 : 1);
    Plugin_Redraw(m_pRoot, 0);
}

// Hidden buttons are switched too, so that when a pair swaps later the newly shown one already has
// the right state.
void CBottomBarOfFullscreenDemo::EnableButtons(bool enable) {
    for (const wchar_t* name :
         {skin::kAutoplay, skin::kStopAutoplay, skin::kRefresh, skin::kRotateLeft,
          skin::kRotateRight, skin::kFullWindow, skin::kFullWindowSelected, skin::kOriginalScale,
          skin::kOriginalScaleSelected, skin::kSave, skin::kCopy}) {
        if (IPlugin* node = Node(name)) {
            node->SetDisabled(enable ? 0 : 1);
        }
    }
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
    CCommonUtil::RepostMouseMove(this);
}

const MessageMap* CBottomBarOfFullscreenDemo::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {OnMessage(WM_MOUSEMOVE, &CBottomBarOfFullscreenDemo::OnMouseMove)}};
    return &map;
}

LRESULT CBottomBarOfFullscreenDemo::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    ShowToolTip(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

BOOL CBottomBarOfFullscreenDemo::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_MOUSEMOVE) {
        ShowToolTip(ClientPointOf(*this, *msg));
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

// Save, copy and phone outline have no row and get no tip. While the view is live, the autoplay
// row is skipped as hidden and the stop button gives text 760.
void CBottomBarOfFullscreenDemo::ShowToolTip(POINT at) {
    ShowFirstTip(m_pRoot, this, m_toolTip, at,
                 {{skin::kAutoplay, true, 759},
                  {skin::kStopAutoplay, true, 760},
                  {skin::kRefresh, false, 757},
                  {skin::kRotateLeft, false, 761},
                  {skin::kRotateRight, false, 762},
                  {skin::kOriginalScale, true, 763},
                  {skin::kOriginalScaleSelected, true, 764},
                  {skin::kFullWindow, true, 765},
                  {skin::kFullWindowSelected, true, 767}});
}
