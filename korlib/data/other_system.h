// TOtherSystemImpl: the phone's own backup and its restore. The backup stream and the
// restore travel on bulk channels of the connection manager's current session (module 19
// operations 17 and 19); the support query (module 19 operation 49) goes through the
// system's request target. The running backup or restore keeps its channel where
// CancelBackup can stop it from another thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "common/other_system.h"
#include "korlib/data/module_table.h"

class RequestTarget;

inline constexpr std::uint8_t kBackupSupportOperation = 49;

// How long the system waits. The backup and restore waits are quiet times: they run out
// only when the phone sent nothing for that long, however long the whole transfer takes.
struct OtherSystemWaits {
    int backupQuietMs = ReplyWaitMs(module_system, 17);
    int restoreQuietMs = ReplyWaitMs(module_system, 19);
    int supportMs = ReplyWaitMs(module_system, kBackupSupportOperation);
};

class TOtherSystemImpl final : public vexa::TOtherSystem {
  public:
    // The target must outlive the system.
    explicit TOtherSystemImpl(RequestTarget& target, OtherSystemWaits waits = {});

    bool Backup(std::int32_t parameter, std::int32_t unused, BackupDataCallback callback,
                void* user) override;
    bool Restore(const wchar_t* path, ProgressCallback progress, void* user) override;
    bool QueryBackupSupport(int* notSupported) override;
    std::int32_t GetBackupValue() override { return backupValue_; }
    void CancelBackup() override;

  private:
    class PendingScope;

    RequestTarget& target_;
    const OtherSystemWaits waits_;
    std::int32_t backupValue_ = 0;

    std::mutex pendingMutex_;
    // Stops the running backup or restore channel; empty while none runs.
    std::function<void()> stopPending_;
};
