/*
 * Searches contacts or call records on one background thread, which also prepares the contact
 * index ahead of time. Callers leave the mode, target windows and query in fields under the mutex
 * and set an event; LoadBody wakes, copies those fields and runs the search or the index build.
 * Changes to the windows go through OnWindowThread, which drops them once a stop is wanted. The
 * idle event is down while the thread works, and Stop waits on it.
 */
#include "app/contacts/contact_search_helper.h"

#include <algorithm>
#include <unordered_set>

#include "app/contacts/call_record_wnd.h"
#include "app/contacts/name_readings.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/string_table.h"
#include "common/call_record.h"
#include "common/call_record_system.h"
#include "common/connection_manager.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_compare.h"

namespace {

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

}  // namespace

CContactSearchHelper::CContactSearchHelper() {
    // Started once every member it uses exists.
    thread_ = std::thread([this] { LoadBody(); });
}

// The quit flag and event come first so that the thread leaves its loop, and setting idle_
// releases anyone waiting in Stop. The groups are freed only after the join, because the thread
// uses them until then.
CContactSearchHelper::~CContactSearchHelper() {
    quit_ = true;
    quitEvent_.Set();
    newQuery_.Reset();
    idle_.Set();
    if (thread_.joinable()) {
        thread_.join();
    }
    FreeGroups();
}

void CContactSearchHelper::SetMode(int mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

// A search already under way keeps the windows it copied when it woke; new targets count from the
// next wake-up.
void CContactSearchHelper::SetTargets(CPbListWnd* list, CCallRecordWnd* view) {
    std::lock_guard lock(mutex_);
    list_ = list;
    view_ = view;
}

void CContactSearchHelper::SetQuery(const std::wstring& text) {
    {
        std::lock_guard lock(mutex_);
        // Repeating the current text does nothing, but empty text gets through each time so the
        // results can be cleared. Stop empties requestedQuery_, so "ann", Stop, "ann" searches
        // twice while "ann", "ann" searches once.
        if (!requestedQuery_.empty() && requestedQuery_ == text) {
            return;
        }
        stopRequested_ = false;
        queryPending_ = true;
        requestedQuery_ = text;
    }
    // Set after the fields are written, so the woken thread finds the new text.
    newQuery_.Set();
}

// The stop stays in force until the next SetQuery lifts it, and it also makes a running index
// build give up. The result is that of the wait on idle_.
bool CContactSearchHelper::Stop(std::uint32_t waitMs) {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
        queryPending_ = false;
        requestedQuery_.clear();
    }
    return idle_.Wait(waitMs);
}

void CContactSearchHelper::ResetIndex() {
    {
        std::lock_guard lock(mutex_);
        indexStale_ = true;
    }
    prepare_.Set();
}

// Returns true only if the step really ran. The steps use the worker's locals by reference, so
// this relies on Invoke not returning before the step is done.
template <class Window, class Step>
bool CContactSearchHelper::OnWindowThread(Window* window, Step step) {
    if (!window || ShouldStop()) {
        return false;
    }
    bool ran = false;
    window->UiCall().Invoke([&] {
        // Asked again because a stop may arrive while the call waits for the window's thread.
        if (!ShouldStop()) {
            step();
            ran = true;
        }
    });
    return ran;
}

void CContactSearchHelper::LoadBody() {
    LOG_Info("LoadBody() %s : %d", __FILE__, __LINE__);
    idle_.Set();
    for (;;) {
        // The result is the position in this list: 0 quits, 1 is a new query, 2 only prepares the
        // index.
        const int woken = vexa::platform::Event::WaitAny({&quitEvent_, &newQuery_, &prepare_},
                                                         vexa::platform::kInfinite);
        idle_.Reset();
        if (woken == 0 || quit_) {
            break;
        }
        int mode = kSearchContacts;
        CPbListWnd* list = nullptr;
        CCallRecordWnd* view = nullptr;
        bool search = woken == 1;
        {
            // Mode, windows and text are taken together, and the lock is dropped before the work
            // so that SetQuery and Stop can get in meanwhile.
            std::lock_guard lock(mutex_);
            if (search) {
                queryPending_ = false;
                workingQuery_ = requestedQuery_;
            }
            mode = mode_;
            list = list_;
            view = view_;
        }
        if (search) {
            ++searchesRun_;
            if (mode == kSearchContacts) {
                SearchContacts(list, workingQuery_);
            } else {
                SearchCallRecords(view, workingQuery_);
            }
        } else {
            DeviceOperationScope operation(__FILE__, __LINE__);
            vexa::TSession* session = operation ? CurrentSession() : nullptr;
            // Without an operation or session this passes null, which drops the index; the next
            // contact search then builds one.
            PrepareIndex(session ? session->GetContactSystem() : nullptr);
        }
        idle_.Set();
    }
}

void CContactSearchHelper::PrepareIndex(vexa::TContactSystem* contacts) {
    bool stale = false;
    {
        std::lock_guard lock(mutex_);
        // The mark is cleared before the build, not after, so a ResetIndex arriving during the
        // build is kept for the next round.
        stale = indexStale_;
        indexStale_ = false;
    }
    if (!contacts || !contacts->IsLoaded()) {
        index_.reset();
        return;
    }
    if (!stale && index_ && index_->Fits(contacts)) {
        return;
    }
    // The old readings go before the new ones are taken, unless the list still shows them.
    index_.reset();
    auto fresh = std::make_shared<ContactSearchIndex>();
    if (!fresh->Build(contacts, [this] { return quit_ || stopRequested_; })) {
        std::lock_guard lock(mutex_);
        // An abandoned build puts the mark back, so the next call tries again.
        indexStale_ = true;
        return;
    }
    index_ = std::move(fresh);
}

void CContactSearchHelper::SearchContacts(CPbListWnd* list, const std::wstring& query) {
    // Runs before the empty-query test, so an empty query leaves an empty list.
    if (!OnWindowThread(list, [list] {
            list->Clear();
            list->RefreshRows();
        })) {
        return;
    }
    if (query.empty()) {
        return;
    }
    // The session's caches stay while the guard is held.
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TSession* session = operation ? CurrentSession() : nullptr;
    vexa::TContactSystem* contacts = session ? session->GetContactSystem() : nullptr;
    if (!contacts) {
        return;
    }
    OnWindowThread(list, [list] { list->SetCaption(LoadResString(kSearchingText).c_str()); });
    PrepareIndex(contacts);
    // The list receives a share of this index with its rows, so they stay valid when PrepareIndex
    // later drops index_.
    const std::shared_ptr<const ContactSearchIndex> index = index_;
    std::vector<ContactSearchHit> hits;
    if (index) {
        // The stars from the favourites view: no hit's contact is read for its flag.
        std::unordered_set<const vexa::Contact*> favorites;
        for (int i = 0; i < contacts->GetFavoriteCount(); ++i) {
            favorites.insert(contacts->GetFavoriteContact(i));
        }
        ContactSearchQuery matcher(query);
        const std::vector<ContactSearchEntry>& entries = index->Entries();
        hits.reserve(entries.size());
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            if (ShouldStop()) {
                return;
            }
            const ContactSearchEntry& entry = entries[i];
            if (matcher.Matches(entry)) {
                // A hit is a position in the index plus the star: {4, true} means Entries()[4], a
                // favourite. It has no meaning without that same index.
                hits.push_back({i, favorites.count(entry.contact) != 0});
            }
        }
    }
    // One step for the list however many hits there are: it paints only the rows in view.
    OnWindowThread(list, [&] {
        // Runs even with no hits, since this step also takes the searching caption away.
        list->AddSearchRows(index, std::move(hits));
        list->SetCaption(L"");
        list->RefreshRows();
    });
}

void CContactSearchHelper::SearchCallRecords(CCallRecordWnd* view, const std::wstring& query) {
    // The view lets go of the previous groups before they are freed.
    if (OnWindowThread(view, [view] {
            view->ClearSearchRows();
            view->RelayoutRows();
        })) {
        FreeGroups();
    } else {
        // The clearing step did not run, so the view may still point at these groups; they are set
        // aside in retired_ rather than freed.
        for (auto& group : groups_) {
            retired_.push_back(std::move(group));
        }
        groups_.clear();
        return;
    }
    if (query.empty()) {
        OnWindowThread(view, [view] { view->ReportSelection(); });
        return;
    }
    DeviceOperationScope operation(__FILE__, __LINE__);
    vexa::TSession* session = operation ? CurrentSession() : nullptr;
    vexa::TCallRecordSystem* calls = session ? session->GetCallRecordSystem() : nullptr;
    if (!calls) {
        return;
    }
    contact_search::QueryMatcher matcher(query);
    const int count = calls->GetCount();
    for (int i = 0; i < count; ++i) {
        if (ShouldStop()) {
            FreeGroups();
            return;
        }
        vexa::CallRecord* record = calls->GetAt(i);
        if (!record) {
            continue;
        }
        const wchar_t* own = record->GetName();
        std::wstring name = own ? own : L"";
        if (name.empty()) {
            // The view is asked on its own thread; if the step is dropped, the name stays empty
            // and only the number can match.
            OnWindowThread(view, [&] { name = view->DisplayNameFor(*record); });
        }
        const wchar_t* number = record->GetNumber();
        // Names match through their readings, numbers as plain text anywhere inside: 138 finds
        // 8613800.
        const bool hit =
            (!name.empty() && matcher.Matches(contact_search::NameReadings::Of(name))) ||
            (number && std::wstring_view(number).find(query) != std::wstring_view::npos);
        if (hit) {
            AddToNumberGroup(record);
        }
    }
    if (ShouldStop()) {
        // No group has been handed to the view yet, so they can go at once.
        FreeGroups();
        return;
    }
    FinishNumberGroups(session->GetContactSystem());
    OnWindowThread(view, [&] {
        for (auto& group : groups_) {
            if (ShouldStop()) {
                return;
            }
            // The view gets a bare pointer while groups_ keeps ownership, which is why rows must
            // be cleared before groups are freed.
            view->AddGroupRow(group.get());
        }
        view->RelayoutRows();
        view->FinishSearch(!groups_.empty());
    });
}

// Groups keep the order in which their numbers first appear: calls from 110, 120, 110 give two
// groups, the first with two records. A missing number is compared as empty text.
void CContactSearchHelper::AddToNumberGroup(vexa::CallRecord* record) {
    const wchar_t* own = record->GetNumber();
    const std::wstring_view number = own ? own : L"";
    for (auto& group : groups_) {
        if (vexa::text::EqualsIgnoringCase(number, group->KeyNumber())) {
            group->m_records.push_back(record);
            return;
        }
    }
    auto group = std::make_unique<CRecordOfSpecialNumber>();
    group->m_records.push_back(record);
    groups_.push_back(std::move(group));
}

void CContactSearchHelper::FinishNumberGroups(vexa::TContactSystem* contacts) {
    for (auto& group : groups_) {
        group->m_strNumber = group->KeyNumber();
        FindContactOfGroupNumber(*group, group->m_strNumber, contacts);
        // Newest first; the stable sort leaves calls that compare equal in the order of the call
        // list.
        std::stable_sort(group->m_records.begin(), group->m_records.end(), IsCallRecordNewer);
    }
}

// Leaves retired_ alone. Call it only when the view holds no row for these groups.
void CContactSearchHelper::FreeGroups() {
    groups_.clear();
}
