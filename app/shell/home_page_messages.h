// The home page's private messages. Like every window's, they are numbered from WM_USER + 1
// and mean something only when sent to the home page (the storage widget posts two of them
// to its parent, the home page).
#pragma once

#include "common/vm_messages.h"

namespace vexa {

enum HomePageMessage : unsigned {
    // wParam: the device text (serial number or connect code), lParam: 0 USB, 1 Wi-Fi.
    VM_HOME_CONNECT_REQUEST = kWindowUser + 1,  // 1025
    VM_HOME_REFRESH = kWindowUser + 3,          // 1027
    // wParam: the address of an int that receives the frame's answer.
    VM_HOME_QUERY_PROCEED = kWindowUser + 4,  // 1028
    // Stops the phone screen's live capture.
    VM_HOME_STOP_SCREEN = kWindowUser + 5,      // 1029
    VM_HOME_FIRMWARE_BACKUP = kWindowUser + 6,  // 1030
    VM_HOME_BACKUP = kWindowUser + 7,           // 1031
    VM_HOME_BACKUP_CLICKED = kWindowUser + 8,   // 1032
    VM_HOME_RESTORE_CLICKED = kWindowUser + 9,  // 1033
};

}  // namespace vexa
