// The broadcast intents that start and stop the companion app's servers on the phone.
#pragma once

#include <functional>

#include "phonesim/adb/simulated_phone.h"

namespace vexa::phonesim::adb {

inline constexpr const char* kStartSocketServerAction =
    "android.intent.action.START_VEXA_SOCKET_SERVER";
inline constexpr const char* kStopSocketServerAction =
    "android.intent.action.STOP_VEXA_SOCKET_SERVER";
inline constexpr const char* kStopFtpServerAction = "android.intent.action.STOP_VEXA_FTP_SERVER";

// A receiver that calls switchServer(true) for the start intent and switchServer(false)
// for the stop intent of the companion's socket server, and ignores every other intent.
BroadcastReceiver CompanionServerSwitch(std::function<void(bool on)> switchServer);

}  // namespace vexa::phonesim::adb
