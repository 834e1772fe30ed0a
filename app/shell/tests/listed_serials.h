// The serials a device check hands out, in its order, for the tests to compare.
#pragma once

#include <string>
#include <vector>

#include "app/shell/device_check_thread.h"

inline std::vector<std::wstring> ListedSerials(CDeviceCheckThread& check) {
    vexa::DeviceRecord records[vexa::kMaxDeviceRecords];
    int count = vexa::kMaxDeviceRecords;
    check.GetRecords(records, &count);
    std::vector<std::wstring> serials;
    for (int i = 0; i < count; ++i) {
        serials.emplace_back(records[i].serial);
    }
    return serials;
}
