/*
 * Holds what the kinds of task share: the state and completion time behind one lock, the stop
 * handshake with a running transfer, and the texts for display. A change of state through SetState
 * or WriteState notifies nobody, while SetError also tells the manager's observers. Stop and the
 * transfer meet through two events, one that asks and one that confirms.
 */
#include "app/apps/task/task_base.h"

#include <cstdio>

#include "app/apps/task/task_manager.h"
#include "app/apps/task/task_texts.h"
#include "platform/base/win_time.h"

namespace vexa::task {

namespace {

constexpr std::uint32_t kStopWaitMs = 2000;

std::wstring LocalTimeText() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t text[32];
    std::swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    return text;
}

}  // namespace

TaskBase::TaskBase() = default;

TaskBase::~TaskBase() = default;

bool TaskBase::Stop() {
    const int state = GetState();
    if (state != TASK_STATE_DOWNLOADING && state != TASK_STATE_INSTALLING)
        return false;
    stopRequestEvent.Set();
    // The lock is free during this wait, because the transfer needs it to write its new state
    // before it confirms.
    return stoppedEvent.Wait(kStopWaitMs);
}

bool TaskBase::SetState(int state) {
    std::lock_guard<std::mutex> lock(taskLock_);
    // Entering the same state again counts as no change, so a second completion keeps the first
    // time stamp.
    if (taskState_ == state)
        return false;
    taskState_ = state;
    if (state == TASK_STATE_COMPLETE)
        completeTime_ = LocalTimeText();
    return true;
}

int TaskBase::GetState() const {
    std::lock_guard<std::mutex> lock(taskLock_);
    return taskState_;
}

void TaskBase::WriteState(int state) {
    std::lock_guard<std::mutex> lock(taskLock_);
    taskState_ = state;
}

void TaskBase::SetError(int error, int code) {
    {
        std::lock_guard<std::mutex> lock(taskLock_);
        taskState_ = TASK_STATE_ERROR;
        taskError = error;
        errorCode = code;
    }
    // The lock is released before this call: an observer that asks for GetState or GetErrorText
    // would otherwise lock the same non-recursive mutex twice.
    if (TaskManager* manager = TaskManager::Instance())
        manager->Notify(TASK_FAILED, this);
}

std::wstring TaskBase::GetCompleteTime() const {
    std::lock_guard<std::mutex> lock(taskLock_);
    return completeTime_;
}

std::wstring TaskBase::GetSizeText() const {
    return TaskSizeText(localFileSize);
}

std::wstring TaskBase::GetTypeText() const {
    return TaskTypeText(GetType());
}

std::wstring TaskBase::GetStateText() const {
    return TaskStateText(GetState(), GetType() == TASK_TYPE_PACKAGE);
}

std::wstring TaskBase::GetErrorText() const {
    std::lock_guard<std::mutex> lock(taskLock_);
    return TaskErrorText(taskState_, taskError, errorCode);
}

// Goes around SetState, which would stamp a restored complete task with the present time.
void TaskRecordAccess::Restore(TaskBase& task, int state, const std::wstring& completeTime) {
    std::lock_guard<std::mutex> lock(task.taskLock_);
    task.taskState_ = state;
    task.completeTime_ = completeTime;
}

}  // namespace vexa::task
