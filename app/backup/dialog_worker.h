// The worker thread of a backup dialog: started on the user-interface thread, it reports that
// it has finished, so that the dialog can wait for it while its own event loop keeps turning
// (a worker may still be waiting for a message the loop has to deliver).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace vexa::backup {

class DialogWorker {
  public:
    DialogWorker() = default;
    ~DialogWorker() { WaitPumping(); }
    DialogWorker(const DialogWorker&) = delete;
    DialogWorker& operator=(const DialogWorker&) = delete;

    bool IsRunning() const { return thread_.joinable() && !finished_; }
    // Starts the body on a new thread unless one is still running; false then.
    bool Start(std::function<void()> body);
    // Waits for the thread, turning the event loop while waiting on the user-interface
    // thread; returns at once without one.
    void WaitPumping();

  private:
    std::thread thread_;
    std::atomic<bool> finished_{false};
};

}  // namespace vexa::backup
