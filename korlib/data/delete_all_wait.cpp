/*
 * Turns an item count into a reply wait, taking the count from the caller's cache, else from a
 * summary request to the phone, else from a fixed assumption.
 */
#include "korlib/data/delete_all_wait.h"

#include <algorithm>

#include "korlib/data/module_table.h"
#include "korlib/data/summary_system.h"

namespace {

// Beyond any phone's store; keeps the wait within an int.
constexpr std::int64_t kMostItems = 10'000'000;

}  // namespace

int DeleteAllWaitMs(std::int64_t items) {
    // A negative count adds nothing to the wait, and the upper bound limits the added share to
    // 10,000,000 * 20 = 200,000,000 ms.
    const std::int64_t counted = std::clamp<std::int64_t>(items, 0, kMostItems);
    return static_cast<int>(kDefaultReplyWaitMs + counted * kDeleteAllWaitPerItemMs);
}

int DeleteAllWaitMs(RequestTarget& target, std::uint8_t module, std::optional<int> cachedCount) {
    // Presence is tested, not the value, so a cached count of 0 also spares the summary request.
    if (cachedCount) {
        return DeleteAllWaitMs(*cachedCount);
    }
    TSummarySystemImpl summary(target);
    if (summary.Refresh()) {
        if (const auto total = summary.TotalOf(module)) {
            return DeleteAllWaitMs(*total);
        }
    }
    return DeleteAllWaitMs(kDeleteAllUnknownItems);
}
