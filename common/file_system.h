// The phone's files in a session: the storage areas with their state and sizes, folder
// listings, changes to the tree, and file transfers between the PC and the phone (over
// Wi-Fi on the bulk channels, over USB through the debug bridge's file sync). Reached
// through TSession::GetFileSystem, owned by the session.
//
// The listing belongs to the system: a successful ListFolder replaces it, every storage
// refresh empties it, and an upload keeps it. Pointers from GetAt are valid until then.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include <cstdint>
#include <string>

#include "common/file_item.h"
#include "common/korlib_api.h"
#include "common/korlib_callbacks.h"

namespace vexa {

// The further figures the phone reports for a storage area, passed on unchanged.
struct SdCardDetail {
    std::int64_t figures[4] = {};  // figures 2 to 5 of the SD card
};
struct PhoneStorageDetail {
    std::int64_t figures[5] = {};  // figures 2 to 6 of the phone storage
};

class TFileSystem {
  public:
    // Slot 0: frees the listing.
    virtual ~TFileSystem() = default;

    // Slots 1-5: the SD card as last refreshed. The path is empty while it is not mounted.
    virtual bool IsSdCardMounted() const = 0;
    virtual const wchar_t* GetSdCardPath() const = 0;
    virtual std::int64_t GetSdCardTotal() const = 0;
    virtual std::int64_t GetSdCardFree() const = 0;
    virtual void GetSdCardDetail(SdCardDetail* detail) const = 0;
    // Slots 6-10: the phone storage, the same way.
    virtual bool IsPhoneStorageMounted() const = 0;
    virtual const wchar_t* GetPhoneStoragePath() const = 0;
    virtual std::int64_t GetPhoneStorageTotal() const = 0;
    virtual std::int64_t GetPhoneStorageFree() const = 0;
    virtual void GetPhoneStorageDetail(PhoneStorageDetail* detail) const = 0;

    // Slot 11: copies a phone file to a local path. The local path receives the file only
    // once it arrived whole; a failed or stopped download leaves what was there before.
    // The callback (may be null) gets (file size, bytes so far, user); false stops.
    virtual bool DownloadFile(const wchar_t* phonePath, const wchar_t* localPath,
                              ProgressCallback progress, void* user) = 0;
    // Slot 12: removes a phone file or folder.
    virtual bool DeleteFile(const wchar_t* phonePath) = 0;
    // Slot 13: renames or moves a phone path; CancelTransfer may end the wait.
    virtual bool RenameFile(const wchar_t* from, const wchar_t* to) = 0;
    // Slot 14: copies a phone path; CancelTransfer may end the wait.
    virtual bool CopyFile(const wchar_t* from, const wchar_t* to) = 0;
    // Slot 15: copies a local file to the phone path. When the target folder lists that
    // path already, the name gets "_n" before its extension (at its end without one), n
    // counting from 1 until it is free; phonePath then receives the path used.
    virtual bool UploadFile(const wchar_t* localPath, std::wstring& phonePath,
                            ProgressCallback progress, void* user) = 0;
    // Slot 16: creates a phone folder; the phone must confirm the exact path.
    virtual bool CreateFolder(const wchar_t* phonePath) = 0;
    // Slot 17: CreateFolder of parent + "/" + name.
    virtual bool CreateSubFolder(const wchar_t* parent, const wchar_t* name) = 0;
    // Slot 18: replaces the listing with the entries of a phone folder, without hidden
    // ones (a name that starts with "." or the hidden attribute). The password goes to the
    // phone with the request.
    virtual bool ListFolder(const wchar_t* folder, const wchar_t* password) = 0;
    // Slots 19 and 20: the listing; GetAt gives null outside it.
    virtual int GetCount() const = 0;
    virtual FileItem* GetAt(int i) const = 0;

    // Slot 21: refreshes the phone storage, then the SD card; true when both were read.
    virtual bool RefreshStorage() = 0;
    // Slots 22-24: refresh one storage area. Each empties the listing.
    virtual bool RefreshPhoneStorage() = 0;
    virtual bool RefreshSdCard() = 0;
    virtual bool RefreshDataPartition() = 0;
    // Slots 25 and 26: the application-data partition as last refreshed.
    virtual std::int64_t GetDataPartitionTotal() const = 0;
    virtual std::int64_t GetDataPartitionFree() const = 0;
    // Slot 27: ends a rename or copy that waits for the phone, from another thread; the
    // waiting call then returns true. Transfers stop through their progress callback.
    virtual void CancelTransfer() = 0;
    // Slot 28: over USB, whether something exists at the phone path; false over Wi-Fi.
    virtual bool PhoneFileExists(const wchar_t* phonePath) = 0;
};

// Where a listed phone entry goes when it is downloaded into a local folder: the folder,
// "/" and the entry's name, the part of its phone path after the last "/". False, with out
// untouched, for a name that could lead anywhere else: empty, "." or "..".
KORLIB_API bool LocalPathInFolder(const std::wstring& folder, const std::wstring& phonePath,
                                  std::wstring& out);

}  // namespace vexa
