/*
 * Maps two broadcast actions onto one on/off callback, which the returned receiver owns and calls
 * directly on the thread that delivers the intent.
 */
#include "phonesim/adb/companion_switch.h"

namespace vexa::phonesim::adb {

BroadcastReceiver CompanionServerSwitch(std::function<void(bool on)> switchServer) {
    return [switchServer = std::move(switchServer)](const BroadcastIntent& intent) {
        if (intent.action == kStartSocketServerAction) {
            switchServer(true);
        } else if (intent.action == kStopSocketServerAction) {
            switchServer(false);
        }
    };
}

}  // namespace vexa::phonesim::adb
