// What the bulk channels share: their connection, taking in every waiting byte on the
// reader thread, reading a package header off the front of the received bytes, and the
// shape of the two channels that send a file and then take the phone's one-package reply
// (the upload and the restore).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/korlib_callbacks.h"
#include "common/package_header.h"
#include "korlib/connect/channel_set.h"
#include "korlib/connect/event_socket.h"
#include "korlib/connect/transfer_end.h"
#include "platform/base/socket_endpoint.h"

class CPackageStream;

// Receives every byte waiting on the socket onto the end of `received`; false when none came.
bool ReceiveWaiting(int socket, std::vector<std::uint8_t>& received);
// The header at the front of `bytes`, which hold at least kPackageHeaderSize bytes.
PackageHeader ParseHeaderBytes(const std::uint8_t* bytes);

// A local file to send, open for reading; invalid when it cannot be read.
struct FileToSend {
    int fd = -1;
    std::uint64_t size = 0;
    FileToSend() = default;
    explicit FileToSend(const std::filesystem::path& path);
    ~FileToSend();
    FileToSend(const FileToSend&) = delete;
    FileToSend& operator=(const FileToSend&) = delete;
    bool valid() const { return fd >= 0; }
};

// A bulk channel's connection to the phone channel with its reader started; null when the
// connect fails.
std::unique_ptr<EventSocket> OpenBulkConnection(const vexa::platform::SocketEndpoint& phoneChannel,
                                                ISocketEventHandler* handler);

// The result of a bulk transfer that was ended from outside (see ChannelSet).
int BulkResultOf(ChannelEnd why);

// A channel that sends a file to the phone and then takes its reply, one package, which
// the reader assembles. The end is kBulkComplete once the whole reply is there,
// kBulkFailed when the phone closes first or announces an impossible length, kBulkStopped
// after Stop or a progress callback that said no.
class FileSendingChannel : public ISocketEventHandler, public InterruptibleChannel {
  public:
    // Ends the transfer from another thread: a send in progress gives up, the sender stops
    // before its next piece and the wait for the reply returns kBulkStopped. The connection
    // closes on release.
    void Stop();
    // The same, with the result the reason gives (kBulkStopped or kBulkTimedOut).
    void EndFromOutside(ChannelEnd why) override;
    // A wait that runs out from now on means the session's phone stopped answering.
    void JoinSession(std::shared_ptr<ChannelSet> session) {
        membership_.JoinSession(std::move(session));
    }

  protected:
    explicit FileSendingChannel(const vexa::platform::SocketEndpoint& phoneChannel);
    ~FileSendingChannel();

    bool Connect();
    bool IsConnected() const { return connection_ != nullptr; }
    // Sends bytes whole; false without a connection or when the send fails.
    bool Send(const void* bytes, std::size_t size);
    // Sends the next `total` bytes of the open file straight from the file, at the pace of
    // the link settings (one piece per pause, counted from the first piece), calling the
    // progress callback (may be null) with (total, sent so far, user) after each send call
    // that moved bytes. False when the file ends early, a send fails
    // or the phone took nothing for the send time-out, the channel was stopped or the
    // callback said no; in the last case the connection is closed at once, so that the
    // phone drops what it got.
    bool SendFileBytes(int fd, std::uint64_t total, ProgressCallback progress, void* user);
    // Waits (quiet time idleMs) for the end: a BulkStatus. On kBulkComplete copies the
    // header and appends the reply's body to *reply, positioned at its start.
    int WaitForReply(PackageHeader* header, CPackageStream* reply, int idleMs);

  private:
    void OnStop() override;
    void OnRead(int socket) override;
    void OnClose(int socket) override;

    vexa::platform::SocketEndpoint phoneChannel_;
    std::unique_ptr<EventSocket> connection_;
    TransferEnd end_;
    std::atomic<bool> stopped_{false};
    std::size_t pieceSize_ = 0;
    std::chrono::milliseconds pause_{0};

    // Written only by the reader thread until the end is set.
    std::vector<std::uint8_t> received_;  // header included
    std::optional<PackageHeader> header_;

    ChannelMembership membership_{this};
};
