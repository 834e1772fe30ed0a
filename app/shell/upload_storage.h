// Where on the phone a file from the PC goes: the roots of the phone storage and the SD
// card, the session's temporary package path, and the choice between the two storages for
// one file by the user's preference and the free space. Every call asks the current session.
#pragma once

#include <cstdint>
#include <string>

// The root of the storage, empty when it is not mounted; false without a session or file
// system. The path is emptied first.
bool GetPhoneStoragePath(std::wstring& path);
bool GetSdCardPath(std::wstring& path);
// The phone storage's root when it is mounted, else the SD card's, else empty; false
// without a session.
bool GetDefaultStorageRoot(std::wstring& path);
// The session's temporary package path while a connected session exists.
bool GetTempApkPath(std::wstring& path);

enum UploadStorage : int { kUploadToPhoneStorage = 0, kUploadToSdCard = 1 };

enum UploadChoice : int {
    kUploadToChosen = 0,             // path: the preferred storage, or the only mounted one
    kUploadRootUnreadable = 1,       // the chosen storage's root could not be read
    kUploadNoStorage = 2,            // neither storage is mounted; path unchanged
    kUploadMovedToPhoneStorage = 3,  // preferred SD card lacks room, the phone storage has it
    kUploadMovedToSdCard = 4,        // preferred phone storage lacks room, the SD card has it
};

// What the choice needs to know of the phone.
struct StorageSpace {
    bool phoneMounted = false;
    bool sdCardMounted = false;
    std::int64_t phoneFree = 0;
    std::int64_t sdCardFree = 0;
};

struct StorageChoice {
    UploadChoice code = kUploadNoStorage;
    UploadStorage storage = kUploadToPhoneStorage;  // meaningful unless kUploadNoStorage
};

// The preferred storage takes the file when it has at least `size` bytes free; the other
// one only when it has more than `size` bytes free. Sizes are 64-bit: a file of 2 GiB or
// more is weighed like any other.
StorageChoice ChooseStorage(int preference, std::int64_t size, const StorageSpace& space);

// The choice against the current phone; path receives the chosen root (unchanged for
// kUploadNoStorage and for a preference that is neither storage, which gives 0).
int ChooseUploadStorage(int preference, std::int64_t size, std::wstring& path);
