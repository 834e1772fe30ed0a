// Ways in which the simulated services can misbehave, so that tests can watch the suite
// cope. A fault applies to every request whose target (path and query as sent) contains
// `target` (every request when it is empty) until it is changed.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

namespace vexa::servicesim {

enum class Fault {
    kNone,
    kPartial206,   // the usual body, with status 206
    kNotFound404,  // status 404 with a short page as body
    kError500,     // status 500 with a short page as body
    kEmptyBody,    // status 200 and nothing in the body
    kClose,        // the answer announces its whole length, sends half and closes
    kStall,        // the answer sends half its body, then nothing until the fault is changed
                   // or the simulator stops
};

struct FaultSwitches {
    Fault fault = Fault::kNone;
    std::string target;

    bool AppliesTo(const std::string& requestTarget) const {
        return fault != Fault::kNone &&
               (target.empty() || requestTarget.find(target) != std::string::npos);
    }
};

// The switches in force, shared between the test that sets them and the serving threads.
class FaultControl {
  public:
    void Set(const FaultSwitches& switches) {
        {
            std::lock_guard lock(mutex_);
            switches_ = switches;
        }
        changed_.notify_all();
    }
    void Clear() { Set(FaultSwitches{}); }
    FaultSwitches Get() const {
        std::lock_guard lock(mutex_);
        return switches_;
    }
    // Waits until the switches no longer stall `requestTarget` or `stopping` turns true
    // (checked whenever Set or Wake runs).
    template <typename StopFlag>
    void WaitWhileStalled(const std::string& requestTarget, const StopFlag& stopping) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return stopping() || switches_.fault != Fault::kStall ||
                   !switches_.AppliesTo(requestTarget);
        });
    }
    void Wake() {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    FaultSwitches switches_;
};

}  // namespace vexa::servicesim
