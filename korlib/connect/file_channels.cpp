/*
 * Transfers single files to and from the phone, each on a bulk connection of its own. A download
 * is called in the order Connect, RequestFile, WaitDone: the connection's reader thread feeds
 * OnRead and TakeBytes, which split the reply into header and file bytes and write the local file,
 * while the caller blocks in WaitDone until a result is recorded in the shared TransferEnd. An
 * upload runs on the caller's thread instead: SendFile sends the request and the file bytes, and
 * GetReply then waits for the phone's answer.
 */
#include "korlib/connect/file_channels.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/package_stream.h"
#include "korlib/connect/bulk_receive.h"
#include "korlib/connect/partial_file.h"
#include "korlib/connect/transfer_end.h"
#include "outside/jotter/jotter.h"

namespace {

// Header and phone path of a file-channel request. An upload's file bytes follow it; the
// length field does not count them.
void WriteFileRequest(CPackageStream& package, std::uint8_t operation,
                      const std::wstring& phonePath) {
    // The path is encoded into a stream of its own first, because the header that precedes it must
    // state its length.
    CPackageStream path;
    path.WriteString(phonePath.c_str());
    WritePackageHeader(
        package, PackageHeader{kFileChannelModule, operation, path.GetLength() + kPackageHeaderSize,
                               kPackageStatusRequest, 1});
    package.Write(path.GetBuffer(), path.GetLength());
}

// The reply header of a download: the phone's answer to this request (its module and
// operation) with a result byte that says the file follows. Anything else, a refusal or
// a header of another package, is no file.
int RefusalOfDownloadHeader(const PackageHeader& header) {
    // A length below the header size has to be refused here: TakeBytes subtracts the received
    // bytes from it in unsigned arithmetic, which would wrap to a huge remainder.
    if (header.module != kFileChannelModule || header.operation != kDownloadOperation ||
        header.length < kPackageHeaderSize) {
        return err_protocol_decode_failed;
    }
    if (header.status != 0 && header.status != kPackageStatusRequest) {
        return err_reply_not_ok;
    }
    return 0;
}

// The last-error code of a download that ended with `result`; `refusal` is the code of a
// refused reply header, 0 when there was none.
int LastErrorOfDownload(int result, int refusal) {
    switch (result) {
        case kBulkFailed:
            // Without a refusal, a broken connection and a failed local write share the same code.
            return refusal != 0 ? refusal : err_socket_receive_failed;
        case kBulkStopped:
            return err_user_cancelled;
        default:
            return err_reply_timeout;
    }
}

// Bytes taken off the connection per read.
constexpr std::size_t kReceivePieceSize = 1 << 20;

}  // namespace

// ---------------------------------------------------------------------------------------

struct CDownloadSocket::State {
    vexa::platform::SocketEndpoint phoneChannel;
    std::unique_ptr<EventSocket> connection;
    // Carries the result from whichever thread ends the download to the one blocked in WaitDone.
    TransferEnd end;
    std::mutex closing;  // Stop may come from two threads at once

    ProgressCallback progress = nullptr;
    void* user = nullptr;

    // Written only by the reader thread.
    std::vector<std::uint8_t> piece = std::vector<std::uint8_t>(kReceivePieceSize);
    // Collects the header, which may arrive split over several reads.
    std::vector<std::uint8_t> headerBytes;
    std::optional<PackageHeader> header;
    std::uint64_t received = 0;  // header included
    int refusal = 0;             // last-error code of a refused reply header
    // Created by RequestFile on the caller's thread before the request goes out, so it exists
    // before any reply can arrive.
    std::optional<PartialFile> file;
};

CDownloadSocket::CDownloadSocket(const vexa::platform::SocketEndpoint& phoneChannel)
    : state_(std::make_unique<State>()) {
    state_->phoneChannel = phoneChannel;
}

CDownloadSocket::CDownloadSocket(const std::string& address, std::uint16_t port)
    : CDownloadSocket(vexa::platform::SocketEndpoint::Tcp(address, port)) {}

CDownloadSocket::~CDownloadSocket() {
    membership_.Leave();
    state_->connection.reset();  // joins the reader before its state goes
    // The zero wait asks for the result without blocking. With the reader gone nothing writes any
    // more, and a download that did not complete has its file discarded.
    if (state_->end.Wait(0, kBulkTimedOut) != kBulkComplete && state_->file) {
        state_->file->Discard();
    }
}

bool CDownloadSocket::Connect() {
    // A channel that ended before it was connected stays ended and gives false; a call with a
    // connection already in place opens no second one.
    if (!state_->connection && !state_->end.Finished()) {
        state_->connection = OpenBulkConnection(state_->phoneChannel, this);
    }
    return state_->connection != nullptr;
}

void CDownloadSocket::SetProgressCallback(ProgressCallback fn, void* user) {
    // The reader thread reads both fields without a lock, so they must be set before RequestFile.
    state_->progress = fn;
    state_->user = user;
}

bool CDownloadSocket::RequestFile(const std::wstring& phonePath,
                                  const std::filesystem::path& localPath) {
    // The file marks a request as made, so one object fetches one file.
    if (!state_->connection || state_->file) {
        return false;
    }
    // Created before anything is sent: a local path that cannot be written costs no request, and
    // the connection remains usable for another try.
    state_->file.emplace(localPath.string());
    if (!state_->file->Create()) {
        LOG_Error("[CDownloadSocket] cannot create the local file.%s:%d", __FILE__, __LINE__);
        state_->file.reset();
        return false;
    }
    CPackageStream request;
    WriteFileRequest(request, kDownloadOperation, phonePath);
    if (!state_->connection->Send(request.GetBuffer(), request.GetLength(), nullptr, 0)) {
        // Stop or EndFromOutside may be using the connection on another thread. Dropping it joins
        // the reader, and only then may the file go.
        std::lock_guard lock(state_->closing);
        state_->connection.reset();
        state_->file.reset();
        return false;
    }
    return true;
}

int CDownloadSocket::WaitDone() {
    const int result = state_->end.Wait(kBulkIdleWaitMs, kBulkTimedOut);
    if (result == kBulkTimedOut) {
        membership_.ReportTimeout();
    }
    if (result != kBulkComplete) {
        // Stop joins the reader, so the file can be discarded and the refusal code read without
        // the reader still changing them.
        Stop();
        if (state_->file) {
            state_->file->Discard();
        }
        korSetLastError(LastErrorOfDownload(result, state_->refusal));
    }
    return result;
}

void CDownloadSocket::Stop() {
    // Held while Close joins the reader, so the reader's callbacks must not take this lock. For
    // the same reason a progress callback cancels by returning false, not by calling Stop.
    std::lock_guard lock(state_->closing);
    if (state_->connection) {
        state_->connection->Close();
    }
    state_->end.Finish(kBulkStopped);
}

void CDownloadSocket::EndFromOutside(ChannelEnd why) {
    std::lock_guard lock(state_->closing);
    // Recorded before the shutdown, because the shutdown makes the reader report OnClose, which
    // would enter kBulkFailed. Shutdown does not join the reader, so the caller is not held up.
    state_->end.Finish(BulkResultOf(why));
    if (state_->connection) {
        state_->connection->Shutdown();
    }
}

void CDownloadSocket::OnStop() {
    state_->end.Finish(kBulkStopped);
}

void CDownloadSocket::OnClose(int) {
    // The phone may also close after the last byte, so a completed download relies on the end
    // keeping its first result.
    state_->end.Finish(kBulkFailed);
}

// Takes what is waiting, piece by piece, until the socket has nothing more: fewer wake-ups
// of the reader while the file streams in.
void CDownloadSocket::OnRead(int socket) {
    State& s = *state_;
    for (;;) {
        const ssize_t got = recv(socket, s.piece.data(), s.piece.size(), MSG_DONTWAIT);
        // Covers both an empty socket and a closed one; the reader loop tells them apart and
        // reports the close through OnClose.
        if (got <= 0) {
            return;
        }
        // Late bytes are still read, since leaving them would wake the reader's poll again and
        // again.
        if (s.end.Finished() || !s.file) {
            continue;  // after the end, what still comes is dropped
        }
        s.end.NoteActivity();
        TakeBytes(s.piece.data(), static_cast<std::size_t>(got));
    }
}

void CDownloadSocket::TakeBytes(const std::uint8_t* bytes, std::size_t size) {
    State& s = *state_;
    if (!s.header) {
        // Only the bytes the header still lacks are taken; what remains of the piece goes on below
        // as file content.
        const std::size_t take = std::min(size, kPackageHeaderSize - s.headerBytes.size());
        s.headerBytes.insert(s.headerBytes.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (s.headerBytes.size() < kPackageHeaderSize) {
            return;
        }
        s.header = ParseHeaderBytes(s.headerBytes.data());
        s.refusal = RefusalOfDownloadHeader(*s.header);
        if (s.refusal != 0) {
            LOG_Error("[CDownloadSocket] reply %u/%u status %u is no file.%s:%d",
                      static_cast<unsigned>(s.header->module),
                      static_cast<unsigned>(s.header->operation),
                      static_cast<unsigned>(s.header->status), __FILE__, __LINE__);
            s.end.Finish(kBulkFailed);
            return;
        }
        // Counts the header because the length field does too, which lets the two be compared
        // directly.
        s.received = kPackageHeaderSize;
    }
    // Bytes beyond the announced length are ignored: with length 1000, 990 received and 50
    // arriving, only 10 are written.
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, s.header->length - s.received));
    if (take > 0 && !s.file->Write(bytes, take)) {
        LOG_Error("[CDownloadSocket] writing the local file failed.%s:%d", __FILE__, __LINE__);
        s.end.Finish(kBulkFailed);
        return;
    }
    s.received += take;
    // Runs on the reader thread, also for the last piece before the commit, so a false return even
    // then keeps the file from being committed. WaitDone reports it as err_user_cancelled.
    if (s.progress && !s.progress(static_cast<std::int64_t>(s.header->length - kPackageHeaderSize),
                                  static_cast<std::int64_t>(s.received), s.user)) {
        s.end.Finish(kBulkStopped);
        return;
    }
    // A reply with an empty file meets this as soon as its header is in. The commit precedes
    // Finish, so WaitDone returns success only once the file is in place.
    if (s.received == s.header->length) {
        s.end.Finish(s.file->Commit() ? kBulkComplete : kBulkFailed);
    }
}

void ReleaseDownloadSocket(CDownloadSocket* socket) {
    delete socket;
}

// ---------------------------------------------------------------------------------------

CUploadSocket::CUploadSocket(const vexa::platform::SocketEndpoint& phoneChannel)
    : FileSendingChannel(phoneChannel) {}

CUploadSocket::CUploadSocket(const std::string& address, std::uint16_t port)
    : CUploadSocket(vexa::platform::SocketEndpoint::Tcp(address, port)) {}

void CUploadSocket::SetProgressCallback(ProgressCallback fn, void* user) {
    progress_ = fn;
    user_ = user;
}

bool CUploadSocket::SendFile(const std::filesystem::path& localPath,
                             const std::wstring& phonePath) {
    if (!IsConnected()) {
        return false;
    }
    // Opened before the request is sent, so an unreadable file leaves the connection unused. It
    // must outlive SendFileBytes, which reads from its descriptor.
    const FileToSend file(localPath);
    if (!file.valid()) {
        LOG_Error("[CUploadSocket] cannot read the local file.%s:%d", __FILE__, __LINE__);
        return false;
    }
    CPackageStream request;
    WriteFileRequest(request, kUploadOperation, phonePath);
    // The request must be out before the file bytes, which follow it directly; if it fails, none
    // are sent. True means only that the bytes were sent, and the phone's verdict comes with
    // GetReply.
    return Send(request.GetBuffer(), request.GetLength()) &&
           SendFileBytes(file.fd, file.size, progress_, user_);
}

int CUploadSocket::GetReply(PackageHeader* header, CPackageStream* reply) {
    return WaitForReply(header, reply, kBulkIdleWaitMs);
}

void ReleaseUploadSocket(CUploadSocket* socket) {
    delete socket;
}
