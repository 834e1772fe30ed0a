#include "korlib/connect/backup_channels.h"

#include <atomic>
#include <fstream>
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

std::unique_ptr<EventSocket> Open(const std::string& address, std::uint16_t port,
                                  ISocketEventHandler* handler) {
    auto connection = std::make_unique<EventSocket>();
    if (!connection->Connect(address, port) || !connection->StartReader(handler)) {
        return nullptr;
    }
    return connection;
}

constexpr std::size_t kRestorePieceSize = 256 * 1024;
// A saved backup starts with 4 bytes that the phone does not take back.
constexpr std::size_t kBackupFileLead = 4;

}  // namespace

// ---------------------------------------------------------------------------------------

struct CBackupSocket::State {
    std::string address;
    std::uint16_t port = 0;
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

CBackupSocket::CBackupSocket(const std::string& address, std::uint16_t port)
    : state_(std::make_unique<State>()) {
    state_->address = address;
    state_->port = port;
}

CBackupSocket::~CBackupSocket() {
    state_->connection.reset();
}

bool CBackupSocket::Connect() {
    if (!state_->connection) {
        state_->connection = Open(state_->address, state_->port, this);
    }
    return state_->connection != nullptr;
}

void CBackupSocket::SetDataCallback(BackupDataCallback fn, void* user) {
    state_->callback = fn;
    state_->user = user;
}

bool CBackupSocket::SendBackupRequest(std::uint32_t parameter) {
    if (!state_->connection) {
        return false;
    }
    CPackageStream package;
    WritePackageHeader(package, PackageHeader{module_system, kBackupOperation,
                                              kPackageHeaderSize + 4, kPackageStatusRequest, 0});
    package.WriteInt32(static_cast<std::int32_t>(parameter));
    return state_->connection->Send(package.GetBuffer(), package.GetLength(), nullptr, 0);
}

int CBackupSocket::WaitDone(int idleMs) {
    const int result = state_->end.Wait(idleMs, kBulkTimedOut);
    if (result != kBulkComplete) {
        Stop();
    }
    return result;
}

// Shuts the connection down without joining its reader, which may be the caller; the
// reader ends and is joined on release.
void CBackupSocket::Stop() {
    state_->end.Finish(kBulkStopped);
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
        if (s.length < kPackageHeaderSize + statusSize) {
            s.end.Finish(kBulkFailed);
            return;
        }
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(statusSize));
        s.length -= statusSize;
        s.statusPending = false;
    }
    const std::uint64_t wanted = s.length - s.received;
    if (buffer.size() > wanted) {
        buffer.resize(static_cast<std::size_t>(wanted));
    }
    if (!buffer.empty()) {
        s.received += buffer.size();
        if (s.callback) {
            s.callback(static_cast<std::int64_t>(buffer.size()),
                       static_cast<std::int64_t>(s.length - kPackageHeaderSize), buffer.data(), L"",
                       s.user);
        }
        buffer.clear();
    }
    if (s.received == s.length) {
        s.end.Finish(kBulkComplete);
    }
}

void ReleaseBackupSocket(CBackupSocket* socket) {
    delete socket;
}

// ---------------------------------------------------------------------------------------

struct CRestoreSocket::State {
    std::string address;
    std::uint16_t port = 0;
    std::unique_ptr<EventSocket> connection;
    TransferEnd end;
    std::atomic<bool> stopped{false};

    ProgressCallback progress = nullptr;
    void* user = nullptr;

    // Written only by the reader thread until the end is set.
    std::vector<std::uint8_t> received;  // header included
    std::optional<PackageHeader> header;
};

CRestoreSocket::CRestoreSocket(const std::string& address, std::uint16_t port)
    : state_(std::make_unique<State>()) {
    state_->address = address;
    state_->port = port;
}

CRestoreSocket::~CRestoreSocket() {
    state_->connection.reset();
}

bool CRestoreSocket::Connect() {
    if (!state_->connection) {
        state_->connection = Open(state_->address, state_->port, this);
    }
    return state_->connection != nullptr;
}

void CRestoreSocket::SetProgressCallback(ProgressCallback fn, void* user) {
    state_->progress = fn;
    state_->user = user;
}

bool CRestoreSocket::SendRestoreFile(const std::filesystem::path& localPath) {
    if (!state_->connection) {
        return false;
    }
    std::ifstream file(localPath, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(localPath, error);
    if (!file || error || size < kBackupFileLead) {
        LOG_Error("[CRestoreSocket] cannot read the backup file.%s:%d", __FILE__, __LINE__);
        return false;
    }
    file.seekg(kBackupFileLead);
    CPackageStream head;
    WritePackageHeader(head, PackageHeader{module_system, kRestoreOperation,
                                           size + kPackageHeaderSize, kPackageStatusRequest, 1});
    head.WriteInt32(0);
    if (!state_->connection->Send(head.GetBuffer(), head.GetLength(), nullptr, 0)) {
        return false;
    }
    const std::uintmax_t total = size - kBackupFileLead;
    std::vector<char> piece(kRestorePieceSize);
    std::uintmax_t done = 0;
    while (done < total) {
        if (state_->stopped) {
            return false;
        }
        file.read(piece.data(), static_cast<std::streamsize>(
                                    std::min<std::uintmax_t>(piece.size(), total - done)));
        const auto got = static_cast<std::size_t>(file.gcount());
        if (got == 0 || !state_->connection->Send(piece.data(), got, nullptr, 0)) {
            return false;
        }
        done += got;
        if (state_->progress && !state_->progress(static_cast<std::int64_t>(total),
                                                  static_cast<std::int64_t>(done), state_->user)) {
            Stop();
            return false;
        }
    }
    return true;
}

int CRestoreSocket::GetReply(PackageHeader* header, CPackageStream* reply, int idleMs) {
    const int result = state_->end.Wait(idleMs, kBulkTimedOut);
    if (result == kBulkComplete) {
        if (header) {
            *header = *state_->header;
        }
        if (reply) {
            reply->Write(state_->received.data() + kPackageHeaderSize,
                         state_->received.size() - kPackageHeaderSize);
            reply->SeekToBegin();
        }
    }
    return result;
}

// The sender checks the flag between pieces, and the shutdown ends a send that waits for
// room; the connection closes on release.
void CRestoreSocket::Stop() {
    state_->stopped = true;
    state_->end.Finish(kBulkStopped);
    if (state_->connection) {
        state_->connection->Shutdown();
    }
}

void CRestoreSocket::OnStop() {
    state_->end.Finish(kBulkStopped);
}

void CRestoreSocket::OnClose(int) {
    state_->end.Finish(kBulkFailed);
}

void CRestoreSocket::OnRead(int socket) {
    State& s = *state_;
    if (s.end.Finished()) {
        std::vector<std::uint8_t> dropped;
        ReceiveWaiting(socket, dropped);
        return;
    }
    if (!ReceiveWaiting(socket, s.received)) {
        return;
    }
    s.end.NoteActivity();
    if (!s.header && s.received.size() >= kPackageHeaderSize) {
        s.header = ParseHeaderBytes(s.received.data());
        if (s.header->length < kPackageHeaderSize || s.header->length > kMaxPackageLength) {
            s.end.Finish(kBulkFailed);
            return;
        }
    }
    if (s.header && s.received.size() >= s.header->length) {
        s.received.resize(s.header->length);
        s.end.Finish(kBulkComplete);
    }
}

void ReleaseRestoreSocket(CRestoreSocket* socket) {
    delete socket;
}
