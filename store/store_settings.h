// Where the store is and how long a request may take, read from the suite's settings
// (libQLM) for every request, so that a changed settings file counts at once.
#pragma once

#include <string>

namespace vexa::tivola {

inline constexpr long kDefaultRequestTimeLimitSeconds = 30;
// The upgrade check gives up connecting after this long.
inline constexpr long kUpgradeConnectLimitSeconds = 5;

struct StoreSettings {
    std::string server;      // "http://host[:port]", no trailing "/"; empty: not set
    std::string passPhrase;  // empty: not set
    long timeLimitSeconds = kDefaultRequestTimeLimitSeconds;
};

StoreSettings ReadStoreSettings();

}  // namespace vexa::tivola
