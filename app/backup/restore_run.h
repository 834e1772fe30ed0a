// One restore run below the windows: the package unpacked into a private staging folder, then
// the readers of the nine kinds, each parsing its member file whole before it changes the
// phone. Contacts, messages, call log, bookmarks, calendar and alarms replace the phone's
// items; apps, settings and MMS are added. The restore progress dialog's worker drives it.
#pragma once

#include <map>
#include <string>

#include "app/backup/backup_kind.h"
#include "app/backup/backup_run.h"

namespace vexa {
class TSession;
}

namespace vexa::backup {

class BackupPackage;

// Unpacks every member into the folder, reporting through the sink's packing calls; false
// when the package does not unpack whole.
bool UnpackPackage(BackupPackage& package, const std::string& folder, BackupRunSink& sink);

class RestoreRun {
  public:
    // Batch sizes of the kinds written many at a time.
    static constexpr int kContactBatch = 10;
    static constexpr int kRecordBatch = 30;

    // `counts`: the package's count of each kind; `stagingFolder`: where the members lie,
    // without trailing "/"; `installPlace`: the install place option handed to the installs.
    RestoreRun(TSession* session, int kindMask, std::map<int, int> counts,
               std::string stagingFolder, int installPlace, const BackupCancelFlags& cancel,
               BackupRunSink& sink);

    // Runs one kind's reader: kItemSkipped when the kind is not chosen or the package holds
    // none of it, kItemFailed, kItemCancelled or kItemDone.
    int ReadKind(int kind);
    // Every kind in the display order; each outcome but skipped goes to the sink.
    void ReadAll();
    bool IsConnected() const;

  private:
    int RunReader(int kind, int total);
    int ReadContacts(int total);
    int ReadShortMessages(int total);
    int ReadCallRecords(int total);
    int ReadApps(int total);
    int ReadRecordFile(int kind, int total);
    std::wstring MemberPath(int kind) const;
    bool Cancelled(int kind) const { return cancel_.IsSet(kind); }

    TSession* session_;
    int mask_;
    std::map<int, int> counts_;
    std::string staging_;
    int installPlace_;
    const BackupCancelFlags& cancel_;
    BackupRunSink& sink_;
};

}  // namespace vexa::backup
