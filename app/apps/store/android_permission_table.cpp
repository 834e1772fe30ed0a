/*
 * Turns the permission list of an Android app into ids of explanatory texts in the string table.
 * The list is cut at semicolons, each piece reached is trimmed and looked up by a linear search,
 * and the position found is added to the first text id. Table and string resources are tied by
 * position alone, so the order of the names is data as much as the names are. The code keeps no
 * state between calls, and a name without an entry is left out of the result without an error.
 */
#include "app/apps/store/android_permission_table.h"

#include "platform/base/text_trim.h"

namespace vexa::apps::store {

namespace {

// The index of a name decides its text: ACCESS_CHECKIN_PROPERTIES at 0 gives 441, CAMERA at 25
// gives 466, and the last entry at 119 gives 560. Inserting, removing or moving an entry shifts
// the text of those behind it unless the string table moves too. The order is not strictly
// alphabetical (CWJ_GROUP stands before CELL_PHONE_MASTER_EX), so a binary search would miss
// names. With fewer names than kPermissionCount the rest would be null pointers, which the
// comparison in PermissionTextId must not meet.
const wchar_t* const kPermissionNames[kPermissionCount] = {
    L"android.permission.ACCESS_CHECKIN_PROPERTIES",
    L"android.permission.ACCESS_COARSE_LOCATION",
    L"android.permission.ACCESS_FINE_LOCATION",
    L"android.permission.ACCESS_LOCATION_EXTRA_COMMANDS",
    L"android.permission.ACCESS_MOCK_LOCATION",
    L"android.permission.ACCESS_NETWORK_STATE",
    L"android.permission.ACCESS_SURFACE_FLINGER",
    L"android.permission.ACCESS_WIFI_STATE",
    L"android.permission.ACCOUNT_MANAGER",
    L"android.permission.AUTHENTICATE_ACCOUNTS",
    L"android.permission.BATTERY_STATS",
    L"android.permission.BIND_APPWIDGET",
    L"android.permission.BIND_DEVICE_ADMIN",
    L"android.permission.BIND_INPUT_METHOD",
    L"android.permission.BIND_REMOTEVIEWS",
    L"android.permission.BIND_WALLPAPER",
    L"android.permission.BLUETOOTH",
    L"android.permission.BLUETOOTH_ADMIN",
    L"android.permission.BRICK",
    L"android.permission.BROADCAST_PACKAGE_REMOVED",
    L"android.permission.BROADCAST_SMS",
    L"android.permission.BROADCAST_STICKY",
    L"android.permission.BROADCAST_WAP_PUSH",
    L"android.permission.CALL_PHONE",
    L"android.permission.CALL_PRIVILEGED",
    L"android.permission.CAMERA",
    L"android.permission.CHANGE_COMPONENT_ENABLED_STATE",
    L"android.permission.CHANGE_CONFIGURATION",
    L"android.permission.CHANGE_NETWORK_STATE",
    L"android.permission.CHANGE_WIFI_MULTICAST_STATE",
    L"android.permission.CHANGE_WIFI_STATE",
    L"android.permission.CLEAR_APP_CACHE",
    L"android.permission.CLEAR_APP_USER_DATA",
    L"android.permission.CWJ_GROUP",
    L"android.permission.CELL_PHONE_MASTER_EX",
    L"android.permission.CONTROL_LOCATION_UPDATES",
    L"android.permission.DELETE_CACHE_FILES",
    L"android.permission.DELETE_PACKAGES",
    L"android.permission.DEVICE_POWER",
    L"android.permission.DIAGNOSTIC",
    L"android.permission.DISABLE_KEYGUARD",
    L"android.permission.DUMP",
    L"android.permission.EXPAND_STATUS_BAR",
    L"android.permission.FACTORY_TEST",
    L"android.permission.FLASHLIGHT",
    L"android.permission.FORCE_BACK",
    L"android.permission.GET_ACCOUNTS",
    L"android.permission.GET_PACKAGE_SIZE",
    L"android.permission.GET_TASKS",
    L"android.permission.GLOBAL_SEARCH",
    L"android.permission.HARDWARE_TEST",
    L"android.permission.INJECT_EVENTS",
    L"android.permission.INSTALL_LOCATION_PROVIDER",
    L"android.permission.INSTALL_PACKAGES",
    L"android.permission.INTERNAL_SYSTEM_WINDOW",
    L"android.permission.INTERNET",
    L"android.permission.KILL_BACKGROUND_PROCESSES",
    L"android.permission.MANAGE_ACCOUNTS",
    L"android.permission.MANAGE_APP_TOKENS",
    L"android.permission.MTWEAK_USER",
    L"android.permission.MTWEAK_FORUM",
    L"android.permission.MASTER_CLEAR",
    L"android.permission.MODIFY_AUDIO_SETTINGS",
    L"android.permission.MODIFY_PHONE_STATE",
    L"android.permission.MOUNT_FORMAT_FILESYSTEMS",
    L"android.permission.MOUNT_UNMOUNT_FILESYSTEMS",
    L"android.permission.NFC",
    L"android.permission.PERSISTENT_ACTIVITY",
    L"android.permission.PROCESS_OUTGOING_CALLS",
    L"android.permission.READ_CALENDAR",
    L"android.permission.READ_CONTACTS",
    L"android.permission.READ_FRAME_BUFFER",
    L"com.android.browser.permission.READ_HISTORY_BOOKMARKS",
    L"android.permission.READ_INPUT_STATE",
    L"android.permission.READ_LOGS",
    L"android.permission.READ_PHONE_STATE",
    L"android.permission.READ_SMS",
    L"android.permission.READ_SYNC_SETTINGS",
    L"android.permission.READ_SYNC_STATS",
    L"android.permission.REBOOT",
    L"android.permission.RECEIVE_BOOT_COMPLETED",
    L"android.permission.RECEIVE_MMS",
    L"android.permission.RECEIVE_SMS",
    L"android.permission.RECEIVE_WAP_PUSH",
    L"android.permission.RECORD_AUDIO",
    L"android.permission.REORDER_TASKS",
    L"android.permission.RESTART_PACKAGES",
    L"android.permission.SEND_SMS",
    L"android.permission.SET_ACTIVITY_WATCHER",
    L"com.android.alarm.permission.SET_ALARM",
    L"android.permission.SET_ALWAYS_FINISH",
    L"android.permission.SET_ANIMATION_SCALE",
    L"android.permission.SET_DEBUG_APP",
    L"android.permission.SET_ORIENTATION",
    L"android.permission.SET_PREFERRED_APPLICATIONS",
    L"android.permission.SET_PROCESS_LIMIT",
    L"android.permission.SET_TIME",
    L"android.permission.SET_TIME_ZONE",
    L"android.permission.SET_WALLPAPER",
    L"android.permission.SET_WALLPAPER_HINTS",
    L"android.permission.SIGNAL_PERSISTENT_PROCESSES",
    L"android.permission.STATUS_BAR",
    L"android.permission.SUBSCRIBED_FEEDS_READ",
    L"android.permission.SUBSCRIBED_FEEDS_WRITE",
    L"android.permission.SYSTEM_ALERT_WINDOW",
    L"android.permission.UPDATE_DEVICE_STATS",
    L"android.permission.USE_CREDENTIALS",
    L"android.permission.USE_SIP",
    L"android.permission.VIBRATE",
    L"android.permission.WAKE_LOCK",
    L"android.permission.WRITE_APN_SETTINGS",
    L"android.permission.WRITE_CALENDAR",
    L"android.permission.WRITE_CONTACTS",
    L"android.permission.WRITE_EXTERNAL_STORAGE",
    L"android.permission.WRITE_GSERVICES",
    L"com.android.browser.permission.WRITE_HISTORY_BOOKMARKS",
    L"android.permission.WRITE_SECURE_SETTINGS",
    L"android.permission.WRITE_SETTINGS",
    L"android.permission.WRITE_SMS",
    L"android.permission.WRITE_SYNC_SETTINGS",
};

}  // namespace

// Compares the full name, prefix included, so the browser and alarm entries match only with their
// own com.android prefixes. The caller must trim first: a single blank around the name makes the
// comparison fail.
std::optional<unsigned> PermissionTextId(const std::wstring& name) {
    for (int i = 0; i < kPermissionCount; ++i) {
        if (name == kPermissionNames[i]) {
            return kFirstPermissionTextId + static_cast<unsigned>(i);
        }
    }
    return std::nullopt;
}

// The ids follow the order of the list, not of the table, and a permission named twice gives its
// id twice. For "android.permission.CAMERA;;android.permission.ACCESS_NETWORK_STATE" the middle
// piece has no length and is passed over, which gives 466 and 446. With a blank between the two
// semicolons the walk ends there and gives just 466.
std::vector<unsigned> PermissionTextIds(const std::wstring& permissions) {
    std::vector<unsigned> ids;
    std::size_t start = 0;
    while (start < permissions.size()) {
        std::size_t end = permissions.find(L';', start);
        // The last name needs no closing semicolon, because the end of the string then serves as
        // its end.
        if (end == std::wstring::npos) {
            end = permissions.size();
        }
        // Two adjacent semicolons make end equal to start. This test keeps such a piece away from
        // the blank check below, which would end the whole walk.
        if (end > start) {
            const std::wstring name =
                vexa::text::TrimWhitespace(permissions.substr(start, end - start));
            if (name.empty()) {
                break;
            }
            // An unknown name, such as a permission defined by the app itself, adds nothing and
            // the walk goes on with the next piece.
            if (const std::optional<unsigned> id = PermissionTextId(name)) {
                ids.push_back(*id);
            }
        }
        // Steps over the separator. After the last piece end is the string's size, so start
        // becomes size + 1 and the loop condition fails.
        start = end + 1;
    }
    return ids;
}

}  // namespace vexa::apps::store
