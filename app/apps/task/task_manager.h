// The task centre: owns every task, keeps the running and the finished list, runs the
// transfers on its pools, tells its observers of every change, and reads "tasks.dat" at
// start-up and writes it at exit.
//
// Locks nest in one order only: the list lock, then the observer lock, then a task's own lock.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/apps/task/task_list.h"
#include "app/apps/task/task_observer.h"
#include "app/apps/task/task_phone.h"
#include "app/apps/task/task_worker_pools.h"

namespace vexa::task {

// The task list file's name in the program folder.
inline constexpr char kTaskListFileName[] = "tasks.dat";

class TaskManager {
  public:
    // What the manager reaches outside itself; an empty member takes the program's own.
    struct Links {
        // Whether a phone is connected (default: the device library's current session).
        std::function<bool()> isPhoneConnected;
        std::shared_ptr<TaskTransfer> transfer;
        // The phone of the pushes and installs (default: none is ever connected).
        std::shared_ptr<TaskPhone> phone;
    };

    // Creates the manager, reads the task list (tasks caught in a transfer come back paused)
    // and drops the tasks whose files are gone or no longer parse; queues nothing. A second
    // call does nothing.
    static void Load();
    static void Load(Links links);
    // Stops the transfers, joins the pools, saves the task list and destroys everything.
    static void Shutdown();
    // The one manager from Load to Shutdown, else null.
    static TaskManager* Instance() { return instance_.load(std::memory_order_acquire); }

    // The manager owns the task from now on in every case.
    void AddTask(std::unique_ptr<TaskBase> task);
    void ResumeTask(TaskBase* task);
    void DeleteTask(TaskBase* task);
    void DeleteSelected();
    void SelectAll() { SetSelection(true); }
    void UnselectAll() { SetSelection(false); }
    int GetCategory() const { return category_.load(); }
    // Writes the category; CATEGORY_CHANGED when it differs.
    void SetCategory(int category);

    // Called by the transfers.
    TaskPhone& Phone() { return *links_.phone; }
    void OnDownloaded(TaskBase* task);
    void CompleteTask(TaskBase* task);

    void Notify(int event, TaskBase* task);
    void NotifyListLoaded();
    void AddObserver(ITaskObserver* observer);
    void RemoveObserver(ITaskObserver* observer);

    // Appends the running tasks in order and returns the new size of out. The caller holds
    // the list lock (LockTasks ... UnlockTasks) while it uses the pointers.
    int GetDoingTasks(std::vector<TaskBase*>& out);
    int GetCompleteTasks(std::vector<TaskBase*>& out);
    void LockTasks() { taskLock_.lock(); }
    void UnlockTasks() { taskLock_.unlock(); }

  private:
    explicit TaskManager(Links links);
    ~TaskManager();

    void ReadTaskList();
    void SaveTaskList();
    bool IsPhoneConnected() const;
    void SetSelection(bool selected);
    // Under the list lock: moves the task from its list to the deleted tasks; false when it
    // was in neither list.
    bool MoveToDeleted(TaskBase* task);
    bool IsListed(TaskBase* task);
    // The task stays, unselected; DELETE_REFUSED.
    void RefuseDelete(TaskBase* task);
    // The pools' work: nothing for a task deleted while it waited.
    void RunDownload(TaskBase* task);
    void RunInstall(TaskBase* task);

    static std::atomic<TaskManager*> instance_;

    Links links_;
    std::recursive_mutex taskLock_;  // the three lists
    std::recursive_mutex observerLock_;
    std::vector<ITaskObserver*> observers_;
    TaskList doingList_;
    TaskList completeList_;
    TaskList deletedList_;
    std::atomic<int> category_{TASK_CATEGORY_RUNNING};
    std::unique_ptr<TaskWorkerPools> pools_;
};

}  // namespace vexa::task
