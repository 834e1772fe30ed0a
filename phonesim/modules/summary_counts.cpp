/*
 * Keeps one process-wide table of counters by module number, guarded by its own mutex, which
 * modules fill on registration and the summary reads.
 */
#include "phonesim/modules/summary_counts.h"

#include <map>
#include <mutex>

namespace vexa::phonesim {
namespace {

struct Counters {
    std::mutex mutex;
    std::map<std::uint8_t, SummaryCounter> byModule;
};

Counters& TheCounters() {
    // Created on first use, so registration does not depend on the order in which static objects
    // are set up.
    static Counters counters;
    return counters;
}

}  // namespace

void RegisterSummaryCounter(std::uint8_t module, SummaryCounter counter) {
    Counters& counters = TheCounters();
    std::lock_guard lock(counters.mutex);
    if (counter) {
        counters.byModule[module] = std::move(counter);
    } else {
        counters.byModule.erase(module);
    }
}

std::optional<std::int32_t> CountForSummary(std::uint8_t module, PhoneStore& store) {
    SummaryCounter counter;
    {
        Counters& counters = TheCounters();
        std::lock_guard lock(counters.mutex);
        const auto found = counters.byModule.find(module);
        if (found == counters.byModule.end()) {
            return std::nullopt;
        }
        // Copied so that the counter runs after the mutex is released and may be replaced
        // meanwhile.
        counter = found->second;
    }
    return counter(store);
}

}  // namespace vexa::phonesim
