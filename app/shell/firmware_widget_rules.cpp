/*
 * Small calculations for offering and storing a firmware: the text for a check result, the file
 * name of a download, its size and the storage that can take it. Each function works from its
 * arguments alone.
 */
#include "app/shell/firmware_widget_rules.h"

#include <cstdint>

namespace vexa::shell {

unsigned CheckResultTextId(int status, int switched) {
    switch (status) {
        case FW_CHECK_NEWER:
            return 0;
        case FW_CHECK_NETWORK_FAILED:
            return kNetworkFailedText;
        case FW_CHECK_FILE_FAILED:
            return kFileOpenFailedText;
        case FW_CHECK_NONE:
            return switched ? kNoVersionAvailableText : kNewestVersionText;
        default:
            return kUnknownErrorText;
    }
}

std::wstring FirmwareTaskFileName(FirmwareSource source, const std::wstring& url,
                                  const std::wstring& version) {
    if (source == FW_SOURCE_WEB) {
        return version + L".zip";
    }
    if (source != FW_SOURCE_CHECK) {
        return std::wstring();
    }
    // A backslash counts only when there is no slash: "a/b/fw.zip" gives "fw.zip". A URL that ends
    // in its separator gives an empty name.
    auto separator = url.rfind(L'/');
    if (separator == std::wstring::npos) {
        separator = url.rfind(L'\\');
    }
    return separator == std::wstring::npos ? url : url.substr(separator + 1);
}

// Rounds down, so 1572864 bytes, one and a half megabytes, give "1".
std::wstring MegabyteText(std::int32_t sizeBytes) {
    return std::to_wstring(sizeBytes >> 20);
}

// Reads the leading digits only: "12 MB" gives 12582912, and a text without a leading digit gives
// 0.
std::int64_t NeededBytes(const std::wstring& megabyteText) {
    std::int64_t megabytes = 0;
    for (const wchar_t c : megabyteText) {
        if (c < L'0' || c > L'9') {
            break;
        }
        // Keeps megabytes * 10 + 9 within INT64_MAX >> 20, so neither the next digit nor the final
        // shift can overflow.
        if (megabytes > ((INT64_MAX >> 20) - 9) / 10) {
            return INT64_MAX;  // more than any storage holds
        }
        megabytes = megabytes * 10 + (c - L'0');
    }
    return megabytes << 20;
}

// Phone storage wins when both have room, and an exact fit is enough.
FirmwarePlace ChooseFirmwarePlace(std::int64_t needed, std::int64_t phoneFree, bool sdMounted,
                                  std::int64_t sdFree) {
    if (phoneFree >= needed) {
        return FirmwarePlace::kPhoneStorage;
    }
    if (sdMounted && sdFree >= needed) {
        return FirmwarePlace::kSdCard;
    }
    return FirmwarePlace::kNoRoom;
}

}  // namespace vexa::shell
