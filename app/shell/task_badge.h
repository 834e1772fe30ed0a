// The task centre's badge in the main window: the number of running tasks on a red badge, the
// progress of the running tasks as a bar with its text, shown from the first added task until
// the last running one completes or is deleted. It follows the task centre's events on the
// user-interface thread; the main frame does what a task's end means elsewhere.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "outside/qorvel/qorvel.h"

namespace vexa::task {
class TaskBase;
}

namespace vexa::shell {

namespace badge_skin {
inline constexpr wchar_t kBackground[] = L"count_of_task_bk";
inline constexpr wchar_t kCount[] = L"count_of_task";
inline constexpr wchar_t kProgress[] = L"task_progress";
inline constexpr wchar_t kTarget[] = L"task_center_layout";
}  // namespace badge_skin

class TaskBadge {
  public:
    // Finds the nodes in the window's layout.
    void Bind(HWND window);

    void Show(bool shown);
    // The number, and the badge's place by its digits: left 190 and width 20 below 10, 185 and
    // 30 below 100, else 180 and 40.
    void SetCount(int count);
    void SetProgress(int percent, const std::wstring& text);
    // completed x 100 / (completed + doing), with "completed/total".
    void SetRatio(int completed, int doing);
    // Hidden, at 0, with "任务中心".
    void Reset();

    // At the frame's creation: the running tasks of the centre (copied under its lock).
    void ShowRunning(const std::vector<task::TaskBase*>& doing);
    // One task event; `doingInCentre` counts the centre's running tasks when the badge needs
    // the number (a task completed).
    void OnTaskEvent(int event, task::TaskBase* task, const std::function<int()>& doingInCentre);

    int Doing() const { return doing_; }
    int Completed() const { return completed_; }
    IPlugin* Node(const wchar_t* name) const;
    // The node after the progress bar (the text) and the one after that (the click area).
    IPlugin* TextNode() const;
    IPlugin* ClickNode() const;

  private:
    void Redraw();

    IPlugin* root_ = nullptr;
    IPlugin* background_ = nullptr;
    IPlugin* count_ = nullptr;
    IPlugin* progress_ = nullptr;
    int doing_ = 0;
    int completed_ = 0;
};

}  // namespace vexa::shell
