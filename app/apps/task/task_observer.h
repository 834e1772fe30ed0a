// What the task centre's windows, lists and models implement to hear of task changes.
#pragma once

namespace vexa::task {

class TaskBase;
class TaskManager;

class ITaskObserver {
  public:
    virtual ~ITaskObserver() = default;
    // Every TaskEvent but LIST_LOADED; called on the raising thread with the observer lock
    // held, so it only takes note (posts itself a message) and never takes the list lock.
    virtual void OnTaskEvent(int event, TaskBase* task) = 0;
    // LIST_LOADED (15) with the manager.
    virtual void OnTaskListLoaded(int event, TaskManager* manager) = 0;
};

}  // namespace vexa::task
