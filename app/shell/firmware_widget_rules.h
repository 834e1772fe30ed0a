// The decisions of the firmware widget that need no window: the text that ends a check, the
// file name of a firmware download, and where an offered firmware fits on the phone.
#pragma once

#include <cstdint>
#include <string>

#include "app/shell/phone_firmware_check.h"

namespace vexa::shell {

// Where an offer came from.
enum FirmwareSource {
    FW_SOURCE_LOCAL_FILE = 0,
    FW_SOURCE_CHECK = 1,
    FW_SOURCE_WEB = 2,
};

// String numbers of the check's end.
enum FirmwareCheckText : unsigned {
    kUnknownErrorText = 149,
    kNewestVersionText = 150,
    kFileOpenFailedText = 151,
    kNetworkFailedText = 152,
    kVersionUnparsableText = 153,
    kNoVersionAvailableText = 1141,
};

// The text for a check that ended without an offer (0 for FW_CHECK_NEWER).
unsigned CheckResultTextId(int status, int switched);

// The file name of the download task: for a checked offer the address after its last "/"
// (else its last "\", else the whole address); for a web offer the version and ".zip";
// otherwise empty.
std::wstring FirmwareTaskFileName(FirmwareSource source, const std::wstring& url,
                                  const std::wstring& version);

// The size of an offer in megabytes as the widget shows it: sizeBytes shifted right by 20.
std::wstring MegabyteText(std::int32_t sizeBytes);

enum class FirmwarePlace {
    kPhoneStorage,
    kSdCard,
    kNoRoom,
};

// The bytes an offer of `megabyteText` megabytes needs: the leading decimal number of the
// text (0 when none) times 1048576, in 64 bits, so that no size can come out negative.
std::int64_t NeededBytes(const std::wstring& megabyteText);
// The phone storage when it has room, else a mounted SD card with room, else no room.
FirmwarePlace ChooseFirmwarePlace(std::int64_t needed, std::int64_t phoneFree, bool sdMounted,
                                  std::int64_t sdFree);

}  // namespace vexa::shell
