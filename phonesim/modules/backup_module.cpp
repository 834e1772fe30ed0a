/*
 * Streams the store to the PC as a backup file and takes one back as a restore. Both stream
 * handlers read the request body from the link themselves and write their own frame header. A
 * backup is encoded whole before the first byte leaves, so its length can be announced and later
 * store changes do not reach it. A restore is collected whole before it is decoded, and the store
 * is replaced only after decoding succeeds. The switches shape the timing and outcome of a
 * transfer.
 */
#include "phonesim/modules/backup_module.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "common/package_header.h"
#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/backup_codec.h"
#include "phonesim/phone_store.h"

namespace vexa::phonesim {
namespace {

constexpr std::uint8_t kBackupStream = 17;
constexpr std::uint8_t kRestoreStream = 19;
constexpr std::uint8_t kBackupSupport = 49;

// Bytes the phone reads of a restore at a time.
constexpr std::size_t kRestorePieceBytes = 64 * 1024;

void Pause(int ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// Blocks until the PC ends the connection (or the simulator stops).
void WaitForTheEnd(StreamLink& link) {
    // The bytes read are dropped; only the failing read matters, as it ends the loop.
    char ignored;
    while (link.ReadExact(&ignored, 1)) {
    }
}

// bodySize must count everything written after the header, including parts sent by later writes,
// because the header's length field is derived from it.
std::string StreamHead(std::uint8_t operation, std::size_t bodySize) {
    return EncodeFrameHeader(
        FrameHeader{module_system, operation, kFrameHeaderSize + bodySize, 1, 1});
}

void StreamBackup(const Request& request, StreamLink& link, PhoneStore& store,
                  const BackupModuleSwitches& switches) {
    // The body is the Int32 parameter, which this phone does not use.
    char parameter[sizeof(std::int32_t)];
    if (request.header.length != kFrameHeaderSize + sizeof(parameter) ||
        !link.ReadExact(parameter, sizeof(parameter))) {
        return;
    }
    // A refusal is a complete frame of its own: its length covers the status part alone and no
    // backup data follows.
    if (switches.refuseBackup) {
        const std::string status =
            WireWriter().Int32(0).Text("FAILED").Text("backup refused").Take();
        link.Write(StreamHead(kBackupStream, status.size()) + status);
        return;
    }
    const std::string backup = EncodeBackup(store.Snapshot());
    const std::string status = WireWriter().Int32(0).Text("OK").Text("").Take();
    if (!link.Write(StreamHead(kBackupStream, status.size() + backup.size()) + status)) {
        return;
    }
    // The header has already announced the full backup, so a smaller silentAfter leaves the PC
    // waiting for the rest. A value beyond the backup's size has no effect.
    const std::size_t sent = std::min(backup.size(), switches.silentAfter.value_or(backup.size()));
    // A piece size of 0 becomes 1, or the loop would never advance. With 65536-byte pieces, 150000
    // bytes go out as 65536, 65536 and 18928.
    const std::size_t piece = std::max<std::size_t>(switches.pieceBytes, 1);
    for (std::size_t done = 0; done < sent; done += piece) {
        if (done > 0) {
            Pause(switches.pauseMs);
        }
        if (!link.Write(std::string_view(backup).substr(done, std::min(piece, sent - done)))) {
            return;
        }
    }
    if (sent < backup.size()) {
        WaitForTheEnd(link);
    }
}

void TakeRestore(const Request& request, StreamLink& link, PhoneStore& store,
                 const BackupModuleSwitches& switches) {
    const std::uint64_t length = request.header.length;
    // The lower bound keeps the subtraction below from wrapping; the upper one limits the buffer
    // allocated from a length the PC sent.
    if (length < kFrameHeaderSize || length > kMaxPackageLength) {
        return;
    }
    std::string backup(length - kFrameHeaderSize, '\0');
    for (std::size_t done = 0; done < backup.size();) {
        const std::size_t piece = std::min(kRestorePieceBytes, backup.size() - done);
        if (!link.ReadExact(backup.data() + done, piece)) {
            return;  // the PC gave up: the store stays as it was
        }
        done += piece;
        // No pause follows the last piece, so the answer is not delayed.
        if (done < backup.size()) {
            Pause(switches.restorePauseMs);
        }
    }
    std::string answer = "OK";
    const std::optional<Json::Value> document = DecodeBackup(backup);
    if (!document) {
        answer = "damaged backup";
    } else if (!store.Replace(*document)) {
        answer = "backup does not fit this phone";
    }
    const std::string body = WireWriter().Text(answer).Take();
    link.Write(StreamHead(kRestoreStream, body.size()) + body);
}

}  // namespace

// Each stream handler captures its own copy of the switches, so the caller's object need not
// outlive this call.
void RegisterBackupModule(HandlerRegistry& handlers, BackupModuleSwitches switches) {
    handlers.RegisterStream(
        module_system, kBackupStream,
        [switches](const Request& request, StreamLink& link, PhoneStore& store) {
            StreamBackup(request, link, store, switches);
        });
    handlers.RegisterStream(
        module_system, kRestoreStream,
        [switches](const Request& request, StreamLink& link, PhoneStore& store) {
            TakeRestore(request, link, store, switches);
        });
    handlers.Register(module_system, kBackupSupport, [](const Request&, PhoneStore&) {
        return Reply{1, 1, WireWriter().Int32(kBackupFormatVersion).Take()};
    });
}

}  // namespace vexa::phonesim
