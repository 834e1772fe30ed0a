// The main window's own messages, the page types of the page-data messages and what the PC
// is doing with the phone. A number means something only together with its receiver: every
// window numbers its private messages from WM_USER + 1 as well.
#pragma once

namespace vexa {

inline constexpr unsigned kWindowUser = 0x400;  // WM_USER

enum MainFrameMessage : unsigned {
    VM_DEVICE_CONNECTED = kWindowUser + 1,         // 1025
    VM_DEVICE_DISCONNECTED = kWindowUser + 2,      // 1026
    VM_SELECT_TAB = kWindowUser + 5,               // 1029
    VM_DEVICE_LIST_CHANGED = kWindowUser + 6,      // 1030
    VM_TRAY_NOTIFY = kWindowUser + 7,              // 1031
    VM_INCOMING_CALL = kWindowUser + 10,           // 1034
    VM_NEW_SHORT_MSG = kWindowUser + 11,           // 1035
    VM_DEVICE_RELEASED = kWindowUser + 12,         // 1036
    VM_REFRESH_DEVICE_LIST = kWindowUser + 13,     // 1037
    VM_QUERY_TRUE = kWindowUser + 14,              // 1038
    VM_DISCONNECT_DEVICE = kWindowUser + 15,       // 1039
    VM_CONNECT_DEVICE = kWindowUser + 16,          // 1040
    VM_CONNECT_FINISHED = kWindowUser + 17,        // 1041
    VM_AUTO_CONNECT = kWindowUser + 18,            // 1042
    VM_CONNECT_RESULT = kWindowUser + 19,          // 1043
    VM_CLOSE_APP_PAGE = kWindowUser + 20,          // 1044
    VM_UPDATE_VERSION_CAPTION = kWindowUser + 21,  // 1045
    VM_AFTER_CREATE = kWindowUser + 22,            // 1046
    VM_LOGOUT_FINISHED = kWindowUser + 23,         // 1047
    VM_FLASH_FIRMWARE_FILE = kWindowUser + 24,     // 1048
    VM_SHOW_ABOUT = kWindowUser + 26,              // 1050
    VM_SHOW_SETTINGS = kWindowUser + 27,           // 1051
    VM_OPEN_MAKER_SITE = kWindowUser + 28,         // 1052
    VM_OPEN_PHONE_SITE = kWindowUser + 29,         // 1053
    VM_OPEN_FORUM = kWindowUser + 30,              // 1054
    VM_OPEN_DOWNLOAD_SITE = kWindowUser + 31,      // 1055
    VM_OPEN_FAQ = kWindowUser + 32,                // 1056
    VM_CHECK_PC_UPDATE = kWindowUser + 33,         // 1057
    VM_TASK_NOTIFY = kWindowUser + 101,            // 1125
    VM_LOGIN_STATE_CHANGED = kWindowUser + 102,    // 1126
    VM_TASK_ANIMATION_STEP = kWindowUser + 104,    // 1128
    VM_SHOW_PUSHED_SMS = kWindowUser + 106,        // 1130
    VM_REFRESH_MESSAGES = kWindowUser + 107,       // 1131
    VM_PAGE_DATA_LOADED = kWindowUser + 1001,      // 2025
    VM_LOAD_PAGE_DATA = kWindowUser + 1002,        // 2026
    VM_SHOW_STORE_PAGE = kWindowUser + 1003,       // 2027
    VM_QUERY_INSTALLING = kWindowUser + 1007,      // 2031
    VM_START_TASK_ANIMATION = kWindowUser + 1008,  // 2032
};

// The pages whose phone data the page-data messages name; 0 is the home page.
enum PageType : int {
    kPageHome = 0,
    kPageContacts = 1,
    kPageMessages = 2,
    kPageApps = 3,
    kPagePictures = 4,
    kPageThemes = 5,
};

// What the PC is doing with the phone; also the answer digit of the APK hand-off.
enum DeviceBusyState : int {
    kDeviceIdle = 0,
    kDeviceUninstallingApps = 1,
    kDeviceReloadingApps = 2,
    kDeviceNotConnected = 3,
    kDeviceBackupOrRestore = 4,
    kDeviceFirmwareUpdate = 5,
};

}  // namespace vexa
