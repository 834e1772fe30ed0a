/*
 * Keeps two counters, running and completed tasks, and turns them into a number badge and a
 * progress bar with text in the window's skin. Bind must come first, but the drawing methods
 * tolerate nodes that are null. ShowRunning sets the counters from the tasks that already exist,
 * and OnTaskEvent then moves them and redraws through SetCount, SetRatio or Reset. When no task is
 * left running, the completed count also returns to zero, so the next task starts a new ratio.
 */
#include "app/shell/task_badge.h"

#include <mutex>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_types.h"

namespace vexa::shell {

namespace {

constexpr wchar_t kIdleText[] = L"任务中心";
constexpr wchar_t kDownloadingText[] = L"下载中";
constexpr wchar_t kInstallingText[] = L"安装中";

// The states of a task that the badge still counts as running.
bool CountsAsRunning(int state) {
    switch (state) {
        case task::TASK_STATE_WAIT_DOWNLOAD:
        case task::TASK_STATE_WAIT_INSTALL:
        case task::TASK_STATE_DOWNLOADING:
        case task::TASK_STATE_DOWNLOAD_PAUSED:
        case task::TASK_STATE_INSTALL_PAUSED:
        case task::TASK_STATE_ERROR:
            return true;
        default:
            return false;
    }
}

}  // namespace

void TaskBadge::Bind(HWND window) {
    root_ = GetPluginByName(window, badge_skin::kTarget);
    background_ = GetPluginByName(window, badge_skin::kBackground);
    count_ = GetPluginByName(window, badge_skin::kCount);
    progress_ = GetPluginByName(window, badge_skin::kProgress);
}

IPlugin* TaskBadge::Node(const wchar_t* name) const {
    return root_ ? root_->FindChild(name) : nullptr;
}

// Found by its position after the bar, not by name: a node inserted there in the skin would
// receive the text instead, and would shift ClickNode as well.
IPlugin* TaskBadge::TextNode() const {
    return progress_ ? progress_->GetNextSibling() : nullptr;
}

IPlugin* TaskBadge::ClickNode() const {
    IPlugin* text = TextNode();
    return text ? text->GetNextSibling() : nullptr;
}

void TaskBadge::Redraw() {
    if (root_) {
        Plugin_Redraw(root_, 1);
    }
}

void TaskBadge::Show(bool shown) {
    for (IPlugin* node : {count_, background_, progress_, TextNode()}) {
        if (node) {
            Plugin_SetVisible(node, shown ? 1 : 0);
        }
    }
    // The click area stays in the layout and is only disabled, so a hidden badge takes no clicks.
    if (IPlugin* click = ClickNode()) {
        click->SetDisabled(shown ? 0 : 1);
    }
    Redraw();
}

void TaskBadge::SetCount(int count) {
    // The centre stays at 200 while the badge widens: 190 + 20/2, 185 + 30/2 and 180 + 40/2.
    const int left = count < 10 ? 190 : count < 100 ? 185 : 180;
    const int width = count < 10 ? 20 : count < 100 ? 30 : 40;
    if (count_) {
        count_->SetText(std::to_wstring(count).c_str());
    }
    for (IPlugin* node : {background_, count_}) {
        if (node) {
            node->SetLeft(left);
            node->SetWidth(width);
        }
    }
    if (root_) {
        root_->UpdateLayout(0);
    }
    Redraw();
}

void TaskBadge::SetProgress(int percent, const std::wstring& text) {
    if (progress_) {
        progress_->SetPos(percent);
    }
    if (IPlugin* node = TextNode()) {
        node->SetText(text.c_str());
    }
    Redraw();
}

void TaskBadge::SetRatio(int completed, int doing) {
    const int total = completed + doing;
    // Whole-number division rounds down: 1 completed and 2 running give 33 and "1/3". A total of
    // zero gives 0 instead of a division by zero.
    SetProgress(total > 0 ? completed * 100 / total : 0,
                std::to_wstring(completed) + L"/" + std::to_wstring(total));
}

// Changes only the display; OnTaskEvent clears completed_ itself before calling this.
void TaskBadge::Reset() {
    Show(false);
    SetProgress(0, kIdleText);
}

void TaskBadge::ShowRunning(const std::vector<task::TaskBase*>& doing) {
    doing_ = static_cast<int>(doing.size());
    completed_ = 0;
    // With nothing running the nodes are left as they were.
    if (doing_ == 0) {
        return;
    }
    Show(true);
    SetCount(doing_);
    // A single task shows its own percent; three tasks start at 0 with "0/3".
    if (doing_ == 1) {
        SetProgress(doing.back()->percent.load(), kIdleText);
    } else {
        SetRatio(completed_, doing_);
    }
}

void TaskBadge::OnTaskEvent(int event, task::TaskBase* task,
                            const std::function<int()>& doingInCentre) {
    switch (event) {
        case task::TASK_ADDED:
            Show(true);
            ++doing_;
            SetCount(doing_);
            SetRatio(completed_, doing_);
            break;
        case task::PROGRESS:
            // A task's own percent is shown only while it is the whole batch. With 1 completed and
            // 1 running the sum is 2, so the bar keeps the ratio.
            if (task && completed_ + doing_ == 1) {
                const int state = task->GetState();
                SetProgress(task->percent.load(),
                            state == task::TASK_STATE_DOWNLOADING  ? kDownloadingText
                            : state == task::TASK_STATE_INSTALLING ? kInstallingText
                                                                   : L"");
            }
            break;
        case task::TASK_COMPLETED:
            // The number is asked for afresh, not decremented; without a callback it counts as 0,
            // which ends the batch.
            doing_ = doingInCentre ? doingInCentre() : 0;
            ++completed_;
            if (doing_ == 0) {
                completed_ = 0;
                Reset();
            } else {
                SetCount(doing_);
                SetRatio(completed_, doing_);
            }
            break;
        case task::TASK_DELETED:
            // Deleting a task in another state leaves the badge alone, and the last test keeps the
            // count from falling below zero. With 1 completed and 2 running, a deletion leads to
            // "1/2" and 50.
            if (task && CountsAsRunning(task->GetState()) && doing_ > 0) {
                --doing_;
                if (doing_ == 0) {
                    completed_ = 0;
                    Reset();
                } else {
                    SetCount(doing_);
                    SetRatio(completed_, doing_);
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace vexa::shell
