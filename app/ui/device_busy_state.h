// What the PC is doing with the phone, for the whole program: the connect and disconnect
// handling, the app, backup and firmware work set it; the install hand-off reads it on the
// device library's thread. Idle at start.
#pragma once

#include "common/vm_messages.h"

vexa::DeviceBusyState GetDeviceBusyState();
void SetDeviceBusyState(vexa::DeviceBusyState state);
