// What the program knows of the phone's bulk data across its pages: the lock of each data
// kind (two threads never load one kind at once) and the
// program-wide "loaded" flags that the pages read and clear.
#pragma once

#include <atomic>
#include <mutex>

#include "common/vm_messages.h"

using vexa::PageType;

// The page result a loader reports: 1 loaded, 0 failed, 2 cancelled.
inline constexpr int kPageDataFailed = 0;
inline constexpr int kPageDataLoaded = 1;
inline constexpr int kPageDataCancelled = 2;

// A data system's load result (0 loaded, 2 cancelled, anything else failed) as a page result.
inline int PageResultOf(int loadResult) {
    return loadResult == 0   ? kPageDataLoaded
           : loadResult == 2 ? kPageDataCancelled
                             : kPageDataFailed;
}

struct PhoneDataLocks {
    std::mutex appsAndThemes;
    std::mutex contacts;
    std::mutex callRecords;
    std::mutex shortMessages;
    std::mutex mediaMessages;
    std::mutex photos;
};

// Set by each load (the themes flag only by a successful one); read and cleared by pages.
struct PhoneDataLoadState {
    std::atomic<int> apps{0};
    std::atomic<int> contacts{0};
    std::atomic<int> callRecords{0};
    std::atomic<int> shortMessages{0};
    std::atomic<int> mediaMessages{0};
    std::atomic<int> photos{0};
    std::atomic<int> themes{0};
};

PhoneDataLocks& ThePhoneDataLocks();
PhoneDataLoadState& ThePhoneDataLoadState();
