// Module 19's backup and restore: the phone's own backup of its store.
//   17  backup stream (stream handler): reads the Int32 parameter and answers with a header
//       whose length counts everything after it, a status part (Int32 0, the status "OK"
//       or "FAILED", a text) and the backup file of the store (backup_codec.h)
//   19  restore stream (stream handler): reads the announced bytes (4 zero bytes, then the
//       backup file from its fifth byte), replaces the store with them all or nothing and
//       answers with one text: "OK", or why it refused
//   49  backup support: Int32 kBackupFormatVersion
#pragma once

#include <cstddef>
#include <optional>

namespace vexa::phonesim {

class HandlerRegistry;

// How the simulated phone streams, so that tests can watch a transfer in flight.
struct BackupModuleSwitches {
    std::size_t pieceBytes = 64 * 1024;  // a backup goes out in pieces of this size
    int pauseMs = 0;                     // between two pieces of a backup
    // The phone falls silent after this many bytes of backup data and keeps the connection
    // until the PC ends it.
    std::optional<std::size_t> silentAfter;
    bool refuseBackup = false;  // answer a backup with the status "FAILED"
    int restorePauseMs = 0;     // a restore is read one piece per pause
};

void RegisterBackupModule(HandlerRegistry& handlers, BackupModuleSwitches switches = {});

}  // namespace vexa::phonesim
