// The list of attached devices as the bridge server answers "host:devices": one line per
// device, the serial, a TAB, the state and an LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// At most this many devices are taken from one list.
inline constexpr int kMaxBridgeDevices = 32;

// The serials of the lines whose state is exactly "device", in list order, at most
// kMaxBridgeDevices of them (the rest are logged and left out). Lines without a TAB or
// without a serial before it are skipped; the last line may lack its LF.
std::vector<std::wstring> ParseDeviceList(std::wstring_view text);
