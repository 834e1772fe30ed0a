/*
 * Loads page data on background threads, one per page slot, and cancels loads from a single
 * further thread. RequestLoad starts RunLoader, which waits for a running cancel, loads what the
 * page lacks and reports through postLoaded_ on its own thread. CancelLoading starts RunCancel,
 * which repeats cancel calls until that page's loader ends. mutex_ guards the thread handles, the
 * running flags and cancelPage_; ended_ is signalled when a loader or the canceller finishes.
 */
#include "app/shell/load_data_helper.h"

#include "app/shell/kind_loads.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/phone_session_queries.h"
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
#include "outside/jotter/jotter.h"

namespace {

// Null also for a session that exists but is no longer connected.
vexa::TSession* ConnectedSession() {
    vexa::IConnectionManager* manager = korGetBridge();
    vexa::TSession* session = manager ? manager->GetSession() : nullptr;
    return session && session->IsConnected() ? session : nullptr;
}

// A missing system counts as not loaded, so callers need no null check of their own before
// dereferencing one that is loaded.
template <class System>
bool Loaded(System* system) {
    return system && system->IsLoaded();
}

template <class System>
void ClearCache(System* system) {
    if (system) {
        system->Clear();
    }
}

void ClearContacts(vexa::TContactSystem* contacts) {
    if (contacts) {
        contacts->Clear();
        contacts->ClearGroups();
    }
}

// The page result of a page of one kind: loaded when its data is cached and no reload is
// asked (noted in the log when a note is given), else what load() gives.
template <class System, class Load>
int CachedOrLoaded(System* system, bool reload, Load&& load, const char* cachedNote = nullptr) {
    if (Loaded(system) && !reload) {
        if (cachedNote) {
            LOG_Info("%s", cachedNote);
        }
        return kPageDataLoaded;
    }
    return load();
}

// One round of cancel calls for a page of one kind: false when its data is there already.
template <class System>
bool CancelIfLoading(System* system) {
    if (Loaded(system)) {
        return false;
    }
    if (system) {
        system->CancelRequest();
    }
    // Also true for a missing system: nothing could be called, but the canceller keeps looping
    // until the loader ends.
    return true;
}

}  // namespace

CLoadDataHelper::CLoadDataHelper(PostLoaded postLoaded) : postLoaded_(std::move(postLoaded)) {}

CLoadDataHelper::~CLoadDataHelper() {
    // The threads use this object, and destroying a joinable std::thread ends the program. Nothing
    // is cancelled here, so a running load is waited out.
    WaitAll();
}

// `known` turns false when the question cannot be answered: no connected session, a page without
// data here, or a contacts page whose service version could not be asked.
bool CLoadDataHelper::IsLoaded(PageType page, bool& known) {
    known = true;
    vexa::TSession* session = ConnectedSession();
    if (!session) {
        known = false;
        return false;
    }
    switch (page) {
        case vexa::kPageContacts: {
            bool above = false;
            known = IsServiceMajorVersionAboveOne(above) == 1;
            return known && Loaded(session->GetContactSystem());
        }
        // All three lists must be cached; with one missing the page counts as not loaded, and
        // LoadMessagesPage then fetches just that one.
        case vexa::kPageMessages:
            return Loaded(session->GetContactSystem()) && Loaded(session->GetShortMsgSystem()) &&
                   Loaded(session->GetMediaMsgSystem());
        case vexa::kPageApps:
            return Loaded(session->GetAppakgSystem());
        case vexa::kPagePictures:
            return Loaded(session->GetPhotoSystem());
        case vexa::kPageThemes:
            return Loaded(session->GetThemeSystem());
        default:
            known = false;
            return false;
    }
}

void CLoadDataHelper::ClearLoadedCaches(PageType page) {
    vexa::TSession* session = ConnectedSession();
    if (!session) {
        return;
    }
    switch (page) {
        case vexa::kPageContacts: {
            bool above = false;
            // Call records are cleared here only for a service of major version above one.
            if (IsServiceMajorVersionAboveOne(above) == 1 && above &&
                Loaded(session->GetCallRecordSystem())) {
                session->GetCallRecordSystem()->Clear();
            }
            if (Loaded(session->GetContactSystem())) {
                ClearContacts(session->GetContactSystem());
            }
            break;
        }
        case vexa::kPageMessages:
            if (Loaded(session->GetContactSystem())) {
                ClearContacts(session->GetContactSystem());
            }
            if (Loaded(session->GetShortMsgSystem())) {
                session->GetShortMsgSystem()->Clear();
            }
            if (Loaded(session->GetMediaMsgSystem())) {
                session->GetMediaMsgSystem()->Clear();
            }
            break;
        case vexa::kPageApps:
            ClearCache(session->GetAppakgSystem());
            break;
        case vexa::kPagePictures:
            ClearCache(session->GetPhotoSystem());
            break;
        case vexa::kPageThemes:
            ClearCache(session->GetThemeSystem());
            break;
        default:
            break;
    }
}

void CLoadDataHelper::RequestLoad(PageType page, bool reload) {
    // The page is used as an index into the loader arrays, so it must stay below kPageSlots; the
    // home page and anything before it are left out.
    if (page <= vexa::kPageHome || page >= kPageSlots || !ConnectedSession()) {
        return;
    }
    bool known = false;
    if (IsLoaded(page, known) && !reload) {
        return;
    }
    if (!known && page == vexa::kPageContacts) {
        return;  // the service version could not be asked: nothing at all is done
    }
    std::unique_lock lock(mutex_);
    // No loader starts during a cancel. A reload request still empties the caches, so the next
    // request finds nothing cached and loads afresh.
    if (cancelRunning_) {
        if (reload) {
            // Clearing does not need mutex_, and the canceller needs it to finish.
            lock.unlock();
            ClearLoadedCaches(page);
        }
        return;
    }
    // A second request for a page that is still loading is dropped, even when it asks for a
    // reload.
    if (loaderRunning_[page]) {
        return;
    }
    // An ended thread stays joinable until joined, and assigning over it would end the program.
    // Joining under the lock cannot deadlock: the flag is cleared in the loader's last locked
    // section, so it no longer needs mutex_.
    if (loaders_[page].joinable()) {
        loaders_[page].join();  // ended: only its handle is left
    }
    // Set before the thread exists, so a cancel requested right afterwards already sees a running
    // loader.
    loaderRunning_[page] = true;
    loaders_[page] = std::thread([this, page, reload] { RunLoader(page, reload); });
}

void CLoadDataHelper::RunLoader(PageType page, bool reload) {
    {
        DeviceOperationScope operation(__FILE__, __LINE__);
        // On false WaitForCancelOf has already posted the cancelled result, so nothing more is
        // posted here.
        if (operation && WaitForCancelOf(page)) {
            if (ConnectedSession()) {
                LoadPage(page, reload);
            }
        }
    }
    // The inner block has ended, so the device operation is over before waiters learn that the
    // loader is done. A flag left set would block later loads of this page and keep the canceller
    // waiting.
    std::lock_guard lock(mutex_);
    loaderRunning_[page] = false;
    ended_.notify_all();
}

void CLoadDataHelper::LoadPage(PageType page, bool reload) {
    switch (page) {
        case vexa::kPageContacts:
            LoadContactsPage(reload);
            break;
        case vexa::kPageMessages:
            LoadMessagesPage(reload);
            break;
        case vexa::kPageApps:
            postLoaded_(page, CachedOrLoaded(ConnectedSession()->GetAppakgSystem(), reload,
                                             [] { return PageResultOf(LoadAppsLocked()); }));
            break;
        case vexa::kPagePictures:
            // A bool cannot tell a cancel from a success, so a photo load cancelled midway is
            // posted as kPageDataLoaded.
            postLoaded_(page,
                        CachedOrLoaded(
                            ConnectedSession()->GetPhotoSystem(), reload,
                            [] { return LoadPhotosLocked() ? kPageDataLoaded : kPageDataFailed; },
                            "ePagePicture.....PostMessage"));
            break;
        case vexa::kPageThemes:
            postLoaded_(page, CachedOrLoaded(ConnectedSession()->GetThemeSystem(), reload,
                                             [] { return PageResultOf(LoadThemesLocked()); }));
            break;
        default:
            break;
    }
}

// Loads call records first, then contacts, and posts one result. A failure of the call records is
// only logged, so with results 1 and then 0 the page is posted as PageResultOf(0).
void CLoadDataHelper::LoadContactsPage(bool reload) {
    vexa::TSession* session = ConnectedSession();
    session->GetDeviceInfoSystem();
    vexa::TCallRecordSystem* calls = session->GetCallRecordSystem();
    vexa::TContactSystem* contacts = session->GetContactSystem();
    // Both caches are emptied before the first load, so a cancel during the call records leaves no
    // old contacts behind.
    if (reload) {
        if (calls) {
            calls->Clear();
        }
        ClearContacts(contacts);
    }
    if (!Loaded(calls) || reload) {
        const int result = LoadCallRecordsLocked();
        if (result == 2) {
            postLoaded_(vexa::kPageContacts, kPageDataCancelled);
            return;
        }
        if (result == 1) {
            LOG_Error("[CLoadDataHelper]Load Call Record Failed.%s : %d", __FILE__, __LINE__);
        }
    }
    // Cached contacts are enough for a loaded page, even when the call records have just failed.
    if (Loaded(contacts) && !reload) {
        postLoaded_(vexa::kPageContacts, kPageDataLoaded);
        return;
    }
    postLoaded_(vexa::kPageContacts, PageResultOf(LoadContactsLocked()));
}

// Loads contacts, short messages and media messages in this order, skipping what is cached. If
// only the media messages failed, the next request without reload therefore fetches them alone.
void CLoadDataHelper::LoadMessagesPage(bool reload) {
    vexa::TSession* session = ConnectedSession();
    session->GetDeviceInfoSystem();
    vexa::TContactSystem* contacts = session->GetContactSystem();
    vexa::TShortMsgSystem* sms = session->GetShortMsgSystem();
    vexa::TMediaMsgSystem* mms = session->GetMediaMsgSystem();
    if (reload) {
        ClearContacts(contacts);
        if (sms) {
            sms->Clear();
        }
        if (mms) {
            mms->Clear();
        }
    }
    if (!Loaded(contacts) || reload) {
        const int result = LoadContactsLocked();
        if (result == 2) {
            postLoaded_(vexa::kPageMessages, kPageDataCancelled);
            return;
        }
        if (result == 1) {
            // The message lists then show numbers in place of names.
            LOG_Error("[CLoadDataHelper]Load Contact Failed , Can not show name in message %s:%d",
                      __FILE__, __LINE__);
        }
    }
    if (!Loaded(sms) || reload) {
        // Unlike the contacts, this list is required: a result of 1 or 2 ends the page and the
        // media messages are not tried.
        if (const int result = LoadShortMsgsLocked(); result != 0) {
            postLoaded_(vexa::kPageMessages, PageResultOf(result));
            return;
        }
    }
    if (!Loaded(mms) || reload) {
        if (const int result = LoadMmsLocked(); result != 0) {
            postLoaded_(vexa::kPageMessages, PageResultOf(result));
            return;
        }
    }
    postLoaded_(vexa::kPageMessages, kPageDataLoaded);
}

void CLoadDataHelper::CancelLoading(PageType page) {
    if (page <= vexa::kPageHome || page >= kPageSlots || !ConnectedSession()) {
        return;
    }
    std::lock_guard lock(mutex_);
    // One cancel runs at a time for all pages; a further request is ignored, also for another
    // page.
    if (cancelRunning_) {
        return;
    }
    if (canceller_.joinable()) {
        canceller_.join();
    }
    // Both values are set under one lock, because WaitForCancelOf reads them together to tell a
    // cancel of its own page from another's.
    cancelRunning_ = true;
    cancelPage_ = page;
    canceller_ = std::thread([this, page] { RunCancel(page); });
}

void CLoadDataHelper::RunCancel(PageType page) {
    {
        DeviceOperationScope operation(__FILE__, __LINE__);
        // One round may fall between two of the loader's lists and stop nothing, so rounds are
        // repeated every kCancelRepeat until the loader ends or the session is lost.
        while (operation && ConnectedSession() && LoaderRunning(page)) {
            if (!CancelRound(page)) {
                // The round found nothing to cancel, so the loader is left to finish without a
                // time limit.
                WaitForLoader(page, std::chrono::milliseconds::max());
                break;
            }
            if (WaitForLoader(page, kCancelRepeat)) {
                break;
            }
        }
    }
    // Loaders held back in WaitForCancelOf go on after this, so it must be reached however the
    // loop ended.
    std::lock_guard lock(mutex_);
    cancelRunning_ = false;
    ended_.notify_all();
}

// Sends one set of cancel calls for what the page still lacks. True asks for another round if the
// loader goes on; false means that the session is gone, the data is there or the page has no
// cancel call, as for themes.
bool CLoadDataHelper::CancelRound(PageType page) {
    vexa::TSession* session = ConnectedSession();
    if (!session) {
        return false;
    }
    vexa::TContactSystem* contacts = session->GetContactSystem();
    vexa::TCallRecordSystem* calls = session->GetCallRecordSystem();
    vexa::TShortMsgSystem* sms = session->GetShortMsgSystem();
    vexa::TMediaMsgSystem* mms = session->GetMediaMsgSystem();
    const auto cancelContacts = [contacts] {
        if (contacts) {
            contacts->CancelLoadGroups(1);
            contacts->CancelLoadContacts(1);
        }
    };
    switch (page) {
        case vexa::kPageContacts: {
            bool above = false;
            // With this service version the page is done only when call records and contacts are
            // both cached; otherwise the contacts alone decide.
            if (IsServiceMajorVersionAboveOne(above) == 1 && above) {
                if (Loaded(calls) && Loaded(contacts)) {
                    return false;
                }
                if (calls) {
                    calls->CancelRequest();
                }
                cancelContacts();
                return true;
            }
            if (Loaded(contacts)) {
                return false;
            }
            cancelContacts();
            return true;
        }
        case vexa::kPageMessages:
            // Follows the order of LoadMessagesPage and cancels the list now due together with the
            // next one, so a loader that moves on meanwhile is caught too. With contacts cached
            // and short messages missing, both message systems get a cancel.
            if (!Loaded(contacts)) {
                cancelContacts();
                if (sms) {
                    sms->CancelListAll();
                }
                return true;
            }
            if (!Loaded(sms)) {
                if (sms) {
                    sms->CancelListAll();
                }
                if (mms) {
                    mms->CancelRequest();
                }
                return true;
            }
            if (!Loaded(mms)) {
                if (mms) {
                    mms->CancelRequest();
                }
                return true;
            }
            return false;
        case vexa::kPageApps:
            return CancelIfLoading(session->GetAppakgSystem());
        case vexa::kPagePictures:
            return CancelIfLoading(session->GetPhotoSystem());
        default:
            return false;
    }
}

bool CLoadDataHelper::LoaderRunning(PageType page) {
    std::lock_guard lock(mutex_);
    return loaderRunning_[page];
}

bool CLoadDataHelper::WaitForLoader(PageType page, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const auto ended = [this, page] { return !loaderRunning_[page]; };
    // The largest duration stands for no limit; passed to wait_for it could overflow when added to
    // the current time.
    if (limit == std::chrono::milliseconds::max()) {
        ended_.wait(lock, ended);
        return true;
    }
    // Gives the state at the end of the wait: false when the loader still runs after the limit.
    return ended_.wait_for(lock, limit, ended);
}

bool CLoadDataHelper::WaitForCancelOf(PageType page) {
    std::unique_lock lock(mutex_);
    if (cancelRunning_ && cancelPage_ == page) {
        // The user left the page before this loader began; the cancel waits for this loader
        // to end, so waiting for the cancel here would never end.
        lock.unlock();
        // Called without mutex_ held, so the callback may use this helper's locking methods.
        postLoaded_(page, kPageDataCancelled);
        return false;
    }
    // A cancel of another page is waited out, because pages can share a system: cancelling
    // messages also cancels contact loads, which would hit a contacts page loading at the same
    // time.
    ended_.wait(lock, [this] { return !cancelRunning_; });
    return true;
}

// Returns at once when no cancel runs; it does not wait for loaders.
void CLoadDataHelper::WaitForCancel() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return !cancelRunning_; });
}

void CLoadDataHelper::WaitAll() {
    // Slot 0 takes the canceller and slot page + 1 that page's loader, hence one more than
    // kPageSlots.
    std::array<std::thread, kPageSlots + 1> threads;
    {
        // Joined outside the lock, which the threads take as they end.
        std::lock_guard lock(mutex_);
        // Moving leaves the members without a thread, so a second call, such as the destructor's
        // after an explicit one, has nothing to join.
        threads[0] = std::move(canceller_);
        for (int page = 0; page < kPageSlots; ++page) {
            threads[page + 1] = std::move(loaders_[page]);
        }
    }
    for (std::thread& thread : threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}
