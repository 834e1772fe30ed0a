/*
 * Sets up two waiting dialogs on CWaitDialog, one with a close button and one without a caption.
 * Both bind a layout, hand over the tip node, create the animation, place themselves and only then
 * set m_hShownEvent. The first starts its animation when the window becomes visible, the second
 * while it is being set up.
 */
#include "app/ui/animate_dialog.h"

#include "app/ui/string_table.h"

namespace skin = vexa::app::animate_dialog_skin;
namespace wait = vexa::app::wait_dialog_skin;

namespace {

constexpr UINT kCancellingTip = 319;

}  // namespace

const PluginEventEntry<CAnimateDialog> CAnimateDialog::kEvents[] = {
    {skin::kCloseButton, PLUGIN_EVENT_CLICK, &CAnimateDialog::OnCloseClick},
    {nullptr, 0, nullptr},
};

CAnimateDialog::CAnimateDialog(CWnd* parent) : CWaitDialog(130, parent) {}

BOOL CAnimateDialog::OnInitDialog() {
    CWaitDialog::OnInitDialog();
    root_ = BindLayout(skin::kLayout);
    if (!root_) {
        return FALSE;
    }
    IPlugin* tip = FindNode(wait::kTip);
    if (IPlugin* close = FindNode(skin::kCloseButton)) {
        close->SetDisabled(m_bCanClose ? 0 : 1);
    }
    TipNodeFound(tip);
    root_->SetText(m_strTitle.c_str());
    if (!CreateAnimation(L"style_bkg_animate_wnd_2")) {
        return FALSE;
    }
    PlaceOver(root_, ReferenceRect(GetParent()));
    m_hShownEvent.Set();
    AttachShadow();
    return TRUE;
}

const MessageMap* CAnimateDialog::GetMessageMap() const {
    static const MessageMap map{
        CWaitDialog::GetMessageMap(),
        {OnMessage(WM_WINDOWPOSCHANGED, &CAnimateDialog::OnWindowPosChanged)}};
    return &map;
}

// Default processing runs first, which is what sends WM_SIZE and WM_MOVE. A later change that does
// not hide a visible dialog, such as a move, calls RunAnimation again; while m_wndAnimate has no
// window, nothing starts.
LRESULT CAnimateDialog::OnWindowPosChanged(WPARAM wParam, LPARAM lParam) {
    DefWindowProc(WM_WINDOWPOSCHANGED, wParam, lParam);
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    const bool hiding = pos && (pos->flags & SWP_HIDEWINDOW);
    // The animation starts when the dialog becomes visible.
    if (!hiding && (GetStyle() & WS_VISIBLE) && m_wndAnimate.GetSafeHwnd()) {
        RunAnimation();
    }
    return 0;
}

LRESULT CAnimateDialog::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CAnimateDialog>(*this, kEvents, node, args);
}

// With m_bCancelOnClose unset the dialog ends at once with IDCANCEL. Otherwise it stays open: the
// tip changes, the title is cleared and m_bCancelRequested records the click.
LRESULT CAnimateDialog::OnCloseClick(IPlugin*, int, int) {
    if (!m_bCancelOnClose) {
        EndDialog(IDCANCEL);
        return 0;
    }
    if (tipNode_) {
        tipNode_->SetText(LoadResString(kCancellingTip).c_str());
        Plugin_Redraw(tipNode_, 1);
    }
    if (root_) {
        root_->SetText(L"");
        Plugin_Redraw(root_, 1);
    }
    m_bCancelRequested = true;
    return 0;
}

CAnimateDialogNoCaption::CAnimateDialogNoCaption(CWnd* parent) : CWaitDialog(130, parent) {}

BOOL CAnimateDialogNoCaption::OnInitDialog() {
    CWaitDialog::OnInitDialog();
    IPlugin* root = BindLayout(skin::kNoCaptionLayout);
    if (!root) {
        return FALSE;
    }
    TipNodeFound(FindNode(wait::kTip));
    if (!CreateAnimation(L"style_bkg_animate_wnd_1")) {
        return FALSE;
    }
    RunAnimation();
    // A non-empty m_rcCenter takes precedence over the parent's rectangle.
    PlaceOver(root, m_rcCenter.IsEmpty() ? ReferenceRect(GetParent()) : m_rcCenter);
    m_hShownEvent.Set();
    AttachShadow();
    return TRUE;
}
