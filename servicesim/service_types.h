// One request to the simulated web services and the answer a service gives it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace vexa::servicesim {

struct ServiceRequest {
    std::string method;  // "GET", "POST"
    // The path without query, percent-decoded; an absolute-form target (a request sent to
    // the simulator as an HTTP proxy) is reduced to its path.
    std::string path;
    std::string target;                          // the request line's target as sent
    std::map<std::string, std::string> params;   // query parameters, decoded; the first wins
    std::map<std::string, std::string> headers;  // names in lower case; the first wins
    std::string body;
    bool viaProxy = false;  // the target was in absolute form
    // "http://address:port" of the simulator, for answers that name its own addresses.
    std::string baseAddress;

    // The header's value, empty when it was not sent (name in lower case).
    std::string Header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    std::string Param(const std::string& name) const {
        const auto found = params.find(name);
        return found == params.end() ? std::string() : found->second;
    }
};

struct ServiceReply {
    ServiceReply() = default;
    ServiceReply(int status, std::string contentType, std::string body)
        : status(status), contentType(std::move(contentType)), body(std::move(body)) {}

    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    // Further headers of the answer ("Content-Range", "Location", ...), sent as given.
    std::map<std::string, std::string> headers;
    // A large body served in place of `body` without a copy: `sharedLength` bytes of *shared
    // from `sharedOffset`.
    std::shared_ptr<const std::string> shared;
    std::size_t sharedOffset = 0;
    std::size_t sharedLength = 0;
    // The shared body goes out in chunks, without announcing its length.
    bool chunked = false;
    // The type goes out under the header name "content-type", in lower case.
    bool lowerCaseContentType = false;
};

using ServiceHandler = std::function<ServiceReply(const ServiceRequest&)>;

}  // namespace vexa::servicesim
