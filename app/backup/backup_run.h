// One backup run below the windows: the writers of the nine kinds, each reading the session's
// caches (loaded by the choice dialog's count thread) into a member file of a staging folder,
// and the packing of the members into the package file. The progress dialog's worker drives
// it and turns what it reports into posted window messages.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "app/backup/backup_kind.h"
#include "common/request_interrupt.h"

namespace vexa {
class TSession;
}

namespace vexa::backup {

class BackupPackage;

// What a run tells the window about; called on the run's thread.
class BackupRunSink {
  public:
    virtual ~BackupRunSink() = default;
    // The kind starts with `total` items.
    virtual void KindStarted(int kind, int total) = 0;
    // After each item of the kind.
    virtual void KindProgress(int kind, int done, int total) = 0;
    // The kind's outcome (done, failed or cancelled; never skipped) and its item count.
    virtual void KindEnded(int kind, int state, int total) = 0;
    // Packing starts.
    virtual void PackingStarted() = 0;
    // After every chunk of the package: member index + 1 of member count.
    virtual void PackingProgress(int done, int total) = 0;
};

// One cancel flag per kind: set by the window's thread, read by the run between items.
// Setting the flag of the kind that runs also ends its phone request in flight.
struct BackupCancelFlags {
    std::array<std::atomic<bool>, kBackupKindCount> kinds{};

    bool IsSet(int kind) const { return kinds[kind].load(); }
    void Set(int kind);
    // Every kind of the mask is cancelled (false for an empty mask).
    bool AllSet(int mask) const;

    // The run's side: while one lives, the kind runs on the calling thread, and setting its
    // flag ends the phone requests that thread has in flight.
    class Running {
      public:
        Running(const BackupCancelFlags& flags, int kind);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

      private:
        const BackupCancelFlags& flags_;
        RequestInterruptScope scope_;
    };

  private:
    mutable std::atomic<int> running_{-1};
    mutable RequestInterrupt inFlight_;
};

class BackupRun {
  public:
    // `stagingFolder`: an existing private folder, without trailing "/", for the members.
    BackupRun(TSession* session, int kindMask, std::string stagingFolder,
              const BackupCancelFlags& cancel, BackupRunSink& sink);
    ~BackupRun();
    BackupRun(const BackupRun&) = delete;
    BackupRun& operator=(const BackupRun&) = delete;

    // Runs one kind's writer: kItemSkipped when the kind is not in the mask, kItemCancelled,
    // kItemFailed or kItemDone. Done kinds join the package with their count.
    int WriteKind(int kind);
    // Every kind in the display order; each outcome but skipped goes to the sink.
    void WriteAll();
    // Whether the session still stands.
    bool IsConnected() const;

    // Writes the package next to `packagePath` and renames it into place (its folder made
    // when missing); false without members or on failure, an earlier file staying as it was.
    bool Pack(const std::wstring& packagePath);

    // The item count the kind started with (0 before it ran).
    int Count(int kind) const { return counts_[kind]; }

  private:
    int RunWriter(int kind, int total);
    int ItemCount(int kind) const;
    int WriteContacts(int total);
    int WriteShortMessages(int total);
    int WriteCallRecords(int total);
    int WriteApps(int total);
    int WriteRecordFile(int kind, int total);
    std::wstring StagingPath(const std::wstring& name) const;
    bool Cancelled(int kind) const { return cancel_.IsSet(kind); }
    void Done(int kind, int count, const std::vector<std::wstring>& members);

    TSession* session_;
    int mask_;
    std::string staging_;
    const BackupCancelFlags& cancel_;
    BackupRunSink& sink_;
    BackupPackage* package_;
    std::array<int, kBackupKindCount> counts_{};
};

}  // namespace vexa::backup
