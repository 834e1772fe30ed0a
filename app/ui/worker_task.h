// Runs one callable on a new thread and waits for that thread when destroyed. The usual
// pattern: open a modal wait or progress dialog, start a task whose body does the phone work
// and finally closes the dialog, run the dialog, and let the task's destruction join.
#pragma once

#include <functional>
#include <thread>

class WorkerTask {
  public:
    explicit WorkerTask(std::function<void()> body);
    // Waits for a started thread without a time limit. Never destroy a task on its own
    // thread.
    ~WorkerTask();
    WorkerTask(const WorkerTask&) = delete;
    WorkerTask& operator=(const WorkerTask&) = delete;

    // With a body stored: waits for the thread started before, then runs the body on a new
    // thread. With none, does nothing.
    void Start();
    // Forgets the stored body; a thread already running keeps its own copy.
    void Reset();

  private:
    std::function<void()> body_;
    std::thread thread_;
};
