// Threads that a window starts and forgets until it goes: each start first joins the ones
// that have ended, and JoinAll waits for the rest. Never join on a thread of the group.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class WorkerGroup {
  public:
    WorkerGroup() = default;
    ~WorkerGroup();
    WorkerGroup(const WorkerGroup&) = delete;
    WorkerGroup& operator=(const WorkerGroup&) = delete;

    void Start(std::function<void()> body);
    void JoinAll();

  private:
    struct Worker {
        std::thread thread;
        bool ended = false;  // under mutex_
    };

    void JoinEnded();

    std::mutex mutex_;
    std::list<std::shared_ptr<Worker>> workers_;
};
