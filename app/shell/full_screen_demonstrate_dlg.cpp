/*
 * Runs the full-screen view from messages that reach the dialog: the bars send their button
 * clicks, the image window posts when the bars should come or go, and m_provider reports frames,
 * failures and orientation. OnInitDialog builds the children, sets these targets and then posts
 * kStartLive. A live frame arrives in OnFrame, is loaded into m_imagePlayer and is acknowledged
 * with SignalReady. TakeScreenshot pauses that cycle, and OnCloseView and OnCancel run
 * StopWatching before the dialog ends.
 */
#include "app/shell/full_screen_demonstrate_dlg.h"

#include "app/shell/current_phone_session.h"
#include "app/shell/screenshot_save_helper.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/monitor.h"

namespace skin = vexa::shell::full_screen_skin;

namespace {

constexpr UINT kImageWindowId = 1;
constexpr UINT kTopBarId = 2;
constexpr UINT kBottomBarId = 3;

constexpr UINT kScreenshotFailedString = 136;
constexpr UINT kSavedString = 137;
constexpr UINT kCopiedString = 138;
constexpr UINT kCopyFailedString = 139;
constexpr UINT kSaveFailedString = 141;
constexpr UINT kCaptureFailedString = 142;

void ShowPlainMessage(UINT textId) {
    ShowMessageBox(L"", LoadResString(textId).c_str(), 0, nullptr, -1);
}

}  // namespace

namespace vexa::shell {

// A 1920 x 1080 screen gives {-1, -1, 1922, 1082}.
RECT FullScreenRect(int cx, int cy) {
    return RECT{-1, -1, cx + 2, cy + 2};
}

}  // namespace vexa::shell

// ---------------------------------------------------------------------------------------
// The image window

void CImagePlayerForFullscreenDemo::SetNotify(HWND window, UINT showMessage, UINT hideMessage,
                                              int topEdge, int bottomEdge) {
    m_hNotify = window;
    m_nShowMessage = showMessage;
    m_nHideMessage = hideMessage;
    m_nTopEdge = topEdge;
    m_nBottomEdge = bottomEdge;
}

const MessageMap* CImagePlayerForFullscreenDemo::GetMessageMap() const {
    static const MessageMap map{
        CImagePlayerForScreenshot::GetMessageMap(),
        {OnMessage(WM_MOUSEMOVE, &CImagePlayerForFullscreenDemo::OnMouseMove)}};
    return &map;
}

LRESULT CImagePlayerForFullscreenDemo::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    RECT client{};
    GetClientRect(&client);
    const int y = GET_Y_LPARAM(lParam);
    // With a client height of 1080 and edges of 52 and 70, y from 53 to 1009 counts as between; 52
    // and 1010 already bring the bars.
    const bool between = y > m_nTopEdge && y < client.bottom - m_nBottomEdge;
    // m_bBarsShown limits the messages to one per crossing instead of one per mouse move. It
    // follows only what is posted here, so code that showed or hid the bars in another way would
    // leave it out of step.
    if (between && m_bBarsShown) {
        ::PostMessage(m_hNotify, m_nHideMessage, 0, 0);
        m_bBarsShown = false;
    } else if (!between && !m_bBarsShown) {
        ::PostMessage(m_hNotify, m_nShowMessage, 0, 0);
        m_bBarsShown = true;
    }
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// The dialog

CFullScreenDemonstrateDlg::CFullScreenDemonstrateDlg(int modelShell, CWnd* parent)
    : CSkinDialog(kTemplateId, parent), m_bottomBar(modelShell) {}

// Destroys the window while the bars, the provider and the image window, all members, still exist.
CFullScreenDemonstrateDlg::~CFullScreenDemonstrateDlg() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CFullScreenDemonstrateDlg::GetMessageMap() const {
    using D = CFullScreenDemonstrateDlg;
    // The numbers from kRotateRight to kNaturalSize must stay in the order of
    // CBottomBarOfFullscreenDemo::Message, since the bar counts up from kRotateRight.
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {OnMessage(kShowBars, &D::OnShowBars), OnMessage(kHideBars, &D::OnHideBars),
         OnMessage(kFrame, &D::OnFrame), OnMessage(kFailure, &D::OnFailure),
         OnMessage(kClose, &D::OnCloseView), OnMessage(kRotateRight, &D::OnRotateRight),
         OnMessage(kRotateLeft, &D::OnRotateLeft), OnMessage(kStartLive, &D::OnStartLive),
         OnMessage(kStopLive, &D::OnStopLive), OnMessage(kRefresh, &D::OnRefresh),
         OnMessage(kSave, &D::OnSave), OnMessage(kCopy, &D::OnCopy),
         OnMessage(kIncludeShell, &D::OnIncludeShell), OnMessage(kFillWindow, &D::OnFillWindow),
         OnMessage(kNaturalSize, &D::OnNaturalSize), OnMessage(kOrientation, &D::OnOrientation),
         OnMessage(kWatchOrientation, &D::OnWatchOrientation)}};
    return &map;
}

BOOL CFullScreenDemonstrateDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        // Without a layout the dialog stays empty: no child windows are made and live capture is
        // not started.
        return TRUE;
    }
    const HWND self = GetSafeHwnd();
    if (m_imagePlayer.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{},
                             this, kImageWindowId)) {
        if (IPlugin* host = m_pRoot->FindChild(skin::kImagePlayer)) {
            host->AttachWindow(m_imagePlayer.GetSafeHwnd());
        }
        m_imagePlayer.SetNotify(self, kShowBars, kHideBars, kTopEdge, kBottomEdge);
    }
    m_provider.SetTarget(self, kFrame, kFailure);

    if (m_topBar.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 10, 10}, this, kTopBarId)) {
        if (IPlugin* host = m_pRoot->FindChild(skin::kTopBarHost)) {
            host->AttachWindow(m_topBar.GetSafeHwnd());
        }
        // Hidden to match m_bBarsShown, which starts false; the first move near an edge then shows
        // both bars.
        m_topBar.ShowWindow(SW_HIDE);
        m_topBar.SetTarget(self, kClose);
    }
    if (m_bottomBar.Create(nullptr, nullptr, WS_CHILD, RECT{0, 0, 10, 10}, this, kBottomBarId)) {
        if (IPlugin* host = m_pRoot->FindChild(skin::kBottomBarHost)) {
            host->AttachWindow(m_bottomBar.GetSafeHwnd());
        }
        m_bottomBar.ShowWindow(SW_HIDE);
        m_bottomBar.SetTarget(self, kRotateRight);
    }

    m_rcFull =
        vexa::shell::FullScreenRect(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    MoveWindow(m_rcFull);
    // Posted, so capture starts from the message loop after this method has returned, and a
    // message box about a failure does not hold up initialization.
    PostMessage(kStartLive, 0, 0);
    PostMessage(kWatchOrientation, 0, 0);
    return TRUE;
}

BOOL CFullScreenDemonstrateDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        // Swallowed, because a dialog usually turns Enter into an IDOK command, which would get
        // past StopWatching.
        if (msg->wParam == VK_RETURN) {
            return TRUE;
        }
        if (msg->wParam == VK_ESCAPE) {
            PostMessage(kClose, 0, 0);
            return TRUE;
        }
    }
    return CSkinDialog::PreTranslateMessage(msg);
}

void CFullScreenDemonstrateDlg::StopWatching() {
    m_provider.StopCapture();
    m_provider.UnwatchOrientation();
}

LRESULT CFullScreenDemonstrateDlg::OnCloseView(WPARAM, LPARAM) {
    StopWatching();
    // Posted, so that the top bar's SendMessage, which may have led here, can return before the
    // dialog ends.
    PostMessage(WM_COMMAND, IDOK, 0);
    return 0;
}

// This way out does not pass through OnCloseView, so it has to stop the provider itself.
void CFullScreenDemonstrateDlg::OnCancel() {
    StopWatching();
    EndDialog(IDCANCEL);
}

void CFullScreenDemonstrateDlg::ShowBars(bool shown) {
    for (CWnd* bar : {static_cast<CWnd*>(&m_topBar), static_cast<CWnd*>(&m_bottomBar)}) {
        if (bar->GetSafeHwnd()) {
            bar->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        }
    }
}

LRESULT CFullScreenDemonstrateDlg::OnShowBars(WPARAM, LPARAM) {
    ShowBars(true);
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnHideBars(WPARAM, LPARAM) {
    ShowBars(false);
    return 0;
}

// ---------------------------------------------------------------------------------------
// The picture

LRESULT CFullScreenDemonstrateDlg::OnStartLive(WPARAM, LPARAM) {
    // On success the buttons stay disabled until OnFrame gets the first frame; on failure they are
    // enabled again here. The returned 1 is what makes the bottom bar's OnAutoplay swap its
    // buttons.
    m_bottomBar.EnableButtons(false);
    if (m_provider.StartCapture()) {
        m_provider.SignalReady();
        return 1;
    }
    ShowPlainMessage(kCaptureFailedString);
    m_bottomBar.EnableButtons(true);
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnStopLive(WPARAM, LPARAM) {
    m_bottomBar.EnableButtons(false);
    m_provider.StopCapture();
    m_bottomBar.EnableButtons(true);
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnRefresh(WPARAM, LPARAM) {
    // Live capture brings new pictures anyway; leaving before EnableButtons(false) keeps the
    // buttons as they are.
    if (m_provider.IsContinuous()) {
        return 0;
    }
    m_bottomBar.EnableButtons(false);
    if (m_provider.CaptureOnce()) {
        m_provider.SignalReady();
    } else {
        ShowMessageBoxById(0, kCaptureFailedString, 0);
        m_bottomBar.EnableButtons(true);
    }
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnFrame(WPARAM wParam, LPARAM lParam) {
    m_imagePlayer.LoadFromStream(reinterpret_cast<const ScreenFrame*>(wParam), lParam == 0, false);
    m_bottomBar.EnableButtons(true);
    // Only a frame with a nonzero lParam is acknowledged, and only after LoadFromStream has
    // returned, so the signal is not given while the frame is still being read.
    if (lParam != 0) {
        m_provider.SignalReady();
    }
    return 1;
}

LRESULT CFullScreenDemonstrateDlg::OnFailure(WPARAM, LPARAM) {
    vexa::TSession* session = CurrentPhoneSession();
    // With the phone still connected the user is told and the view stays; with no session or a
    // lost connection the view closes.
    if (session && session->IsConnected()) {
        ShowPlainMessage(kCaptureFailedString);
    } else {
        PostMessage(kClose, 0, 0);
    }
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnWatchOrientation(WPARAM, LPARAM) {
    m_provider.WatchOrientation(kOrientation);
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnOrientation(WPARAM wParam, LPARAM lParam) {
    // WPARAM is unsigned, so a negative value becomes a large one and is ignored like the others
    // above 3. The signal below does not depend on this: 4 with a nonzero lParam sets no rotation
    // but is still acknowledged.
    if (wParam <= 3) {
        m_imagePlayer.SetRotation(static_cast<int>(wParam));
    }
    if (lParam != 0) {
        m_provider.SignalReady();
    }
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnRotateRight(WPARAM, LPARAM) {
    m_imagePlayer.RotateRight();
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnRotateLeft(WPARAM, LPARAM) {
    m_imagePlayer.RotateLeft();
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnFillWindow(WPARAM, LPARAM) {
    m_imagePlayer.SetNaturalSize(false);
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnNaturalSize(WPARAM, LPARAM) {
    m_imagePlayer.SetNaturalSize(true);
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnIncludeShell(WPARAM wParam, LPARAM) {
    // Takes effect at the next screenshot, where TakeScreenshot uses it to choose the bitmap and
    // passes it to the helper.
    m_nIncludeShell = static_cast<int>(wParam);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Screenshots

LRESULT CFullScreenDemonstrateDlg::OnSave(WPARAM, LPARAM) {
    TakeScreenshot(true);
    return 0;
}

LRESULT CFullScreenDemonstrateDlg::OnCopy(WPARAM, LPARAM) {
    TakeScreenshot(false);
    return 0;
}

void CFullScreenDemonstrateDlg::TakeScreenshot(bool save) {
    const bool wasLive = m_provider.IsContinuous();
    if (wasLive) {
        m_provider.StopCapture();
    }
    // The shell needs the picture upright; without it the picture goes as shown.
    const QImage picture =
        m_imagePlayer.CopyBitmap(m_nIncludeShell ? CImagePlayerForScreenshot::Bitmap::kScaled
                                                 : CImagePlayerForScreenshot::Bitmap::kDisplay);
    // A null picture leads to a message and not to a return, so the live picture is still resumed
    // below.
    if (picture.isNull()) {
        ShowPlainMessage(kScreenshotFailedString);
    } else if (save) {
        switch (CScreenshotSaveHelper::SaveToFile(picture, m_nIncludeShell)) {
            case CScreenshotSaveHelper::kSaved:
                ShowMessageBoxById(0, kSavedString, 0);
                break;
            case CScreenshotSaveHelper::kSaveFailed:
                ShowMessageBoxById(0, kSaveFailedString, 0);
                break;
            // Other results, neither saved nor failed, pass without a message.
            default:
                break;
        }
    } else {
        ShowMessageBoxById(0,
                           CScreenshotSaveHelper::CopyToClipboard(picture, m_nIncludeShell) ==
                                   CScreenshotSaveHelper::kCopied
                               ? kCopiedString
                               : kCopyFailedString,
                           0);
    }
    // Restarts only what was running before, so a screenshot does not turn a still view live. The
    // bottom bar is not told of the pause, and its buttons stay as they were.
    if (wasLive && m_provider.StartCapture()) {
        m_provider.SignalReady();
    }
}
