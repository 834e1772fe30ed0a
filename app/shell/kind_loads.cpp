/*
 * Lists one kind of phone data at a time through the current session, holding that kind's mutex
 * for the whole attempt. UnderKindLock takes the lock, finds the system and runs the given
 * operation; LoadLocked builds on it for systems whose list call already returns a load result.
 * Apps, photos and themes pass their own lambdas, because they add a step or start from a bool.
 */
#include "app/shell/kind_loads.h"

#include <atomic>
#include <mutex>

#include "app/shell/app_upgrade_info.h"
#include "app/shell/phone_data_state.h"
#include "common/appakg_system.h"
#include "common/call_record_system.h"
#include "common/connection_manager.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/photo_system.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "common/theme_system.h"

namespace {

// The same value as a failed list, so callers treat a missing session or system as an ordinary
// failure.
constexpr int kLoadFailed = 1;

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* manager = korGetBridge();
    return manager ? manager->GetSession() : nullptr;
}

// Runs load(system) on the session's system of one kind under that kind's lock; `failed`
// without a session or system.
template <class System, class Result, class Load>
Result UnderKindLock(std::mutex& lock, System* (vexa::TSession::*get)(), Result failed,
                     Load&& load) {
    // Locked before the session is looked up, so a caller that had to wait uses the session
    // current after the wait. The mutex is not recursive: load() must not call a loader that takes
    // the same lock.
    std::lock_guard guard(lock);
    vexa::TSession* session = CurrentSession();
    System* system = session ? (session->*get)() : nullptr;
    return system ? load(*system) : failed;
}

// A list operation whose result is the load result; the flag is set after every attempt.
template <class System>
int LoadLocked(std::mutex& lock, std::atomic<int>& loadedFlag, System* (vexa::TSession::*get)(),
               int (System::*list)()) {
    return UnderKindLock(lock, get, kLoadFailed, [&](System& system) {
        const int result = (system.*list)();
        // Set for results 1 and 2 as well, so it records an attempt, not a success. Without a
        // session or system this is not reached and the flag keeps its value.
        loadedFlag = 1;
        return result;
    });
}

}  // namespace

int LoadContactsLocked() {
    return LoadLocked(ThePhoneDataLocks().contacts, ThePhoneDataLoadState().contacts,
                      &vexa::TSession::GetContactSystem, &vexa::TContactSystem::LoadSimpleAll);
}

int LoadCallRecordsLocked() {
    return LoadLocked(ThePhoneDataLocks().callRecords, ThePhoneDataLoadState().callRecords,
                      &vexa::TSession::GetCallRecordSystem, &vexa::TCallRecordSystem::ListAll);
}

int LoadShortMsgsLocked() {
    return LoadLocked(ThePhoneDataLocks().shortMessages, ThePhoneDataLoadState().shortMessages,
                      &vexa::TSession::GetShortMsgSystem, &vexa::TShortMsgSystem::ListAll);
}

int LoadMmsLocked() {
    return LoadLocked(ThePhoneDataLocks().mediaMessages, ThePhoneDataLoadState().mediaMessages,
                      &vexa::TSession::GetMediaMsgSystem, &vexa::TMediaMsgSystem::ListAll);
}

int LoadAppsLocked() {
    // Apps and themes share this mutex, so their loads wait for each other.
    return UnderKindLock(ThePhoneDataLocks().appsAndThemes, &vexa::TSession::GetAppakgSystem,
                         kLoadFailed, [](vexa::TAppakgSystem& apps) {
                             const int result = apps.ListPackages();
                             if (result == 0) {
                                 // Runs only on a complete list, still under the lock and before
                                 // the flag is set; whoever sees this load set the flag knows the
                                 // check has returned.
                                 AppUpgradeInfo::RunUpgradeCheck();
                             }
                             ThePhoneDataLoadState().apps = 1;
                             return result;
                         });
}

bool LoadPhotosLocked() {
    // False stands both for a missing session or system and for a list that failed.
    return UnderKindLock(ThePhoneDataLocks().photos, &vexa::TSession::GetPhotoSystem, false,
                         [](vexa::TPhotoSystem& photos) {
                             const bool loaded = photos.ListAll();
                             ThePhoneDataLoadState().photos = 1;
                             return loaded;
                         });
}

int LoadThemesLocked() {
    return UnderKindLock(ThePhoneDataLocks().appsAndThemes, &vexa::TSession::GetThemeSystem,
                         kLoadFailed, [](vexa::TThemeSystem& themes) {
                             if (!themes.ListAll()) {
                                 // Returns before the flag is touched, so an earlier successful
                                 // load stays recorded.
                                 return kLoadFailed;
                             }
                             ThePhoneDataLoadState().themes = 1;
                             return 0;
                         });
}
