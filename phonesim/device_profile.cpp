/*
 * Sets a profile's SIM state and card list; a dual-SIM phone with mask 2 lists one card, in slot
 * 2, and with mask 0 none.
 */
#include "phonesim/device_profile.h"

namespace vexa::phonesim {

void UseSimCards(DeviceProfile& device, bool dualSim, int mask) {
    device.sims.clear();
    if (!dualSim) {
        device.simState = (mask & 1) ? "OK" : "FAILED";
        return;
    }
    device.simState = "DUAL";
    if (mask & 1) {
        device.sims.push_back(SimCard{"中国移动", 1});
    }
    if (mask & 2) {
        device.sims.push_back(SimCard{"中国联通", 2});
    }
}

}  // namespace vexa::phonesim
