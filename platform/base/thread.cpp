/*
 * Runs a body on a std::thread together with an event that is set when the body returns, since
 * std::thread has no join with a time-out. Join and the destructor ask the event first and join
 * once it is set.
 */
#include "platform/base/thread.h"

#include <system_error>

namespace vexa::platform {

namespace {

std::shared_ptr<Event> NewFinishedEvent() {
    // Already set, so waiting on an object that was never started returns at once.
    return std::make_shared<Event>(Event::ResetMode::Manual, true);
}

}  // namespace

Thread::Thread() : finished_(NewFinishedEvent()) {}

Thread::Thread(std::function<void()> body) : Thread() {
    Start(std::move(body));
}

Thread::~Thread() {
    if (!thread_.joinable()) {
        return;
    }
    // A thread cannot join itself, hence the comparison of ids.
    if (thread_.get_id() != std::this_thread::get_id() && finished_->Wait(0)) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

bool Thread::Start(std::function<void()> body) {
    if (!body || thread_.joinable()) {
        return false;
    }
    // A fresh event per run: a detached earlier body may still hold and set the old one.
    auto finished = std::make_shared<Event>(Event::ResetMode::Manual, false);
    try {
        thread_ = std::thread([finished, body = std::move(body)] {
            body();
            finished->Set();
        });
    } catch (const std::system_error&) {
        return false;
    }
    // Replaced after the thread exists, so a failed start leaves the previous event in place.
    finished_ = std::move(finished);
    return true;
}

bool Thread::Join(std::uint32_t timeoutMs) {
    if (!thread_.joinable()) {
        return true;
    }
    if (thread_.get_id() == std::this_thread::get_id() || !finished_->Wait(timeoutMs)) {
        return false;
    }
    thread_.join();
    return true;
}

bool Thread::IsRunning() const {
    return thread_.joinable() && !finished_->Wait(0);
}

Event& Thread::Finished() {
    return *finished_;
}

}  // namespace vexa::platform
