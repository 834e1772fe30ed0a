// The operations of the app module (module 2).
#pragma once

#include <cstdint>

enum AppOperation : std::uint8_t {
    app_list = 1,
    app_install_from_phone = 2,
    app_uninstall = 3,
    app_move = 5,
    app_path = 34,
};
