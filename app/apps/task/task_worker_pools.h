// The task manager's two worker pools: five download threads at lowered priority and one
// install thread, each pool taking tasks from its own first-in first-out queue.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/thread.h"

namespace vexa::task {

class TaskBase;

// The work the pools do with a task: its download, its push and install.
class TaskTransfer {
  public:
    virtual ~TaskTransfer() = default;
    virtual void Download(TaskBase& task) = 0;
    virtual void Install(TaskBase& task) = 0;
};

// The task's own transfers: its Download and its Install.
std::shared_ptr<TaskTransfer> OwnTransfer();

class TaskPool {
  public:
    using Work = std::function<void(TaskBase*)>;

    // Starts the threads at once; lowerPriority lowers each thread's own priority.
    TaskPool(int threads, bool lowerPriority, Work work);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Puts the task at the end of the queue, unless it already waits there or runs in this
    // pool (so one task never runs twice at once). Never takes ownership.
    void Queue(TaskBase* task);
    // Queues one shutdown request per thread and waits up to waitMs for all threads; true
    // when every thread has ended.
    bool Shutdown(std::uint32_t waitMs);

  private:
    void Run(bool lowerPriority);

    Work work_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<TaskBase*> queue_;  // null: a shutdown request
    std::set<TaskBase*> pending_;  // queued or running
    std::vector<std::unique_ptr<platform::Thread>> threads_;
};

class TaskWorkerPools {
  public:
    static constexpr int kDownloadThreads = 5;
    static constexpr std::uint32_t kShutdownWaitMs = 36000;

    TaskWorkerPools(TaskPool::Work download, TaskPool::Work install);

    void QueueDownload(TaskBase* task) { download_.Queue(task); }
    void QueueInstall(TaskBase* task) { install_.Queue(task); }
    // The download pool, then the install pool; true when every thread has ended.
    bool Shutdown();

  private:
    TaskPool download_;
    TaskPool install_;
};

}  // namespace vexa::task
