// The host description handed to the usage-statistics library: at start-up, after a phone
// connected and after a login. It describes the program, the phone and the proxy in use;
// it never carries a login token or proxy credentials, which have no place in statistics.
#pragma once

#include <string>

#include "outside/tallyo/tallyo.h"

namespace vexa::shell {

// What is known of the connected phone; empty texts stand for "unknown".
struct HostPhoneFacts {
    std::wstring model;
    std::wstring firmwareVersion;
    std::wstring platformType;
    std::wstring deviceId;
};

enum class HostMoment { Startup, Connect, Login };

// The record for the moment. At start-up the phone's model, firmware and platform read "0";
// at connect and login a missing phone fact reads "0" as well. The account and credential
// fields stay empty whatever the moment.
UsageHostInfo MakeUsageHostInfo(HostMoment moment, const HostPhoneFacts& phone,
                                const std::wstring& programVersion, const std::wstring& proxy);

// The start-up record of this program (its version and the proxy the settings name).
UsageHostInfo MakeStartupHostInfo();

}  // namespace vexa::shell
