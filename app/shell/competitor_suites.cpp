/*
 * Looks for known executable names in a process list that comes from a replaceable lister, or from
 * the platform when none is set. The lister sits in one static slot guarded by its mutex.
 */
#include "app/shell/competitor_suites.h"

#include <algorithm>
#include <mutex>

namespace vexa::shell {

namespace {

struct ListerSlot {
    std::mutex mutex;
    ProcessLister lister;
};

ListerSlot& Slot() {
    static ListerSlot slot;
    return slot;
}

}  // namespace

bool IsCompetitorSuiteAmong(const std::vector<platform::ProcessEntry>& processes) {
    return std::any_of(processes.begin(), processes.end(), [](const platform::ProcessEntry& p) {
        return std::find(std::begin(kCompetitorSuites), std::end(kCompetitorSuites), p.name) !=
               std::end(kCompetitorSuites);
    });
}

bool IsCompetitorSuiteRunning() {
    ProcessLister lister;
    {
        // The lister is copied under the lock and called after its release, so a lister may itself
        // call SetProcessLister without a deadlock.
        std::lock_guard lock(Slot().mutex);
        lister = Slot().lister;
    }
    return IsCompetitorSuiteAmong(lister ? lister() : platform::ListProcesses());
}

void SetProcessLister(ProcessLister lister) {
    std::lock_guard lock(Slot().mutex);
    Slot().lister = std::move(lister);
}

}  // namespace vexa::shell
