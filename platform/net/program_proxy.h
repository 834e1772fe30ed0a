// The proxy of the program's own HTTP requests, from the stored internet settings: none when
// they say so, else the system's proxy server with the stored account. Any thread.
#pragma once

#include <string>

namespace vexa::net {

// The proxy of one HTTP request. Account and password are kept apart so that either may
// hold a ":" without changing what the other means.
struct ProxySettings {
    std::wstring server;  // empty: no proxy
    std::wstring account;
    std::wstring password;
};

// The system proxy server for HTTP ("http_proxy", else "HTTP_PROXY"); empty when none.
std::wstring SystemProxyServer();
// The proxy the program's own requests use.
ProxySettings ProgramProxySettings();

}  // namespace vexa::net
