// The HTTP GET of the update manifest (libcurl), held in memory.
#pragma once

#include <optional>
#include <string>

namespace vexa::vernix {

struct ProxyInfo {
    std::string proxy;        // "host:port", empty: a direct connection
    std::string credentials;  // "user:password", used only with a proxy
};

// The manifest's body when the transfer completed with status 200; nothing otherwise
// (redirects are not followed). Gives up when no connection is made within 15 s or nothing
// arrives for 30 s. Never throws.
std::optional<std::string> DownloadManifest(const std::string& url, const ProxyInfo& proxy);

}  // namespace vexa::vernix
