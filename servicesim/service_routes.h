// Which handler answers which request. A service registers its answers here, one route per
// address: a plain path ("/d/files/.../PhoneVersionRevise.txt"), or an interface of the web
// site's front page, which the site tells apart by its "q" parameter
// ("/?q=interface/mobilefirmware" is AddInterface("interface/mobilefirmware", ...)).
// A request without a route is answered with 404.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "servicesim/service_types.h"

namespace vexa::servicesim {

class ServiceRoutes {
  public:
    // Replaces a handler registered before for the same method and path.
    void Add(const std::string& method, const std::string& path, ServiceHandler handler);
    // A handler of "<page>?q=<query>" ("/" or a script such as "/index.php"), by method.
    void AddInterface(const std::string& method, const std::string& query, ServiceHandler handler,
                      const std::string& page = "/");
    // An empty function when nothing answers the request.
    ServiceHandler Find(const ServiceRequest& request) const;

  private:
    // (method, path, "q" value or empty for a plain path)
    using Key = std::tuple<std::string, std::string, std::string>;
    mutable std::mutex mutex_;
    std::map<Key, ServiceHandler> handlers_;
};

}  // namespace vexa::servicesim
