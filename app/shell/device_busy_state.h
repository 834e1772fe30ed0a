// What the PC is doing with the phone now (idle, a backup or restore, a firmware update, not
// connected, ...): one value for the whole program. The home page and the firmware work set
// it around their work, the device session sets it on connect and disconnect, and the
// install hand-off of the phone reads it from its own thread.
#pragma once

#include "common/vm_messages.h"

namespace vexa::shell {

// Idle until the first change. Any thread.
DeviceBusyState GetDeviceBusyState();
void SetDeviceBusyState(DeviceBusyState state);

}  // namespace vexa::shell
