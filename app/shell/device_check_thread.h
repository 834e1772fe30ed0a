// CDeviceCheckThread: the main frame's background watch over the attached phones. Every
// interval it lists the phones, keeps the table of the maker's phones and tells the frame
// with one posted message when that table changed or the open session was lost. It never
// connects or disconnects anything; the frame pauses it while it does.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/shell/device_table.h"
#include "common/connection_manager.h"
#include "platform/ui/window_types.h"

// True when a session exists and is no longer alive: it reports itself not connected, or it
// is a Wi-Fi session while the PC is on no network.
bool IsSessionLost(vexa::IConnectionManager& manager, bool networkUp);

class CDeviceCheckThread {
  public:
    static constexpr std::chrono::milliseconds kInterval{3000};

    // `networkUp` answers whether the PC is on a network (the platform's answer unless a
    // test gives another).
    explicit CDeviceCheckThread(vexa::IConnectionManager& manager,
                                std::chrono::milliseconds interval = kInterval,
                                std::function<bool()> networkUp = {});
    ~CDeviceCheckThread();
    CDeviceCheckThread(const CDeviceCheckThread&) = delete;
    CDeviceCheckThread& operator=(const CDeviceCheckThread&) = delete;

    // Starts the thread, which checks at once and then every interval, posting `message`
    // (wParam and lParam 0) to `window` while that window exists. Nothing when it runs.
    void Start(HWND window, UINT message);
    // The same with any notification in place of the posted message.
    void Start(std::function<void()> notify);
    // Ends the thread and waits for it; the paused flag is cleared.
    void Stop();

    // A pause waits for a check in progress to finish; paused, the thread skips its checks.
    void Pause();
    void Resume();

    // Copies the maker's phones in the table, in slot order, at most *count (the frame
    // asks for 32); *count receives how many.
    void GetRecords(vexa::DeviceRecord* records, int* count);

    // One check: scan, and on a change or a lost session read the new phones' brand and
    // model. True when it would be reported.
    bool CheckOnce();

  private:
    void Run();

    vexa::IConnectionManager& manager_;
    const std::chrono::milliseconds interval_;
    const std::function<bool()> networkUp_;
    std::function<void()> notify_;

    std::mutex lock_;  // held for a whole check, and for the table and the paused flag
    DeviceTable table_;
    bool paused_ = false;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopRequested_ = false;
    std::thread thread_;
};
