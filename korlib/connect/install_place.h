// Where "pm install" puts a package: phone memory ("-f") or the SD card ("-s"), chosen
// from the phone's free storage, and where a failed install is tried once more.
#pragma once

#include <optional>

#include "korlib/connect/current_session.h"

enum class InstallPlace { kPhoneMemory, kSdCard };

// The SD card is chosen first only when it has more than this free.
inline constexpr std::uint64_t kMinSdCardFreeForInstall = 0xA00000;

// Phone memory first: phone memory unless the figures are known and the data partition
// has some but at most a tenth of its size free.
InstallPlace ChooseMemoryFirst(const std::optional<PhoneStorageFigures>& figures);
// SD card first: the SD card when it is known to have more than kMinSdCardFreeForInstall
// free, else phone memory.
InstallPlace ChooseSdCardFirst(const std::optional<PhoneStorageFigures>& figures);
// The place of the second attempt after a failure that named its reason: for phone memory
// first the SD card when one is mounted (else none), for SD card first phone memory.
std::optional<InstallPlace> RetryPlace(bool sdCardFirst,
                                       const std::optional<PhoneStorageFigures>& figures);
