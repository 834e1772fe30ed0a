/*
 * Asks the phone for a backup and takes the reply apart as it arrives, or sends a saved file back
 * as one package. For a backup the caller connects, sets the callback, sends the request and
 * waits; OnRead, on the reader thread, strips the package header and the status part and hands the
 * rest to the callback. The two threads meet in TransferEnd, which is given the result by the
 * reader, a close or a stop, and on which WaitDone blocks.
 */
#include "korlib/connect/backup_channels.h"

#include <unistd.h>

#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/bulk_receive.h"
#include "korlib/connect/transfer_end.h"
#include "outside/jotter/jotter.h"

namespace {

// A saved backup starts with 4 bytes that the phone does not take back.
constexpr std::size_t kBackupFileLead = 4;

}  // namespace

// ---------------------------------------------------------------------------------------

struct CBackupSocket::State {
    vexa::platform::SocketEndpoint phoneChannel;
    std::unique_ptr<EventSocket> connection;
    TransferEnd end;

    BackupDataCallback callback = nullptr;
    void* user = nullptr;

    // Written only by the reader thread.
    std::vector<std::uint8_t> buffer;
    std::optional<PackageHeader> header;
    std::uint64_t length = 0;    // the header's length less the status part, once read
    std::uint64_t received = 0;  // header included, status part not
    bool statusPending = false;
};

CBackupSocket::CBackupSocket(const vexa::platform::SocketEndpoint& phoneChannel)
    : state_(std::make_unique<State>()) {
    state_->phoneChannel = phoneChannel;
}

CBackupSocket::CBackupSocket(const std::string& address, std::uint16_t port)
    : CBackupSocket(vexa::platform::SocketEndpoint::Tcp(address, port)) {}

// The session is left first, so that it no longer reaches this object. The connection is then
// released by hand, which joins the reader while the rest of State is still alive; State's own
// destruction would destroy the buffer and the header before the connection.
CBackupSocket::~CBackupSocket() {
    membership_.Leave();
    state_->connection.reset();
}

bool CBackupSocket::Connect() {
    // One object serves one transfer: a repeated call keeps the open connection, and after the end
    // was recorded no new one is opened.
    if (!state_->connection && !state_->end.Finished()) {
        state_->connection = OpenBulkConnection(state_->phoneChannel, this);
    }
    return state_->connection != nullptr;
}

// Set this before the request goes out: the fields are read on the reader thread without a lock.
void CBackupSocket::SetDataCallback(BackupDataCallback fn, void* user) {
    state_->callback = fn;
    state_->user = user;
}

bool CBackupSocket::SendBackupRequest(std::uint32_t parameter) {
    if (!state_->connection) {
        return false;
    }
    CPackageStream package;
    // The length counts the header itself plus the 4 bytes of the parameter.
    WritePackageHeader(package, PackageHeader{module_system, kBackupOperation,
                                              kPackageHeaderSize + 4, kPackageStatusRequest, 0});
    package.WriteInt32(static_cast<std::int32_t>(parameter));
    return state_->connection->Send(package.GetBuffer(), package.GetLength(), nullptr, 0);
}

int CBackupSocket::WaitDone(int idleMs) {
    // The result is held in a local, so the Stop below, which finishes with the cancelled reason,
    // does not alter what the caller gets.
    const int result = state_->end.Wait(idleMs, kBulkTimedOut);
    if (result == kBulkTimedOut) {
        membership_.ReportTimeout();
    }
    if (result != kBulkComplete) {
        Stop();
    }
    return result;
}

void CBackupSocket::Stop() {
    EndFromOutside(ChannelEnd::kCancelled);
}

// Shuts the connection down without joining its reader, which may be the caller; the
// reader ends and is joined on release.
void CBackupSocket::EndFromOutside(ChannelEnd why) {
    // Recorded before the shutdown, because the closing connection can make the reader report an
    // end of its own through OnClose or OnStop.
    state_->end.Finish(BulkResultOf(why));
    if (state_->connection) {
        state_->connection->Shutdown();
    }
}

void CBackupSocket::OnStop() {
    state_->end.Finish(kBulkStopped);
}

void CBackupSocket::OnClose(int) {
    state_->end.Finish(kBulkFailed);
}

// Works in three stages (header, status part, body), and one call can pass through all of them
// when the bytes arrive together. An incomplete header or status part stays in the buffer, and the
// next call continues with more bytes behind it.
void CBackupSocket::OnRead(int socket) {
    State& s = *state_;
    std::vector<std::uint8_t>& buffer = s.buffer;
    if (!ReceiveWaiting(socket, buffer) || s.end.Finished()) {
        buffer.clear();
        return;
    }
    s.end.NoteActivity();
    if (!s.header) {
        if (buffer.size() < kPackageHeaderSize) {
            return;
        }
        s.header = ParseHeaderBytes(buffer.data());
        buffer.erase(buffer.begin(), buffer.begin() + kPackageHeaderSize);
        s.received = kPackageHeaderSize;
        s.length = s.header->length;
        if (s.length <= kPackageHeaderSize) {
            s.end.Finish(kBulkFailed);  // a reply without a body is a refusal
            return;
        }
        s.statusPending = true;
    }
    if (s.statusPending) {
        // Parsed afresh from the start of the buffer on each call until it fits. Body bytes may
        // already follow; the stream position after the two strings tells where the status part
        // ends.
        CPackageStream status;
        status.Write(buffer.data(), buffer.size());
        status.SeekToBegin();
        status.ReadInt32();
        const std::wstring statusText = status.ReadString();
        status.ReadString();
        if (status.HasReadPastEnd()) {
            return;  // the status part is not all here yet
        }
        if (statusText == kBackupFailedStatus) {
            s.end.Finish(kBulkFailed);
            return;
        }
        const std::size_t statusSize = status.GetPosition();
        // Keeps length at or above received, which is the header size here; otherwise the unsigned
        // subtraction for wanted would wrap to a huge count.
        if (s.length < kPackageHeaderSize + statusSize) {
            s.end.Finish(kBulkFailed);
            return;
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(statusSize));
        s.length -= statusSize;
        s.statusPending = false;
    }
    // With H as the header size, a header length of H + 1020 and a status part of 20 bytes leave
    // length at H + 1000 and received at H, so 1000 body bytes are wanted.
    const std::uint64_t wanted = s.length - s.received;
    if (buffer.size() > wanted) {
        // Bytes beyond the announced length are dropped, not handed on.
        buffer.resize(static_cast<std::size_t>(wanted));
    }
    if (!buffer.empty()) {
        s.received += buffer.size();
        if (s.callback) {
            // Passes the piece's size, then the whole body's size without header and status part.
            // The data pointer is good only during the call, since the buffer is cleared right
            // after.
            s.callback(static_cast<std::int64_t>(buffer.size()),
                       static_cast<std::int64_t>(s.length - kPackageHeaderSize), buffer.data(), L"",
                       s.user);
        }
        buffer.clear();
    }
    // Stands outside the block above so that a backup with an empty body also completes, without
    // any callback.
    if (s.received == s.length) {
        s.end.Finish(kBulkComplete);
    }
}

// Joins the reader thread, so it must not be called from the data callback.
void ReleaseBackupSocket(CBackupSocket* socket) {
    delete socket;
}

// ---------------------------------------------------------------------------------------

CRestoreSocket::CRestoreSocket(const vexa::platform::SocketEndpoint& phoneChannel)
    : FileSendingChannel(phoneChannel) {}

CRestoreSocket::CRestoreSocket(const std::string& address, std::uint16_t port)
    : CRestoreSocket(vexa::platform::SocketEndpoint::Tcp(address, port)) {}

void CRestoreSocket::SetProgressCallback(ProgressCallback fn, void* user) {
    progress_ = fn;
    user_ = user;
}

bool CRestoreSocket::SendRestoreFile(const std::filesystem::path& localPath) {
    if (!IsConnected()) {
        return false;
    }
    const FileToSend file(localPath);
    // A file shorter than the lead is refused before the subtraction below; one of exactly 4 bytes
    // passes and leaves no file bytes to send.
    if (!file.valid() || file.size < kBackupFileLead ||
        lseek(file.fd, kBackupFileLead, SEEK_SET) < 0) {
        LOG_Error("[CRestoreSocket] cannot read the backup file.%s:%d", __FILE__, __LINE__);
        return false;
    }
    CPackageStream head;
    // The announced length covers the whole file because four zero bytes stand in for the skipped
    // lead: a 1000-byte file gives the header size plus 1000, made of 4 zeros and 996 bytes from
    // the file.
    WritePackageHeader(
        head, PackageHeader{module_system, kRestoreOperation, file.size + kPackageHeaderSize,
                            kPackageStatusRequest, 1});
    head.WriteInt32(0);
    // The file's bytes follow only if the head went out; progress is measured against the size
    // without the lead.
    return Send(head.GetBuffer(), head.GetLength()) &&
           SendFileBytes(file.fd, file.size - kBackupFileLead, progress_, user_);
}

int CRestoreSocket::GetReply(PackageHeader* header, CPackageStream* reply, int idleMs) {
    return WaitForReply(header, reply, idleMs);
}

void ReleaseRestoreSocket(CRestoreSocket* socket) {
    delete socket;
}
