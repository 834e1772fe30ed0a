// The simulated phone's file tree: a host folder that stands for the phone's "/", the
// same folder the debug-bridge face serves, so that a file pushed over USB is listed on
// the phone channel and the other way round. It knows the phone's storage areas (the
// phone storage, the SD card inside it and the application-data partition) and reports
// their sizes, and it can fill itself with the sample phone's files.
//
// Paths never leave the folder: adb::PhoneFiles refuses ".." and follows no link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "phonesim/adb/phone_files.h"

namespace vexa::phonesim {

// Roots of the storage areas on the sample phone.
inline constexpr const char* kPhoneStorageRoot = "/mnt/sdcard";
inline constexpr const char* kSdCardRoot = "/mnt/sdcard/external_sd";
inline constexpr const char* kDataPartitionRoot = "/data";

// The sample phone's folder of many files, and its folder with a long path.
inline constexpr const char* kManyFilesFolder = "/mnt/sdcard/Documents/Many";
inline constexpr int kManyFilesCount = 600;
inline constexpr std::size_t kLongFolderPathLength = 250;

struct StorageArea {
    std::string root;
    std::string state = "mounted";  // as the phone reports it; "mounted" when usable
    std::uint64_t total = 0;        // bytes
    std::uint64_t system = 0;       // bytes the system takes beside the total (phone storage)
};

// What the phone reports of a storage area: its state, root and seven figures in bytes:
// total, free, then what the content kinds take (by file name extension), for the phone
// storage system, pictures, video, music, apps; for the SD card music, pictures, video,
// apps, 0; none for the application-data partition. Used: the bytes its files take.
struct StorageReport {
    std::string state;
    std::string root;
    std::int64_t figures[7] = {};
    std::uint64_t used = 0;
};

enum class StorageKind { kPhoneStorage, kSdCard, kDataPartition };

class PhoneFileTree {
  public:
    // hostRoot: an existing folder. The storage roots are made in it.
    explicit PhoneFileTree(std::filesystem::path hostRoot);

    const adb::PhoneFiles& Files() const { return files_; }
    const std::filesystem::path& HostRoot() const { return files_.hostRoot(); }

    // Free bytes are the total less what the files below the root take (another storage
    // area inside it not counted).
    StorageReport Report(StorageKind kind) const;
    void SetState(StorageKind kind, std::string state);
    void SetTotal(StorageKind kind, std::uint64_t total);

    // Writes the sample phone's folders and files where they are missing: pictures, text
    // files, a file with a Chinese name, a hidden file, a folder of kManyFilesCount files,
    // a folder whose path is kLongFolderPathLength characters long, a folder named
    // "external_sd" away from the card's own root (the extras all below "Documents").
    void FillSample() const;

    // Fault switch: the next delete, rename (of that source path) or upload of exactly this
    // phone path fails, once. Any thread.
    void FailNextChange(const std::string& phonePath);
    // True, and the switch is spent, when the next change of this path is to fail.
    bool TakeChangeFailure(const std::string& phonePath);

  private:
    StorageArea& Area(StorageKind kind);
    const StorageArea& Area(StorageKind kind) const;

    adb::PhoneFiles files_;
    mutable std::mutex mutex_;  // the storage areas and the fault switch
    std::vector<StorageArea> areas_;
    std::vector<std::string> failingChanges_;
};

}  // namespace vexa::phonesim
