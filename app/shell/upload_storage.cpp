/*
 * Decides whether an upload goes to the phone's storage or its SD card, and finds the matching
 * root path. ChooseUploadStorage gathers the mount state and free space, lets ChooseStorage decide
 * from those numbers alone, and then looks up the root. The remaining functions answer single path
 * questions.
 */
#include "app/shell/upload_storage.h"

#include "app/ui/phone_session_queries.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"

namespace {

bool StorageRoot(UploadStorage storage, std::wstring& path) {
    // Cleared first, so a failed query leaves an empty path, not an old one.
    path.clear();
    std::wstring phone;
    std::wstring sdCard;
    if (!GetStorageRoots(phone, sdCard)) {
        return false;
    }
    path = storage == kUploadToPhoneStorage ? phone : sdCard;
    return true;
}

}  // namespace

bool GetPhoneStoragePath(std::wstring& path) {
    return StorageRoot(kUploadToPhoneStorage, path);
}

bool GetSdCardPath(std::wstring& path) {
    return StorageRoot(kUploadToSdCard, path);
}

bool GetDefaultStorageRoot(std::wstring& path) {
    bool phoneMounted = false;
    bool sdCardMounted = false;
    if (GetStorageMountState(phoneMounted, sdCardMounted) == 0) {
        return false;
    }
    // With nothing mounted the call succeeds with an empty path, so callers must check the path as
    // well as the result. With both mounted, the phone storage wins.
    if (!phoneMounted && !sdCardMounted) {
        path.clear();
        return true;
    }
    return StorageRoot(phoneMounted ? kUploadToPhoneStorage : kUploadToSdCard, path);
}

bool GetTempApkPath(std::wstring& path) {
    path.clear();
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    if (!session || !session->IsConnected()) {
        return false;
    }
    const wchar_t* temporary = session->GetTempApkPath();
    path = temporary ? temporary : L"";
    return true;
}

StorageChoice ChooseStorage(int preference, std::int64_t size, const StorageSpace& space) {
    if (!space.phoneMounted && !space.sdCardMounted) {
        return {kUploadNoStorage, kUploadToPhoneStorage};
    }
    const bool toPhone = preference == kUploadToPhoneStorage;
    const bool preferredMounted = toPhone ? space.phoneMounted : space.sdCardMounted;
    const bool otherMounted = toPhone ? space.sdCardMounted : space.phoneMounted;
    const std::int64_t preferredFree = toPhone ? space.phoneFree : space.sdCardFree;
    const std::int64_t otherFree = toPhone ? space.sdCardFree : space.phoneFree;
    const UploadStorage preferred = toPhone ? kUploadToPhoneStorage : kUploadToSdCard;
    const UploadStorage other = toPhone ? kUploadToSdCard : kUploadToPhoneStorage;

    // The other storage is taken here without comparing sizes, and the code does not report a
    // move.
    if (!preferredMounted) {
        return {kUploadToChosen, other};
    }
    // With 300 free on the preferred phone storage and 800 on the card, a size of 300 stays, 500
    // moves to the card, and 800 stays because the other side must have strictly more room. An
    // upload that fits neither therefore keeps the preferred storage.
    if (size <= preferredFree || !otherMounted || size >= otherFree) {
        return {kUploadToChosen, preferred};
    }
    return {toPhone ? kUploadMovedToSdCard : kUploadMovedToPhoneStorage, other};
}

int ChooseUploadStorage(int preference, std::int64_t size, std::wstring& path) {
    // Any other preference returns the ordinary code and leaves path as the caller set it.
    if (preference != kUploadToPhoneStorage && preference != kUploadToSdCard) {
        return kUploadToChosen;
    }
    StorageSpace space;
    if (GetStorageMountState(space.phoneMounted, space.sdCardMounted) == 0) {
        space = {};
    }
    // Free space is asked for only where the storage is mounted.
    space.phoneFree = space.phoneMounted ? GetPhoneStorageFreeSpace() : 0;
    space.sdCardFree = space.sdCardMounted ? GetSdCardFreeSpace() : 0;
    const StorageChoice choice = ChooseStorage(preference, size, space);
    if (choice.code == kUploadNoStorage) {
        return kUploadNoStorage;
    }
    // A local string is used because StorageRoot clears its argument; path changes only on
    // success.
    std::wstring root;
    if (!StorageRoot(choice.storage, root)) {
        return kUploadRootUnreadable;
    }
    path = root;
    return choice.code;
}
