/*
 * Keeps a callable and at most one thread, which is joined before a restart and on destruction.
 */
#include "app/ui/worker_task.h"

#include <utility>

WorkerTask::WorkerTask(std::function<void()> body) : body_(std::move(body)) {}

WorkerTask::~WorkerTask() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void WorkerTask::Start() {
    if (!body_) {
        return;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (thread_.joinable()) {
        thread_.join();
    }
    thread_ = std::thread(body_);
}

void WorkerTask::Reset() {
    body_ = nullptr;
}
