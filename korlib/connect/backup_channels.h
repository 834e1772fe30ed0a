// CBackupSocket and CRestoreSocket: the bulk channels that carry the phone's own backup
// stream to the PC and a saved backup back to the phone, each on a connection of its own.
// Either can be stopped from another thread; a wait for its end gives up only when the
// phone has been quiet for the time the caller allows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/backup_data_callback.h"
#include "common/korlib_callbacks.h"
#include "common/package_header.h"
#include "korlib/connect/bulk_receive.h"
#include "korlib/connect/event_socket.h"
#include "korlib/connect/file_channels.h"

class CPackageStream;

inline constexpr std::uint8_t kBackupOperation = 17;
inline constexpr std::uint8_t kRestoreOperation = 19;
// The status text with which the phone refuses a backup.
inline constexpr const wchar_t* kBackupFailedStatus = L"FAILED";

class CBackupSocket final : public ISocketEventHandler, public InterruptibleChannel {
  public:
    explicit CBackupSocket(const vexa::platform::SocketEndpoint& phoneChannel);
    explicit CBackupSocket(const std::string& address, std::uint16_t port = kPhoneChannelPort);
    ~CBackupSocket();
    CBackupSocket(const CBackupSocket&) = delete;
    CBackupSocket& operator=(const CBackupSocket&) = delete;

    bool Connect();
    virtual void SetDataCallback(BackupDataCallback fn, void* user);
    // Asks the phone for its backup; true when the whole request went out.
    bool SendBackupRequest(std::uint32_t parameter);
    // Waits for the end of the stream: a BulkStatus, kBulkTimedOut when the phone sent
    // nothing for idleMs.
    int WaitDone(int idleMs);
    // Ends the backup from any thread, the data callback's included: WaitDone returns
    // kBulkStopped and no further piece is handed on once a running callback returns.
    void Stop();
    // The same, with the result the reason gives (kBulkStopped or kBulkTimedOut).
    void EndFromOutside(ChannelEnd why) override;
    // A wait that runs out from now on means the session's phone stopped answering.
    void JoinSession(std::shared_ptr<ChannelSet> session) {
        membership_.JoinSession(std::move(session));
    }

  private:
    void OnStop() override;
    void OnRead(int socket) override;
    void OnClose(int socket) override;

    struct State;
    std::unique_ptr<State> state_;
    ChannelMembership membership_{this};
};

class CRestoreSocket final : public FileSendingChannel {
  public:
    explicit CRestoreSocket(const vexa::platform::SocketEndpoint& phoneChannel);
    explicit CRestoreSocket(const std::string& address, std::uint16_t port = kPhoneChannelPort);
    CRestoreSocket(const CRestoreSocket&) = delete;
    CRestoreSocket& operator=(const CRestoreSocket&) = delete;

    using FileSendingChannel::Connect;
    // Called with (backup size without its first 4 bytes, bytes sent, user); false stops.
    virtual void SetProgressCallback(ProgressCallback fn, void* user);
    // Sends a saved backup file (its first 4 bytes are replaced by zeros). False when the
    // file cannot be read, a send fails, or the restore was stopped.
    bool SendRestoreFile(const std::filesystem::path& localPath);
    // Waits for the phone's reply (quiet time idleMs): a BulkStatus; on kBulkComplete copies
    // the header and appends the reply's body to *reply, positioned at its start.
    int GetReply(PackageHeader* header, CPackageStream* reply, int idleMs);
    // Stop (from any thread) ends the restore: a send waiting for the phone gives up, and
    // GetReply returns kBulkStopped.

  private:
    ProgressCallback progress_ = nullptr;
    void* user_ = nullptr;
};

void ReleaseBackupSocket(CBackupSocket* socket);
void ReleaseRestoreSocket(CRestoreSocket* socket);
