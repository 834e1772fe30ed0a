/*
 * Shows the phone's screen in a panel, as single pictures or as a running series. An operation
 * disables the buttons and asks m_provider for a capture; the provider answers with kFrameMessage
 * or kFailureMessage to this window, and the handler of that message enables the buttons again.
 * While a series runs, OnFrame signals the provider after each frame to get the next. Refresh,
 * autoplay, screenshot and full screen first take a DeviceOperationScope and give up when it is
 * refused. ApplyShell must place the picture before the first capture, as Start does.
 */
#include "app/shell/phone_player.h"

#include <QWidget>

#include "app/shell/current_phone_session.h"
#include "app/shell/full_screen_demonstrate_dlg.h"
#include "app/shell/phone_shell.h"
#include "app/shell/screenshot_save_helper.h"
#include "app/ui/colour_ref.h"
#include "app/ui/common_util.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/text_compare.h"

namespace skin = vexa::shell::phone_player_skin;

namespace {

constexpr COLORREF kPanelBackground = RGB(251, 251, 251);

constexpr UINT kCaptureFailedString = 142;
constexpr UINT kScreenshotFailedString = 136;
constexpr UINT kSaveFailedString = 141;
constexpr UINT kCopyFailedString = 139;

// Codes for tlyo_record. An operation is recorded before its DeviceOperationScope is tested, so
// refused attempts count too.
enum UsageEvent {
    kUsageSaveMode = 64,
    kUsageCopyMode = 65,
    kUsageScreenshot = 66,
    kUsageRefresh = 67,
    kUsageFullScreen = 68,
    kUsageAutoplay = 69,
};

bool IsInside(const RECT& r, POINT p) {
    // Right and bottom are outside: with left 0 and right 10, x = 9 is in and x = 10 is not, so
    // nodes that merely touch never both match.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace

// Pairs a node name and event with its handler; the row of nulls closes the table and has to stay
// last.
const PluginEventEntry<CPhonePlayer> CPhonePlayer::kEvents[] = {
    {skin::kScreenshot, PLUGIN_EVENT_CLICK, &CPhonePlayer::OnScreenshotNode},
    {skin::kSetting, PLUGIN_EVENT_CLICK, &CPhonePlayer::OnSettingNode},
    {skin::kRefresh, PLUGIN_EVENT_CLICK, &CPhonePlayer::OnRefreshNode},
    {skin::kFullScreen, PLUGIN_EVENT_CLICK, &CPhonePlayer::OnFullScreenNode},
    {skin::kAutoplay, PLUGIN_EVENT_CLICK, &CPhonePlayer::OnAutoplayNode},
    {skin::kStopAutoplay, PLUGIN_EVENT_CLICK, &CPhonePlayer::OnStopAutoplayNode},
    {nullptr, 0, nullptr},
};

CPhonePlayer::CPhonePlayer() : m_strShellName(vexa::shell::kDefaultShellName) {}

CPhonePlayer::~CPhonePlayer() {
    // The window goes while this object is whole; after this body the members that its handlers
    // use are destroyed.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CPhonePlayer::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(kFrameMessage, &CPhonePlayer::OnFrame),
                                 OnMessage(kFailureMessage, &CPhonePlayer::OnFailure),
                                 OnMessage(WM_RBUTTONUP, &CPhonePlayer::OnRButtonUp),
                                 OnMessage(WM_MOUSEMOVE, &CPhonePlayer::OnMouseMove)}};
    return &map;
}

LRESULT CPhonePlayer::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CPhonePlayer>(*this, kEvents, node, args);
}

IPlugin* CPhonePlayer::Node(const wchar_t* name) const {
    return m_pRoot ? m_pRoot->FindChild(name) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Creation and destruction

int CPhonePlayer::OnCreate() {
    // The layout has to be bound before its root can be found by name, and Node searches below
    // that root. The -1 refuses the window's creation.
    if (!BindLayout(skin::kLayout)) {
        return -1;
    }
    m_pRoot = GetPluginByName(GetSafeHwnd(), skin::kLayout);
    if (!m_pRoot) {
        LOG_Error("[CPhonePlayer] The node phone_player is missing.%s:%d", __FILE__, __LINE__);
        return -1;
    }
    // When the picture window cannot be made, the panel still comes up, without a picture.
    if (m_imagePlayer.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{}, this,
                             kImageWindowId)) {
        m_imagePlayer.SetBackgroundColor(kPanelBackground);
        m_pImageNode = Node(skin::kImagePlayer);
        if (m_pImageNode) {
            m_pImageNode->AttachWindow(m_imagePlayer.GetSafeHwnd());
        }
        m_imagePlayer.ShowWindow(SW_HIDE);
        m_imagePlayer.EnableWindow(FALSE);
        // A disabled child window leaves the mouse to its parent: a right click or the pointer
        // on the picture reaches the panel.
        m_imagePlayer.GetWidget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_pScreenshot = Node(skin::kScreenshot);
    m_pSetting = Node(skin::kSetting);
    m_pRefresh = Node(skin::kRefresh);
    m_pFullScreen = Node(skin::kFullScreen);
    m_pAutoplay = Node(skin::kAutoplay);
    m_pStopAutoplay = Node(skin::kStopAutoplay);
    m_pPhoneModel = Node(skin::kPhoneModel);
    m_toolTip.Create(kToolTipId);
    // Frames and failures come back as messages to this window, so the target must be set before
    // any capture starts.
    m_provider.SetTarget(GetSafeHwnd(), kFrameMessage, kFailureMessage, 0);
    return 0;
}

void CPhonePlayer::OnDestroy() {
    // Capture stops before the windows it feeds are destroyed, and the nodes are cleared last
    // because Reset still redraws the autoplay pair.
    Reset();
    if (m_toolTip.GetSafeHwnd()) {
        m_toolTip.DestroyWindow();
    }
    if (m_imagePlayer.GetSafeHwnd()) {
        m_imagePlayer.DestroyWindow();
    }
    m_pRoot = m_pImageNode = m_pPhoneModel = nullptr;
    m_pScreenshot = m_pSetting = m_pRefresh = m_pFullScreen = nullptr;
    m_pAutoplay = m_pStopAutoplay = nullptr;
}

// ---------------------------------------------------------------------------------------
// Operations of the home page

void CPhonePlayer::ApplyShell() {
    const std::wstring& name = m_strShellName;
    std::optional<RECT> area =
        vexa::shell::ReadEmbeddedShellRect(name, vexa::shell::PhoneShellIniPath());
    // A shell without an entry of its own borrows the default shell's area; failing that too, the
    // picture gets an empty rectangle.
    if (!area) {
        area = vexa::shell::ReadEmbeddedShellRect(vexa::shell::kDefaultShellName,
                                                  vexa::shell::PhoneShellIniPath());
    }
    // 0 for the default shell, 1 for any other. The default resets m_nIncludeShell, which makes
    // SettingMenu drop its shell entry.
    m_nModelShell = vexa::text::EqualsIgnoringCase(name, vexa::shell::kDefaultShellName) ? 0 : 1;
    if (m_nModelShell == 0) {
        m_nIncludeShell = 0;
        m_imagePlayer.SetBackgroundColor(kPanelBackground);
    } else {
        m_imagePlayer.SetBackgroundColor(RGB(0, 0, 0));
    }
    if (m_pPhoneModel) {
        m_pPhoneModel->SetStyle((L"style_phone_shell_" + name).c_str());
    }
    const RECT r = area.value_or(RECT{});
    // Edges become position and size: left 20 and right 260 give left 20 and width 240.
    if (m_pImageNode) {
        m_pImageNode->SetLeft(r.left);
        m_pImageNode->SetWidth(r.right - r.left);
        m_pImageNode->SetTop(r.top);
        m_pImageNode->SetHeight(r.bottom - r.top);
    }
    ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOW);
    // Each call owes one relayout, which OnFrame pays with the next frame; two calls before a
    // frame arrives make the next two frames relay out.
    ++m_nRelayoutCountdown;
}

void CPhonePlayer::Start() {
    // The shell comes first, so that the first frame is laid out in its area. Refresh gets false
    // because no button was pressed, and nothing is recorded.
    ApplyShell();
    ShowAutoplayButton(true);
    m_imagePlayer.ShowWindow(SW_SHOW);
    m_imagePlayer.UpdateWindow();
    Refresh(false);
}

void CPhonePlayer::Refresh(bool fromButton) {
    if (fromButton) {
        tlyo_record(kUsageRefresh);
    }
    DeviceOperationScope operation(__FILE__, __LINE__);
    // A running series already brings new frames, so a single capture would add nothing.
    if (!operation || m_provider.IsContinuous()) {
        return;
    }
    // On success the buttons stay disabled until OnFrame or OnFailure; only a capture that never
    // started enables them here.
    EnableButtons(false);
    if (m_provider.CaptureOnce()) {
        m_provider.SignalReady();
        CCommonUtil::RepostMouseMove(this);
    } else {
        ShowMessageBoxById(0, kCaptureFailedString, 0);
        EnableButtons(true);
    }
}

void CPhonePlayer::StartAutoplay() {
    tlyo_record(kUsageAutoplay);
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return;
    }
    EnableButtons(false);
    if (m_provider.StartCapture()) {
        m_provider.SignalReady();
        // The pair is swapped only once capture has started, so a failed start still offers
        // autoplay.
        ShowAutoplayButton(false);
        CCommonUtil::RepostMouseMove(this);
    } else {
        ShowMessageBoxById(0, kCaptureFailedString, 0);
        EnableButtons(true);
    }
}

// Takes no DeviceOperationScope, and enables the buttons itself instead of waiting for a frame
// that may not come.
void CPhonePlayer::StopAutoplay() {
    EnableButtons(false);
    m_provider.StopCapture();
    EnableButtons(true);
    ShowAutoplayButton(true);
    CCommonUtil::RepostMouseMove(this);
}

void CPhonePlayer::TakeScreenshot(int mode) {
    tlyo_record(kUsageScreenshot);
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return;
    }
    const bool wasLive = m_provider.IsContinuous();
    // A running series is halted so that the picture stands still while it is saved or copied; the
    // restart at the end is tried whatever the save or copy gave.
    if (wasLive) {
        m_provider.StopCapture();
    }
    const QImage bitmap = m_imagePlayer.CopyBitmap(CImagePlayerForScreenshot::Bitmap::kScaled);
    if (bitmap.isNull()) {
        ShowMessageBox(L"", LoadResString(kScreenshotFailedString).c_str(), 0, nullptr, -1);
    } else if (mode == kSaveToFile) {
        if (CScreenshotSaveHelper::SaveToFile(bitmap, m_nIncludeShell) ==
            CScreenshotSaveHelper::kSaveFailed) {
            ShowMessageBoxById(0, kSaveFailedString, 0);
        }
    } else if (CScreenshotSaveHelper::CopyToClipboard(bitmap, m_nIncludeShell) ==
               CScreenshotSaveHelper::kCopyFailed) {
        ShowMessageBoxById(0, kCopyFailedString, 0);
    }
    if (wasLive && m_provider.StartCapture()) {
        m_provider.SignalReady();
    }
}

void CPhonePlayer::ShowFullScreen() {
    tlyo_record(kUsageFullScreen);
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return;
    }
    EnableButtons(false);
    const bool wasLive = m_provider.IsContinuous();
    if (wasLive) {
        m_provider.StopCapture();
    }
    SendMessage(WM_MOUSEMOVE, 0, 0);
    CFullScreenDemonstrateDlg view(m_nModelShell);
    view.DoModal();
    // A restarted series enables the buttons with its first frame; without one, or when the
    // restart fails, they are enabled here.
    if (wasLive && m_provider.StartCapture()) {
        m_provider.SignalReady();
    } else {
        EnableButtons(true);
    }
}

// Also runs from OnDestroy, where the picture window may never have been created, hence the handle
// test.
void CPhonePlayer::Reset() {
    m_provider.StopCapture();
    m_provider.UnwatchOrientation();
    ShowAutoplayButton(true);
    if (m_imagePlayer.GetSafeHwnd()) {
        m_imagePlayer.ShowWindow(SW_HIDE);
    }
}

// ---------------------------------------------------------------------------------------
// Buttons

LRESULT CPhonePlayer::OnScreenshotNode(IPlugin*, int, int) {
    TakeScreenshot(m_nScreenshotMode);
    return 0;
}

LRESULT CPhonePlayer::OnSettingNode(IPlugin*, int, int) {
    RECT r{};
    if (!m_pSetting || !m_pSetting->GetRect(&r)) {
        return 0;
    }
    // The menu opens at the button's lower left corner; the node's rectangle is in client
    // coordinates and the popup wants screen ones.
    POINT corner{r.left, r.bottom};
    ClientToScreen(&corner);
    TrackPopupMenu(SettingMenu(), corner, GetSafeHwnd());
    return 0;
}

LRESULT CPhonePlayer::OnRefreshNode(IPlugin*, int, int) {
    Refresh(true);
    return 0;
}

LRESULT CPhonePlayer::OnFullScreenNode(IPlugin*, int, int) {
    ShowFullScreen();
    return 0;
}

LRESULT CPhonePlayer::OnAutoplayNode(IPlugin*, int, int) {
    StartAutoplay();
    return 0;
}

LRESULT CPhonePlayer::OnStopAutoplayNode(IPlugin*, int, int) {
    StopAutoplay();
    return 0;
}

void CPhonePlayer::EnableButtons(bool enable) {
    for (IPlugin* button :
         {m_pScreenshot, m_pSetting, m_pRefresh, m_pFullScreen, m_pAutoplay, m_pStopAutoplay}) {
        if (button) {
            button->SetDisabled(enable ? 0 : 1);
            Plugin_Redraw(button, 0);
        }
    }
}

// Keeps just one of the pair visible. RightButtonMenu reads this visibility to choose between play
// and stop, so the two must change together.
void CPhonePlayer::ShowAutoplayButton(bool autoplay) {
    Plugin_SetVisible(m_pStopAutoplay, autoplay ? 0 : 1);
    Plugin_SetVisible(m_pAutoplay, autoplay ? 1 : 0);
    for (IPlugin* button : {m_pAutoplay, m_pStopAutoplay}) {
        if (button) {
            Plugin_Redraw(button, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Menus

std::vector<MenuCommand> CPhonePlayer::SettingMenu() const {
    std::vector<MenuCommand> menu = {
        {kSaveModeCommand, L"保存截图", m_nScreenshotMode == kSaveToFile},
        {kCopyModeCommand, L"复制截图", m_nScreenshotMode == kCopyToClipboard},
        {0, L"", false, /*separator=*/true},
        {kIncludeShellCommand, L"包含手机外壳", m_nIncludeShell != 0},
    };
    // With the default shell and nothing to include, the separator and the shell entry go; the two
    // mode entries stay.
    if (m_nIncludeShell == 0 && m_nModelShell == 0) {
        menu.resize(2);
    }
    return menu;
}

std::vector<MenuCommand> CPhonePlayer::RightButtonMenu() const {
    const bool autoplayShown = m_pAutoplay && Plugin_IsVisible(m_pAutoplay);
    std::vector<MenuCommand> menu = {{kScreenshotCommand, L"截图"}, {kFullScreenCommand, L"全屏"}};
    if (autoplayShown) {
        menu.push_back({kPlayCommand, L"播放"});
    } else {
        menu.push_back({kStopCommand, L"停止"});
    }
    return menu;
}

BOOL CPhonePlayer::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kSaveModeCommand:
            tlyo_record(kUsageSaveMode);
            m_nScreenshotMode = kSaveToFile;
            return TRUE;
        case kCopyModeCommand:
            tlyo_record(kUsageCopyMode);
            m_nScreenshotMode = kCopyToClipboard;
            return TRUE;
        case kIncludeShellCommand:
            m_nIncludeShell = m_nIncludeShell ? 0 : 1;
            return TRUE;
        case kScreenshotCommand:
            // The right-button menu saves to a file whatever m_nScreenshotMode says; the
            // screenshot button follows the mode.
            TakeScreenshot(kSaveToFile);
            return TRUE;
        case kFullScreenCommand:
            ShowFullScreen();
            return TRUE;
        case kPlayCommand:
            StartAutoplay();
            return TRUE;
        case kStopCommand:
            StopAutoplay();
            return TRUE;
        default:
            return CSkinWnd::OnCommand(wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------
// Messages

LRESULT CPhonePlayer::OnFrame(WPARAM wParam, LPARAM lParam) {
    // wParam carries the frame's address; lParam is 0 for a single picture and nonzero within a
    // series.
    m_imagePlayer.LoadFromStream(reinterpret_cast<const ScreenFrame*>(wParam), lParam == 0,
                                 m_nRelayoutCountdown > 0);
    if (m_nRelayoutCountdown > 0) {
        --m_nRelayoutCountdown;
    }
    EnableButtons(true);
    // Signalled only after the frame has been loaded, so the next is not asked for while this one
    // is in use; a single picture asks for no more.
    if (lParam != 0) {
        m_provider.SignalReady();
    }
    return 1;
}

LRESULT CPhonePlayer::OnFailure(WPARAM, LPARAM) {
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return 0;
    }
    vexa::TSession* session = CurrentPhoneSession();
    // With the phone gone a failed capture is to be expected, so the message is kept for a
    // connected one.
    if (session && session->IsConnected()) {
        ShowMessageBoxById(0, kCaptureFailedString, 0, AfxGetMainWnd());
    }
    EnableButtons(true);
    return 0;
}

LRESULT CPhonePlayer::OnRButtonUp(WPARAM wParam, LPARAM lParam) {
    DefWindowProc(WM_RBUTTONUP, wParam, lParam);
    ShowRightButtonMenu();
    return 0;
}

void CPhonePlayer::ShowRightButtonMenu() {
    POINT cursor{};
    GetCursorPos(&cursor);
    TrackPopupMenu(RightButtonMenu(), cursor, GetSafeHwnd());
}

LRESULT CPhonePlayer::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    ShowToolTip(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

BOOL CPhonePlayer::PreTranslateMessage(MSG* msg) {
    // The buttons are widgets of their own: the pointer over them reaches the panel here.
    if (msg->message == WM_MOUSEMOVE) {
        // msg->pt is in screen coordinates whichever widget the pointer is over, while lParam
        // would be relative to that widget.
        POINT at = msg->pt;
        ScreenToClient(&at);
        ShowToolTip(at, msg->wParam);
    } else if (msg->message == WM_RBUTTONUP && msg->hwnd == GetSafeHwnd()) {
        // Returning TRUE keeps the message from OnRButtonUp, which would open the menu a second
        // time.
        ShowRightButtonMenu();
        return TRUE;
    }
    return CSkinWnd::PreTranslateMessage(msg);
}

void CPhonePlayer::ShowToolTip(POINT at, WPARAM keys) {
    if (!m_toolTip.GetSafeHwnd() || m_toolTip.IsWindowVisible() ||
        (keys & (MK_LBUTTON | MK_RBUTTON))) {
        return;
    }
    const struct {
        IPlugin* node;
        bool onlyVisible;
        UINT text;
    } tips[] = {{m_pScreenshot, false, 755}, {m_pSetting, false, 756},
                {m_pRefresh, false, 757},    {m_pFullScreen, false, 758},
                {m_pAutoplay, true, 759},    {m_pStopAutoplay, true, 760}};
    for (const auto& tip : tips) {
        RECT r{};
        // Of the autoplay pair only the visible one may answer, else the hidden one's text could
        // appear; the first node that holds the point wins.
        if (!tip.node || (tip.onlyVisible && !Plugin_IsVisible(tip.node)) ||
            !tip.node->GetRect(&r) || !IsInside(r, at)) {
            continue;
        }
        ShowRemindPopupByValue(tip.node, this, &m_toolTip, LoadResString(tip.text));
        return;
    }
}
