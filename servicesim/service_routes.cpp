#include "servicesim/service_routes.h"

namespace vexa::servicesim {

void ServiceRoutes::Add(const std::string& method, const std::string& path,
                        ServiceHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[{method, path, std::string()}] = std::move(handler);
}

void ServiceRoutes::AddInterface(const std::string& method, const std::string& query,
                                 ServiceHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[{method, "/", query}] = std::move(handler);
}

ServiceHandler ServiceRoutes::Find(const ServiceRequest& request) const {
    std::lock_guard lock(mutex_);
    const std::string query = request.path == "/" ? request.Param("q") : std::string();
    const auto found = handlers_.find({request.method, request.path, query});
    return found == handlers_.end() ? ServiceHandler() : found->second;
}

}  // namespace vexa::servicesim
