/*
 * Chooses phone memory or the SD card for an install from storage figures that may be missing, and
 * the place for a second try.
 */
#include "korlib/connect/install_place.h"

InstallPlace ChooseMemoryFirst(const std::optional<PhoneStorageFigures>& figures) {
    // With a total of 1000, 101 free gives phone memory and 100 gives the SD card; 0 free counts
    // as phone memory again.
    if (!figures || figures->dataFree == 0 ||
        static_cast<double>(figures->dataFree) > 0.1 * static_cast<double>(figures->dataTotal)) {
        return InstallPlace::kPhoneMemory;
    }
    return InstallPlace::kSdCard;
}

InstallPlace ChooseSdCardFirst(const std::optional<PhoneStorageFigures>& figures) {
    return figures && figures->sdCardFree > kMinSdCardFreeForInstall ? InstallPlace::kSdCard
                                                                     : InstallPlace::kPhoneMemory;
}

std::optional<InstallPlace> RetryPlace(bool sdCardFirst,
                                       const std::optional<PhoneStorageFigures>& figures) {
    if (sdCardFirst) {
        return InstallPlace::kPhoneMemory;
    }
    if (figures && figures->sdCardMounted) {
        return InstallPlace::kSdCard;
    }
    return std::nullopt;
}
