/*
 * Sweeps out expired ids first, then judges the clicked one against its last accepted time.
 */
#include "app/pictures/online/recent_requests.h"

namespace vexa::pictures {

bool RecentRequests::IsRepeatedClick(const std::wstring& id, Clock::time_point now) {
    for (auto it = requests_.begin(); it != requests_.end();) {
        it = now - it->second > kRepeatWindow ? requests_.erase(it) : std::next(it);
    }
    const auto found = requests_.find(id);
    if (found == requests_.end()) {
        requests_.emplace(id, now);
        return false;
    }
    // An entry exactly 500 ms old survives the sweep, so it is accepted here.
    if (now - found->second >= kRepeatWindow) {
        found->second = now;
        return false;
    }
    return true;
}

}  // namespace vexa::pictures
