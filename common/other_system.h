// The phone's own backup and its restore: whether the phone offers them, a backup that
// streams to the PC, and a restore of such a backup. Reached through
// TSession::GetOtherSystem, owned by the session.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include <cstdint>

#include "common/backup_data_callback.h"
#include "common/korlib_callbacks.h"

namespace vexa {

class TOtherSystem {
  public:
    // Slot 0.
    virtual ~TOtherSystem() = default;
    // Slot 1: asks the phone for its backup (parameter passed on unchanged; `unused` is
    // ignored) and hands every piece of the stream to `callback` on the channel's reader
    // thread. Blocks until the stream has ended; gives up when the phone sent nothing for
    // 300 s. False on failure: last error 20005 (request not sent), 20006 (refused, broken
    // off or silent) or 20026 (cancelled).
    virtual bool Backup(std::int32_t parameter, std::int32_t unused, BackupDataCallback callback,
                        void* user) = 0;
    // Slot 2: sends a backup file to the phone, reporting (size without the first 4 bytes,
    // bytes sent) to `progress` on the calling thread; false from it cancels. Blocks until
    // the phone answers; gives up when it stays silent for 3000 s. On success the contact,
    // short-message and multimedia-message systems must load again. False on failure: last
    // error 20005 (not sent), 20006 (no answer), 20011 (the phone did not answer "OK") or
    // 20026 (cancelled).
    virtual bool Restore(const wchar_t* path, ProgressCallback progress, void* user) = 0;
    // Slot 3: asks whether the phone offers its backup. *notSupported becomes 1 (and the
    // result false) when it does not, 0 when it does; a failed request leaves it alone.
    virtual bool QueryBackupSupport(int* notSupported) = 0;
    // Slot 4: the number the phone gave with its last answer that it offers its backup; 0
    // before.
    virtual std::int32_t GetBackupValue() = 0;
    // Slot 5: ends a running backup or restore from any thread, the backup's own data
    // callback included; the running call returns false with last error 20026. Nothing
    // happens when none runs.
    virtual void CancelBackup() = 0;
};

}  // namespace vexa
