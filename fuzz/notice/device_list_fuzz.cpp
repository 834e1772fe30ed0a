// Arbitrary bytes as what the adb server sends on the device watch's tracking connection,
// arriving in pieces (the first byte sets their size): every list is taken once whole, what
// is left waits for more, and each device read has a serial and a one-word state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "notice/service/bridge_client.h"

using vexa::notice::DeviceList;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] % 64 + 1;
    std::string pending;
    for (std::size_t at = 1; at < size; at += piece) {
        pending.append(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
        const std::size_t before = pending.size();
        std::vector<DeviceList> lists;
        if (!vexa::notice::TakeDeviceLists(pending, lists)) {
            return 0;  // the watch closes the connection
        }
        Check(pending.size() <= before);
        Check(lists.empty() || pending.size() < before);
        for (const DeviceList& list : lists) {
            for (const auto& [serial, state] : list) {
                Check(!serial.empty() && serial.find_first_of("\t\n") == std::string::npos);
                Check(state.find_first_of(" \t\r\n") == std::string::npos);
            }
        }
    }
    return 0;
}
