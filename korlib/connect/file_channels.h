// CDownloadSocket and CUploadSocket: the bulk channels that carry one whole file between the
// PC and the phone on a connection of their own, in a Wi-Fi session (over USB the file
// system uses the debug bridge's sync transfers). Each channel serves one transfer: made by
// the session, used, released.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "common/korlib_callbacks.h"
#include "common/package_header.h"
#include "korlib/connect/bulk_receive.h"
#include "korlib/connect/event_socket.h"

class CPackageStream;

// Results of a bulk transfer.
enum BulkStatus : int {
    kBulkComplete = 0,
    kBulkFailed = 1,    // the phone closed the connection, or the local file failed
    kBulkStopped = 2,   // Stop, or a progress callback asked to stop
    kBulkTimedOut = 3,  // no byte arrived for kBulkIdleWaitMs
};

// A transfer gives up when the phone has sent nothing for this long; a long transfer that
// keeps moving is never cut off.
inline constexpr int kBulkIdleWaitMs = 5000;

// Phone module and operations of the file channels.
inline constexpr std::uint8_t kFileChannelModule = '4';
inline constexpr std::uint8_t kDownloadOperation = '%';
inline constexpr std::uint8_t kUploadOperation = '$';

// Downloads one phone file. The bytes go to a new file beside the local path (PartialFile),
// which takes the local path's name only once the whole file has arrived: a failed, stopped
// or timed-out download leaves nothing behind under that name.
class CDownloadSocket final : public ISocketEventHandler, public InterruptibleChannel {
  public:
    explicit CDownloadSocket(const vexa::platform::SocketEndpoint& phoneChannel);
    explicit CDownloadSocket(const std::string& address, std::uint16_t port = kPhoneChannelPort);
    ~CDownloadSocket();
    CDownloadSocket(const CDownloadSocket&) = delete;
    CDownloadSocket& operator=(const CDownloadSocket&) = delete;

    bool Connect();
    // Called with (file size, bytes received including the 15 header bytes, user); false
    // stops the download.
    virtual void SetProgressCallback(ProgressCallback fn, void* user);
    // Creates the temporary local file and sends the request. False when the file cannot be
    // created or not every byte of the request went out.
    bool RequestFile(const std::wstring& phonePath, const std::filesystem::path& localPath);
    // Waits for the end of the download and returns a BulkStatus.
    int WaitDone();
    // Ends the download from another thread: WaitDone returns kBulkStopped.
    void Stop();
    // Ends it with the result the reason gives (kBulkStopped or kBulkTimedOut) without
    // closing the connection: safe while the owner sends or waits.
    void EndFromOutside(ChannelEnd why) override;
    // A wait that runs out from now on means the session's phone stopped answering.
    void JoinSession(std::shared_ptr<ChannelSet> session) {
        membership_.JoinSession(std::move(session));
    }

  private:
    void OnStop() override;
    void OnRead(int socket) override;
    void OnClose(int socket) override;
    // Bytes received, on the reader thread: the header first, then the file.
    void TakeBytes(const std::uint8_t* bytes, std::size_t size);

    struct State;
    std::unique_ptr<State> state_;
    ChannelMembership membership_{this};
};

// Uploads one local file to a phone path and takes the phone's one-text reply.
class CUploadSocket final : public FileSendingChannel {
  public:
    explicit CUploadSocket(const vexa::platform::SocketEndpoint& phoneChannel);
    explicit CUploadSocket(const std::string& address, std::uint16_t port = kPhoneChannelPort);
    CUploadSocket(const CUploadSocket&) = delete;
    CUploadSocket& operator=(const CUploadSocket&) = delete;

    using FileSendingChannel::Connect;
    // Called with (file size, bytes sent, user) after each piece; false stops the upload.
    virtual void SetProgressCallback(ProgressCallback fn, void* user);
    // Sends the request and the whole file. False when the file cannot be read, a send
    // fails or the callback stopped the upload.
    bool SendFile(const std::filesystem::path& localPath, const std::wstring& phonePath);
    // Waits (idle time-out as for downloads) for the phone's reply; on kBulkComplete copies
    // the header and appends the reply's body to *reply, positioned at its start.
    int GetReply(PackageHeader* header, CPackageStream* reply);

  private:
    ProgressCallback progress_ = nullptr;
    void* user_ = nullptr;
};

void ReleaseDownloadSocket(CDownloadSocket* socket);
void ReleaseUploadSocket(CUploadSocket* socket);
