/*
 * Joins two sources at each call: the stored settings decide whether a proxy is used and with
 * which account, and the environment supplies its address.
 */
#include "platform/net/program_proxy.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::net {

std::wstring SystemProxyServer() {
    for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset, so the next name is tried.
        if (value != nullptr && value[0] != '\0')
            return text::Utf8ToWide(value);
    }
    return std::wstring();
}

ProxySettings ProgramProxySettings() {
    ProxySettings proxy;
    InternetSettings stored{};
    // Settings that cannot be read mean no proxy, just as usage 0 does.
    if (!QLM_GetInternetSettings(&stored) || stored.proxyUsage == 0)
        return proxy;
    proxy.server = SystemProxyServer();
    proxy.account = stored.proxyAccount;
    proxy.password = stored.proxyPassword;
    std::fill(std::begin(stored.proxyPassword), std::end(stored.proxyPassword), L'\0');
    return proxy;
}

}  // namespace vexa::net
