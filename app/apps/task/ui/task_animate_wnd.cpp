/*
 * Flies a shrinking icon window from a start point towards an end point, one move per call of
 * Step. TaskFlight::Start places the window, slides it in and then arms the ticks; Step computes
 * the position from the step number, and the last step stops the ticks and fades the window out.
 * The window is hidden rather than destroyed, so the next flight reuses it.
 */
#include "app/apps/task/ui/task_animate_wnd.h"

#include <cmath>

#include "platform/ui/window_animation.h"

namespace vexa::task {

namespace {

constexpr UINT kDialogTemplate = 112;
constexpr double kShrinkPerStep = 0.4;
// The icon slides in from the top, then fades out at the button.
constexpr DWORD kSlideInMs = 1000;
constexpr DWORD kFadeOutMs = 1000;

}  // namespace

CTaskAnimateWnd::CTaskAnimateWnd(CWnd* parent) : CSkinDialog(kDialogTemplate, parent) {}

BOOL CTaskAnimateWnd::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(kTaskMoveLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    ResetSize();
    StepTo(m_ptStart.x, m_ptStart.y);
    return TRUE;
}

void CTaskAnimateWnd::ResetSize() {
    if (m_pRoot) {
        m_dWidth = m_pRoot->GetWidth();
        m_dHeight = m_pRoot->GetHeight();
    }
}

void CTaskAnimateWnd::StepTo(int x, int y) {
    // The size is kept as a fraction and cut to whole pixels here: a width of 47.6 at x 100 gives
    // floor(147.6) - 100 = 47. The fraction has to survive between steps, or a shrink of 0.4 could
    // not add up.
    const int width = static_cast<int>(std::floor(m_dWidth + x)) - x;
    const int height = static_cast<int>(std::floor(m_dHeight + y)) - y;
    MoveWindow(x, y, width, height, TRUE);
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 1);
    }
    m_dWidth -= kShrinkPerStep;
    m_dHeight -= kShrinkPerStep;
}

TaskFlight::~TaskFlight() {
    ticks_.Stop();
    window_.reset();
}

void TaskFlight::Start(CWnd* frame, POINT start, UINT stepMessage) {
    start_ = start;
    current_ = start;
    flying_ = true;
    if (window_ && window_->GetSafeHwnd()) {
        window_->ResetSize();
        window_->StepTo(start.x, start.y);
    } else {
        window_ = std::make_unique<CTaskAnimateWnd>(frame);
        // Set before Create, because OnInitDialog makes its first move to this point.
        window_->m_ptStart = start;
        window_->Create(frame);
    }
    if (window_->GetSafeHwnd()) {
        // Returns once the icon is in; an icon still flying is shown already.
        AnimateWindow(window_->GetSafeHwnd(), kSlideInMs, AW_SLIDE | AW_VER_POSITIVE | AW_ACTIVATE);
    }
    ticks_.SetTarget(frame ? frame->GetSafeHwnd() : nullptr, stepMessage);
    ticks_.Arm(kTickMs, kTickMs);
    ticks_.runEvent.Set();
}

void TaskFlight::Step() {
    if (!flying_ || !window_ || !window_->GetSafeHwnd()) {
        return;
    }
    // The stride is whole pixels: with 600 to cover it is 600 / 30 = 20, and step numbers 0 to 29
    // give offsets 0 to 580.
    current_.x = start_.x + step_ * ((end_.x - start_.x) / kSteps);
    current_.y = start_.y + step_ * ((end_.y - start_.y) / kSteps);
    ++step_;
    window_->StepTo(current_.x, current_.y);
    if (step_ >= kSteps) {
        step_ = 0;
        flying_ = false;
        if (ticks_.Cancel()) {
            ticks_.runEvent.Reset();
        }
        AnimateWindow(window_->GetSafeHwnd(), kFadeOutMs, AW_BLEND | AW_HIDE);
    }
}

}  // namespace vexa::task
