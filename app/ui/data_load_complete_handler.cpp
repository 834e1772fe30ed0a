/*
 * Keeps one callback per page type in a map under a mutex and, when the action runs, looks up the
 * callback of the reported page and calls it with the load result.
 */
#include "app/ui/data_load_complete_handler.h"

#include <map>
#include <mutex>

#include "app/ui/action_params.h"

namespace {

std::mutex listenersMutex;
std::map<int, std::function<void(bool)>>& Listeners() {
    static std::map<int, std::function<void(bool)>> listeners;
    return listeners;
}

}  // namespace

void SetPageDataListener(int pageType, std::function<void(bool loaded)> listener) {
    std::lock_guard lock(listenersMutex);
    if (listener) {
        Listeners()[pageType] = std::move(listener);
    } else {
        Listeners().erase(pageType);
    }
}

void DataLoadCompleteHandler::Execute(const ActionParams* params) {
    if (!params) {
        return;
    }
    const int page = params->GetInt("page_model");
    const bool loaded = params->GetInt("data_load_result") == 1;
    // The listener is copied under the lock and called after the lock is gone, so it may itself
    // call SetPageDataListener without a deadlock.
    std::function<void(bool)> listener;
    {
        std::lock_guard lock(listenersMutex);
        const auto found = Listeners().find(page);
        if (found != Listeners().end()) {
            listener = found->second;
        }
    }
    if (listener) {
        listener(loaded);
    }
}
