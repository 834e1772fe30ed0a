/*
 * Runs task work on fixed sets of threads. Queue adds a task and wakes one thread; Run takes it
 * from the front, does the work without the lock, then lets the task be queued again. One mutex
 * guards the queue and the pending set together. Shutdown replaces waiting tasks with null entries
 * and joins the threads, while work already begun runs to its end.
 */
#include "app/apps/task/task_worker_pools.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "app/apps/task/task_base.h"

namespace vexa::task {

namespace {

// One step below the process's own priority, as a below-normal thread runs.
void LowerThisThreadPriority() {
    const id_t thread = static_cast<id_t>(::gettid());
    // getpriority can return -1 as a genuine priority, so only errno shows a failure, and it must
    // be cleared first.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, nice + 1);
}

class Own : public TaskTransfer {
  public:
    void Download(TaskBase& task) override { task.Download(); }
    void Install(TaskBase& task) override { task.Install(); }
};

}  // namespace

std::shared_ptr<TaskTransfer> OwnTransfer() {
    return std::make_shared<Own>();
}

TaskPool::TaskPool(int threads, bool lowerPriority, Work work) : work_(std::move(work)) {
    for (int i = 0; i < threads; ++i) {
        auto thread = std::make_unique<platform::Thread>();
        thread->Start([this, lowerPriority] { Run(lowerPriority); });
        threads_.push_back(std::move(thread));
    }
}

TaskPool::~TaskPool() {
    Shutdown(platform::kInfinite);
}

void TaskPool::Queue(TaskBase* task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The set refuses a task that is queued or running, so a second request is dropped.
        if (!pending_.insert(task).second)
            return;
        queue_.push_back(task);
    }
    queued_.notify_one();
}

bool TaskPool::Shutdown(std::uint32_t waitMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tasks still waiting stay in their waiting state and are saved as they are.
        for (TaskBase* task : queue_) {
            if (task != nullptr)
                pending_.erase(task);
        }
        queue_.clear();
        // Each thread ends on the first null it takes, so one per thread ends them all. A task
        // queued after these is not reached.
        for (std::size_t i = 0; i < threads_.size(); ++i)
            queue_.push_back(nullptr);
    }
    queued_.notify_all();
    // One deadline for all threads, not a wait for each: with 36000 ms, if the first join takes
    // 10000, the second has 26000 left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool allEnded = true;
    for (auto& thread : threads_) {
        std::uint32_t left = platform::kInfinite;
        if (waitMs != platform::kInfinite) {
            const auto now = std::chrono::steady_clock::now();
            left = now >= deadline
                       ? 0
                       : static_cast<std::uint32_t>(
                             std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)
                                 .count());
        }
        // Join stands first in the expression so that every thread is waited for, even after one
        // has timed out.
        allEnded = thread->Join(left) && allEnded;
    }
    return allEnded;
}

void TaskPool::Run(bool lowerPriority) {
    if (lowerPriority)
        LowerThisThreadPriority();
    for (;;) {
        TaskBase* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            queued_.wait(lock, [this] { return !queue_.empty(); });
            task = queue_.front();
            queue_.pop_front();
        }
        if (task == nullptr)
            return;
        // Runs unlocked, so other threads can queue and take tasks meanwhile. The task leaves the
        // pending set only afterwards, which keeps it from running twice at once.
        work_(task);
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(task);
    }
}

TaskWorkerPools::TaskWorkerPools(TaskPool::Work download, TaskPool::Work install)
    : download_(kDownloadThreads, true, std::move(download)),
      install_(1, false, std::move(install)) {}

// Both results are stored first, so the install pool is shut down even when a download thread
// overran. Each pool has its own limit, so the call can take twice kShutdownWaitMs.
bool TaskWorkerPools::Shutdown() {
    const bool downloadsEnded = download_.Shutdown(kShutdownWaitMs);
    const bool installsEnded = install_.Shutdown(kShutdownWaitMs);
    return downloadsEnded && installsEnded;
}

}  // namespace vexa::task
