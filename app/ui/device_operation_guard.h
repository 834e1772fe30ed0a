// The device-operation guard. Every piece of work on the phone registers itself before it
// touches the session and deregisters when done; a disconnect closes the session, forbids new
// registrations and waits until the running ones have ended before it releases the session.
// Each registration records its caller's source file and line, so that operations that never
// ended can be written to the log when the main window goes away.
//
// The main frame owns the guard state: while none exists, no operation may start. The frame
// wires it up as follows:
//   - a DeviceGuardState member, constructed with the frame (idle, count 0, allowed) and
//     destroyed with it (which writes the operations still open to the log);
//   - its destroy handler calls SignalWindowDestroyed, releasing a disconnect that waits;
//   - DisconnectDevice, on a worker thread, calls RunDeviceDisconnect with the frame's steps
//     and then sets the device busy state to "not connected";
//   - the handler of the released notice lets the pages forget the phone and then calls
//     AllowOperations.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

// The process-wide list of open operations, in registration order.
class CProtectionRecord {
  public:
    // Appends a record and returns its token: 1 for the first, then one more each time.
    int Add(std::wstring_view file, int line);
    // Removes the record with this token; false (nothing changes) for an unknown token.
    bool Remove(int token);
    // One error line in the log per open record.
    void Dump() const;
    std::size_t Count() const;
    void Clear();

  private:
    struct Record {
        std::wstring file;
        int line;
        int token;
    };

    mutable std::mutex mutex_;
    std::list<Record> records_;
    int lastToken_ = 0;
};

// The list that BeginDeviceOperation and EndDeviceOperation keep; it lives for the whole run.
CProtectionRecord& ProtectionRecords();

// The guard state of the main frame: the idle event (signalled exactly while no guarded
// operation runs), the busy count and whether operations are allowed. Constructing it makes
// it the state the guard uses; destroying it stops all new operations and writes the open
// ones to the log.
class DeviceGuardState {
  public:
    DeviceGuardState();
    ~DeviceGuardState();
    DeviceGuardState(const DeviceGuardState&) = delete;
    DeviceGuardState& operator=(const DeviceGuardState&) = delete;

    std::int32_t BusyCount() const;
    bool IsIdle() const;
    bool OperationsAllowed() const;

    // The start of a disconnect: no operation may begin until the matching
    // AllowOperations. Disconnects may overlap; operations stay forbidden until every one
    // of them has allowed them again.
    void ForbidOperations();
    // The handler of the released notice, on the window thread.
    void AllowOperations();
    // Waits without a time limit for the idle event. True when no guarded operation runs;
    // false when the wait was released by the window's destruction while one still runs.
    bool WaitUntilIdle();
    // The frame's destroy handler: sets the idle event, which releases a waiting disconnect.
    void SignalWindowDestroyed();

  private:
    friend bool BeginDeviceOperation(std::wstring_view, int, int&);
    friend void EndDeviceOperation(int);

    void ReleaseIdleEvent();

    // All members change under the guard's process-wide lock.
    std::set<int> runningTokens_;  // the operations this state counted
    int disconnects_ = 0;
    bool idle_ = true;
    bool windowDestroyed_ = false;
    int waiters_ = 0;
    std::condition_variable idleChanged_;
};

// Registers an operation of the given source file and line. True, with a new token, when
// an operation may start; false, with nothing recorded, when there is no main frame (or its
// window is gone) or a disconnect is in progress.
bool BeginDeviceOperation(std::wstring_view file, int line, int& token);
// Ends the operation of a token from BeginDeviceOperation. A token that is not open (never
// handed out, or ended already) changes nothing.
void EndDeviceOperation(int token);

// Begins a guarded operation and ends it when the scope is left, on every way out:
//     DeviceOperationScope operation(__FILE__, __LINE__);
//     if (!operation) return;  // the session must not be touched
class DeviceOperationScope {
  public:
    DeviceOperationScope(std::wstring_view file, int line);
    DeviceOperationScope(const char* file, int line);
    ~DeviceOperationScope();
    DeviceOperationScope(const DeviceOperationScope&) = delete;
    DeviceOperationScope& operator=(const DeviceOperationScope&) = delete;

    explicit operator bool() const { return started_; }

  private:
    int token_ = 0;  // before started_: Begin fills it while started_ is initialised
    bool started_ = false;
};

// The steps of a disconnect that belong to the main frame.
struct DeviceDisconnectSteps {
    std::function<void()> postDisconnectedNotice;
    std::function<void()> closeSession;  // running operations then fail fast
    std::function<void()> releaseSession;
    std::function<void()> clearSerialNumber;
    // Its handler lets the pages forget the phone and calls AllowOperations.
    std::function<void()> postReleasedNotice;
};

// Runs a disconnect in the guard's order, on a worker thread (never the window thread):
// disconnected notice, close, forbid, wait for idle, release, clear, released notice. The
// session is released only when no guarded operation runs; when the window's destruction
// ended the wait first, the release is left to the program's exit. Returns whether the
// session was released.
bool RunDeviceDisconnect(DeviceGuardState& guard, const DeviceDisconnectSteps& steps);
