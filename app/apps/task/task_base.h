// A task of the task centre: one file brought from the Internet or from the PC to the phone.
// The record's fields are read and written directly by the manager, the transfers and the
// lists; only the state goes through the task's own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/apps/task/task_types.h"
#include "platform/base/event.h"

namespace vexa::task {

// The completion time of a task that never completed.
inline constexpr wchar_t kNeverCompleted[] = L"1970-01-01 00:00:00";

class TaskBase {
  public:
    TaskBase();
    virtual ~TaskBase();
    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;

    virtual int GetType() const = 0;
    virtual const unsigned char* GetIcon() const { return nullptr; }
    virtual std::uint32_t GetIconSize() const { return 0; }
    // A copy of the icon's bytes, safe to take while a transfer runs (empty without one).
    virtual std::vector<unsigned char> IconBytes() const { return {}; }
    virtual std::wstring GetVersion() const { return L"-"; }
    // Brings the downloaded or local file to the phone; run by the install pool.
    virtual bool Install() = 0;
    // The download of internetUri into localFile, on a download thread (state 1 only).
    bool Download();
    // The push of the local file to the phone, on the install thread.
    bool Upload();
    // State 9 with the push error: 100 while a phone is connected, else 104.
    void FailUpload();
    // The phone path of a package's push by the install place and the free space.
    bool ChooseApkTarget(std::wstring& phonePath);
    // Asks a running transfer (states 3 and 4) to stop and waits up to 2000 ms for it; true
    // when it stopped in time. Any other state returns false at once.
    virtual bool Stop();

    // True when the state changed; entering 5 stamps completeTime with the local time.
    bool SetState(int state);
    int GetState() const;
    // State 9 with the error and its code; TASK_FAILED goes to the task manager's observers.
    void SetError(int error, int code);
    // Writes the state without the completion stamp (the transfers' and manager's own write).
    void WriteState(int state);
    std::wstring GetCompleteTime() const;

    std::wstring GetSizeText() const;
    std::wstring GetTypeText() const;
    std::wstring GetStateText() const;
    std::wstring GetErrorText() const;

    std::wstring name;
    std::wstring internetUri;  // empty for a task that starts from a file on the PC
    // The file on the PC; while a download is unfinished, the final path + ".temp".
    std::wstring localFile;
    std::wstring remotePath;  // the pushed file on the phone; not stored
    std::uint64_t localFileSize = 0;
    std::atomic<std::uint8_t> percent{0};
    int taskError = TASK_ERROR_NONE;
    int errorCode = TASK_ERROR_CODE_NONE;
    std::atomic<bool> selected{false};  // ticked in a task-centre list; not stored

    platform::Event stopRequestEvent{platform::Event::ResetMode::Manual, false};
    platform::Event stoppedEvent{platform::Event::ResetMode::Manual, true};
    std::uint32_t lastProgressTick = 0;

  protected:
    // The state and the completion time, under taskLock_.
    mutable std::mutex taskLock_;
    int taskState_ = TASK_STATE_WAIT_DOWNLOAD;
    std::wstring completeTime_ = kNeverCompleted;

    friend class TaskManager;
    friend struct TaskRecordAccess;
    // Set by the manager, under its list lock, when the task leaves its lists.
    bool deleted_ = false;
};

// Restores the stored state and completion time of a task read from the task list file.
struct TaskRecordAccess {
    static void Restore(TaskBase& task, int state, const std::wstring& completeTime);
};

}  // namespace vexa::task
