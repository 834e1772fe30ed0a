// The one HTTP exchange of every store request (libcurl): a POST of an XML body to an
// endpoint below the store's base address, the reply held in memory.
//
// libcurl's global state is started once per process, on the first request or
// tv_initialize, and kept until the process ends: ending it while another thread is inside
// a request would pull the ground from under that request.
#pragma once

#include <optional>
#include <string>

namespace vexa::tivola {

void StartHttpClient();

// The proxy of every later request: "host:port" and "user:password"; null: none.
void SetProxy(const char* address, const char* credentials);

struct HttpReply {
    bool transferred = false;  // the transfer completed
    long status = 0;           // the HTTP status, 0 without one
    std::string body;
};

enum class RequestKind { kUpgradeCheck, kOther };

// Nothing when no HTTP handle could be made. Without a store address in the settings the
// request fails like a transfer that found no server.
std::optional<HttpReply> StoreRequest(const char* path, const std::string& body, RequestKind kind);

}  // namespace vexa::tivola
