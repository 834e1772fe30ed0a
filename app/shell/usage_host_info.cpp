/*
 * Fills the fixed-size record that describes this program, the phone and the proxy to the
 * usage-statistics library. MakeUsageHostInfo zeroes the whole record before SetField copies texts
 * in, so a field it skips reads as an empty string. MakeStartupHostInfo calls it with no phone
 * facts.
 */
#include "app/shell/usage_host_info.h"

#include <cstring>

#include "app/ui/common_util.h"
#include "platform/base/text_convert.h"

namespace vexa::shell {

namespace {

// Narrow text in the ANSI code page, cut to the field less its terminator.
template <std::size_t N>
void SetField(char (&field)[N], const std::wstring& text) {
    const std::string narrow = vexa::text::WideToAnsi(text);
    // Clearing first and copying at most N - 1 bytes keeps a terminator: 40 bytes of text in a
    // 32-byte field leave 31.
    std::memset(field, 0, N);
    std::memcpy(field, narrow.data(), std::min(narrow.size(), N - 1));
}

std::wstring OrZero(const std::wstring& text) {
    return text.empty() ? std::wstring(L"0") : text;
}

}  // namespace

UsageHostInfo MakeUsageHostInfo(HostMoment moment, const HostPhoneFacts& phone,
                                const std::wstring& programVersion, const std::wstring& proxy) {
    UsageHostInfo info;
    std::memset(&info, 0, sizeof(info));
    const bool startup = moment == HostMoment::Startup;
    SetField(info.phoneModel, startup ? L"0" : OrZero(phone.model));
    SetField(info.firmwareVersion, startup ? L"0" : OrZero(phone.firmwareVersion));
    SetField(info.platformType, startup ? L"0" : OrZero(phone.platformType));
    SetField(info.productId, L"10008");
    SetField(info.programVersion, programVersion);
    // At start-up these two stay empty instead of reading "0".
    if (!startup) {
        SetField(info.deviceId, OrZero(phone.deviceId));
        SetField(info.phoneState, L"0");
    }
    SetField(info.proxy, proxy);
    return info;
}

UsageHostInfo MakeStartupHostInfo() {
    return MakeUsageHostInfo(HostMoment::Startup, {}, CModulePath::GetFileVersion(),
                             CCommonUtil::GetProxySettings().server);
}

}  // namespace vexa::shell
