/*
 * Maps method, path and "q" value to a handler under one mutex; plain paths have an empty third
 * part.
 */
#include "servicesim/service_routes.h"

namespace vexa::servicesim {

void ServiceRoutes::Add(const std::string& method, const std::string& path,
                        ServiceHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[{method, path, std::string()}] = std::move(handler);
}

void ServiceRoutes::AddInterface(const std::string& method, const std::string& query,
                                 ServiceHandler handler, const std::string& page) {
    std::lock_guard lock(mutex_);
    handlers_[{method, page, query}] = std::move(handler);
}

ServiceHandler ServiceRoutes::Find(const ServiceRequest& request) const {
    std::lock_guard lock(mutex_);
    // An interface of the page by its "q", else the page itself.
    const std::string query = request.Param("q");
    // A "q" without a route of its own falls back to the plain path: "/?q=x" then gets what Add
    // registered for "/".
    auto found =
        query.empty() ? handlers_.end() : handlers_.find({request.method, request.path, query});
    if (found == handlers_.end()) {
        found = handlers_.find({request.method, request.path, std::string()});
    }
    // Returned as a copy, so the caller runs the handler after the lock is released.
    return found == handlers_.end() ? ServiceHandler() : found->second;
}

}  // namespace vexa::servicesim
