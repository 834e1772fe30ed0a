// Feeds arbitrary bytes to the device library's readers of what phones and the bridge
// server answer outside the request channel; the first byte picks the reader, the rest is
// the answer:
//   0  the Wi-Fi discovery answer datagram: a taken answer has every text ended in its field
//   1  the bridge server's device list: at most kMaxBridgeDevices serials, none empty
//   2  the package manager's install output, and the installer code of its failure text
//   3  the package manager's uninstall output
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "korlib/connect/companion_install_code.h"
#include "korlib/connect/device_list.h"
#include "korlib/connect/package_manager_output.h"
#include "korlib/connect/wifi_discovery.h"
#include "platform/base/text_convert.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

template <std::size_t N>
bool EndsInField(const wchar_t (&field)[N]) {
    return std::find(field, field + N, L'\0') != field + N;
}

void ReadDiscoveryAnswer(const std::uint8_t* data, std::size_t size) {
    WifiAnswer answer{};
    if (ReadWifiAnswer(data, size, &answer)) {
        Check(EndsInField(answer.model) && EndsInField(answer.secondText) &&
              EndsInField(answer.code));
    }
}

void ReadDeviceList(std::string_view text) {
    const std::vector<std::wstring> serials = ParseDeviceList(vexa::text::Utf8ToWide(text));
    Check(serials.size() <= static_cast<std::size_t>(kMaxBridgeDevices));
    for (const std::wstring& serial : serials) {
        Check(!serial.empty());
    }
}

void ReadInstall(std::string_view output) {
    const InstallOutputVerdict verdict = ReadInstallOutput(output);
    if (verdict.result != PackageManagerResult::kFailure) {
        Check(verdict.failureText.empty());
    }
    CompanionInstallCode(verdict.failureText);
    InstallOutputNamesPackage(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
        case 0:
            ReadDiscoveryAnswer(data + 1, size - 1);
            break;
        case 1:
            ReadDeviceList(rest);
            break;
        case 2:
            ReadInstall(rest);
            break;
        default:
            ReadUninstallOutput(rest);
            break;
    }
    return 0;
}
