// The flying task icon: when a download starts from a store page, a small icon flies from the
// click point to the main window's task centre button in 30 steps and shrinks on its way.
// `TaskFlight` holds the icon window, its tick thread and the flight's points; the main
// window starts a flight and takes one step per tick message.
#pragma once

#include <memory>

#include "app/apps/task/ui/timer_tick_thread.h"
#include "app/ui/skinned_window.h"

namespace vexa::task {

inline constexpr wchar_t kTaskMoveLayout[] = L"task_move_wnd";

class CTaskAnimateWnd : public CSkinDialog {
  public:
    explicit CTaskAnimateWnd(CWnd* parent = nullptr);

    // Moves the window there at its current size (whole pixels), then shrinks the size by
    // 0.4 pixel each way.
    void StepTo(int x, int y);
    // Width and height from the layout's root again.
    void ResetSize();

    IPlugin* m_pRoot = nullptr;
    POINT m_ptStart{};
    double m_dWidth = 0;
    double m_dHeight = 0;

  protected:
    BOOL OnInitDialog() override;
};

class TaskFlight {
  public:
    static constexpr int kSteps = 30;
    static constexpr int kTickMs = 10;

    TaskFlight() { ticks_.Start(); }
    ~TaskFlight();

    // Where the icon lands, in screen coordinates.
    void SetEndPoint(POINT end) { end_ = end; }
    // Puts the icon at the start at its full size, slides it in from the top (returning after
    // a second) and arms the ticks, which go to the frame as `stepMessage`. A flight under
    // way goes on from the step it reached.
    void Start(CWnd* frame, POINT start, UINT stepMessage);
    // One tick: the icon moves on; after the last step the ticks stop and the icon fades out
    // (returning after a second).
    void Step();
    // Ends the tick thread (the frame's window is going).
    void Stop() { ticks_.Stop(); }

    CTaskAnimateWnd* Window() const { return window_.get(); }
    int StepNumber() const { return step_; }
    TimerTickThread& Ticks() { return ticks_; }

  private:
    std::unique_ptr<CTaskAnimateWnd> window_;
    TimerTickThread ticks_;
    POINT start_{};
    POINT current_{};
    POINT end_{};
    int step_ = 0;
    // From a start to the last step; ticks already posted when the flight ended move nothing.
    bool flying_ = false;
};

}  // namespace vexa::task
