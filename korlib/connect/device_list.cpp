/*
 * Walks the device list by cutting one line at a time off the front of the view, copying out only
 * the serials that qualify.
 */
#include "korlib/connect/device_list.h"

#include "outside/jotter/jotter.h"

std::vector<std::wstring> ParseDeviceList(std::wstring_view text) {
    std::vector<std::wstring> serials;
    while (!text.empty()) {
        const std::size_t end = text.find(L'\n');
        const std::wstring_view line = text.substr(0, end);
        // Without an LF the rest of the view is the last line; removing all of it ends the loop.
        text.remove_prefix(end == std::wstring_view::npos ? text.size() : end + 1);

        const std::size_t tab = line.find(L'\t');
        // A line without a serial names no device that could be reached.
        if (tab == std::wstring_view::npos || tab == 0 || line.substr(tab + 1) != L"device") {
            continue;
        }
        // Tested only when another usable line turns up, so exactly 32 devices log nothing.
        if (serials.size() == kMaxBridgeDevices) {
            LOG_Error("[BridgeSocket] more than max device count(%d).%s:%d", kMaxBridgeDevices,
                      __FILE__, __LINE__);
            break;
        }
        serials.emplace_back(line.substr(0, tab));
    }
    return serials;
}
