// The incremental search of the contacts page: one worker thread for the page's life takes
// each text the user types and matches it against every contact of the session's cache (by
// first letters and full pinyin readings of the name, by the name itself and by the numbers)
// or, while the page shows its call-record view, against every call record, and fills the
// contact list or the call-record view with the hits. A newer text, the page's stop or the
// page's end cuts a running search short; texts replaced before the worker took them are
// never searched.
//
// The windows change only on their own thread (UiThreadCall), each call waiting at most
// 5000 ms; a call that timed out never runs later, and no call changes a window once a stop
// or a newer text is asked for. The contacts' readings and numbers are taken once per load
// of the cache, so that a keystroke costs only the matching, and the hits reach the list in
// one step, as rows that take their texts from those readings when they are first shown.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/contacts/contact_search_index.h"
#include "app/contacts/record_of_special_number.h"
#include "platform/base/event.h"

class CCallRecordWnd;
class CPbListWnd;

namespace vexa {
class CallRecord;
class TCallRecordSystem;
class TContactSystem;
}  // namespace vexa

class CContactSearchHelper {
  public:
    static constexpr int kSearchContacts = 1;
    static constexpr int kSearchCallRecords = 2;
    static constexpr unsigned kSearchingText = 1006;

    CContactSearchHelper();
    // Stops the search and waits for the worker.
    ~CContactSearchHelper();
    CContactSearchHelper(const CContactSearchHelper&) = delete;
    CContactSearchHelper& operator=(const CContactSearchHelper&) = delete;

    // UI thread, before each query: what to search and which window to fill.
    void SetMode(int mode);
    void SetTargets(CPbListWnd* list, CCallRecordWnd* view);
    // UI thread, for every change of the search text: nothing when the text equals the last
    // one handed in and is not empty; otherwise the worker searches it next.
    void SetQuery(const std::wstring& text);
    // The page's stop before it changes the list itself: the running search ends at its next
    // test and no pending text is searched. Waits up to `waitMs` for the worker to be idle;
    // true when it is.
    bool Stop(std::uint32_t waitMs = 1500);
    // The cached contacts were loaded again or changed: their readings are taken afresh,
    // ahead of the next search.
    void ResetIndex();

    bool IsIdle() { return idle_.Wait(0); }
    // The number of searches the worker started (for tests).
    int SearchesRun() const { return searchesRun_; }

  private:
    void LoadBody();
    bool ShouldStop() const { return quit_ || queryPending_ || stopRequested_; }
    // Runs the step on the window's thread unless a stop came first; true when it ran.
    template <class Window, class Step>
    bool OnWindowThread(Window* window, Step step);

    void PrepareIndex(vexa::TContactSystem* contacts);
    void SearchContacts(CPbListWnd* list, const std::wstring& query);
    void SearchCallRecords(CCallRecordWnd* view, const std::wstring& query);
    void AddToNumberGroup(vexa::CallRecord* record);
    void FinishNumberGroups(vexa::TContactSystem* contacts);
    void FreeGroups();

    std::thread thread_;
    std::mutex mutex_;
    // Under mutex_: the text last handed in, and the mode and windows for it.
    std::wstring requestedQuery_;
    int mode_ = kSearchContacts;
    CPbListWnd* list_ = nullptr;
    CCallRecordWnd* view_ = nullptr;
    bool indexStale_ = true;

    std::atomic<bool> queryPending_{false};
    std::atomic<bool> quit_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<int> searchesRun_{0};
    vexa::platform::Event quitEvent_{vexa::platform::Event::ResetMode::Auto};
    vexa::platform::Event newQuery_{vexa::platform::Event::ResetMode::Auto};
    vexa::platform::Event prepare_{vexa::platform::Event::ResetMode::Auto};
    vexa::platform::Event idle_{vexa::platform::Event::ResetMode::Manual, true};

    // Worker only.
    std::wstring workingQuery_;
    // Shared with the list's rows of the last hits; replaced, never changed, by a new load.
    std::shared_ptr<const ContactSearchIndex> index_;
    std::vector<std::unique_ptr<CRecordOfSpecialNumber>> groups_;
    // Groups a view may still show because emptying it did not get through.
    std::vector<std::unique_ptr<CRecordOfSpecialNumber>> retired_;
};
