// A worker thread whose end can be awaited with a time-out, in the manner of waiting for a
// Windows thread handle.
//
// Destruction: when the body has returned, the destructor joins the thread. When the body is
// still running, the destructor does not wait and does not stop it: the thread is detached
// and runs on to the end of its body, which therefore must not use anything that dies with
// the Thread object's owner. Owners that need the body gone call Join first (and make the
// body return, for example with an Event it waits on).
//
// One thread at a time drives a Thread object; Finished() may be waited on from any thread.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/base/event.h"

namespace vexa::platform {

class Thread {
  public:
    Thread();
    explicit Thread(std::function<void()> body);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body on a new thread. Fails (false) while an earlier body still runs or was
    // not joined, for an empty body, or when the system refuses a thread. The body must not
    // throw: an exception that leaves it ends the program, as with std::thread.
    bool Start(std::function<void()> body);

    // Waits up to timeoutMs for the body to return; true when it has (or when nothing was
    // started). After true the Thread can be started again. Called from the thread itself it
    // returns false at once.
    bool Join(std::uint32_t timeoutMs = kInfinite);

    // True from Start until the body has returned.
    bool IsRunning() const;

    // Set (manual reset) when the body returns, so that its end can be part of an
    // Event::WaitAny. Belongs to the current run: Start replaces it.
    Event& Finished();

    std::thread::id Id() const { return thread_.get_id(); }

  private:
    // Shared with the running thread, so that a detached body can still set it.
    std::shared_ptr<Event> finished_;
    std::thread thread_;
};

}  // namespace vexa::platform
