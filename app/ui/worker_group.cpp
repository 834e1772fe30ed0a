/*
 * Runs each body on a thread of its own and keeps the thread object until it is joined. A worker
 * marks itself ended under the mutex, so joins are made on lists already taken out of workers_,
 * with the mutex released; joining under it could deadlock.
 */
#include "app/ui/worker_group.h"

WorkerGroup::~WorkerGroup() {
    JoinAll();
}

void WorkerGroup::Start(std::function<void()> body) {
    JoinEnded();
    auto worker = std::make_shared<Worker>();
    // Held until the worker is listed: a body that ends at once waits here before it can set its
    // flag.
    std::lock_guard lock(mutex_);
    worker->thread = std::thread([this, worker, body = std::move(body)] {
        body();
        std::lock_guard ended(mutex_);
        worker->ended = true;
    });
    workers_.push_back(std::move(worker));
}

void WorkerGroup::JoinEnded() {
    std::list<std::shared_ptr<Worker>> ended;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if ((*it)->ended) {
                ended.splice(ended.end(), workers_, it++);
            } else {
                ++it;
            }
        }
    }
    for (const auto& worker : ended) {
        worker->thread.join();
    }
}

void WorkerGroup::JoinAll() {
    std::list<std::shared_ptr<Worker>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(workers_);
    }
    for (const auto& worker : all) {
        worker->thread.join();
    }
}
