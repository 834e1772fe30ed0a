// CLoadDataHelper: loads a page's phone data into the device library's caches on a
// loader thread of that page, and aborts a page's outstanding requests on a cancel thread
// when the user leaves the page. Results go back to the main frame through `postLoaded`.
// Loader and cancel threads run inside the device-operation guard, so a disconnect waits
// for them.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/shell/phone_data_state.h"

class CLoadDataHelper {
  public:
    // Called on a loader thread with the page type and page result (1 loaded, 0 failed,
    // 2 cancelled); the frame posts its page-data-loaded message from it.
    using PostLoaded = std::function<void(PageType page, int result)>;
    // Pause between two rounds of cancel calls while a loader still runs.
    static constexpr auto kCancelRepeat = std::chrono::milliseconds(1500);

    explicit CLoadDataHelper(PostLoaded postLoaded);
    ~CLoadDataHelper();  // waits for every thread
    CLoadDataHelper(const CLoadDataHelper&) = delete;
    CLoadDataHelper& operator=(const CLoadDataHelper&) = delete;

    // Starts the page's loader unless its data is cached (and no reload is asked), its
    // loader still runs or a cancel runs (then a reload only empties the caches).
    void RequestLoad(PageType page, bool reload);
    // Starts the cancel thread for the page's loader, unless one still runs.
    void CancelLoading(PageType page);
    // Waits for the cancel thread, when there is one.
    void WaitForCancel();
    // Waits for the cancel thread and every loader thread (the frame's destruction).
    void WaitAll();

  private:
    static constexpr int kPageSlots = 6;

    bool IsLoaded(PageType page, bool& known);
    // A loader's first step: waits for a running cancel of another page. False, with the
    // page told it was cancelled, when the cancel is aimed at this page.
    bool WaitForCancelOf(PageType page);
    void ClearLoadedCaches(PageType page);
    bool LoaderRunning(PageType page);
    // Waits until the page's loader has ended or the time ran out; true when it ended.
    bool WaitForLoader(PageType page, std::chrono::milliseconds limit);

    void RunLoader(PageType page, bool reload);
    void LoadPage(PageType page, bool reload);
    void LoadContactsPage(bool reload);
    void LoadMessagesPage(bool reload);
    void RunCancel(PageType page);
    // One round of cancel calls for the page; false when nothing is to be cancelled.
    bool CancelRound(PageType page);

    PostLoaded postLoaded_;
    std::mutex mutex_;  // the threads' running flags
    std::condition_variable ended_;
    std::array<std::thread, kPageSlots> loaders_;
    std::array<bool, kPageSlots> loaderRunning_{};
    std::thread canceller_;
    bool cancelRunning_ = false;
    PageType cancelPage_ = vexa::kPageHome;
};
