// Module numbers of the phone protocol: the first byte of every package header names
// the phone-side module that serves the request.
#pragma once

#include <cstdint>

enum PhoneModule : std::uint8_t {
    module_file = 1,
    module_app = 2,
    module_contact = 3,
    module_group = 4,
    module_sms = 5,
    module_mms = 6,
    module_call_log = 7,
    module_calendar = 8,
    module_theme = 9,
    module_bookmark = 12,
    module_photo = 13,
    module_wallpaper = 16,
    module_ring = 17,
    module_system = 19,
    module_setting = 21,
    module_summary = 22,
    module_ping = 49,  // the character '1'
    module_capture = 50,
    module_transfer = 52,
    module_clock = 53,
    module_agent = 54,
};

// The one operation of module_ping: opens the push connection, answered with "OK".
inline constexpr std::uint8_t kPingOperation = 0;
