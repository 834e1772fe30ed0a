// What korlib's own waiting loops ask of the current session of the connection manager:
// the package manager's output readers keep waiting only while a connected session exists,
// and the install location follows the phone's free storage.
#pragma once

#include <cstdint>
#include <optional>

struct PhoneStorageFigures {
    std::uint64_t dataFree = 0;   // bytes free on the phone's data partition
    std::uint64_t dataTotal = 0;  // its size in bytes
    bool sdCardMounted = false;
    std::uint64_t sdCardFree = 0;  // bytes free on the SD card
};

// True when a current session exists and is connected.
bool CurrentSessionIsConnected();
// The storage figures of the current session's phone; nothing when there is no session or
// it cannot tell.
std::optional<PhoneStorageFigures> CurrentSessionStorage();
