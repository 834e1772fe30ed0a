#include "korlib/connect/file_channels.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "common/package_stream.h"
#include "korlib/connect/bulk_receive.h"
#include "korlib/connect/transfer_end.h"
#include "outside/jotter/jotter.h"

namespace {

// Header and phone path of a file-channel request. An upload's file bytes follow it; the
// length field does not count them.
void WriteFileRequest(CPackageStream& package, std::uint8_t operation,
                      const std::wstring& phonePath) {
    CPackageStream path;
    path.WriteString(phonePath.c_str());
    WritePackageHeader(
        package, PackageHeader{kFileChannelModule, operation, path.GetLength() + kPackageHeaderSize,
                               kPackageStatusRequest, 1});
    package.Write(path.GetBuffer(), path.GetLength());
}

std::unique_ptr<EventSocket> Open(const std::string& address, std::uint16_t port,
                                  ISocketEventHandler* handler) {
    auto connection = std::make_unique<EventSocket>();
    if (!connection->Connect(address, port) || !connection->StartReader(handler)) {
        return nullptr;
    }
    return connection;
}

// Pieces of the file sent per call: large enough that the socket, not the loop, sets the pace.
constexpr std::size_t kUploadPieceSize = 256 * 1024;

}  // namespace

// ---------------------------------------------------------------------------------------

struct CDownloadSocket::State {
    std::string address;
    std::uint16_t port = 0;
    std::unique_ptr<EventSocket> connection;
    TransferEnd end;
    std::mutex closing;  // Stop may come from two threads at once

    ProgressCallback progress = nullptr;
    void* user = nullptr;

    // Written only by the reader thread.
    std::vector<std::uint8_t> buffer;
    std::optional<PackageHeader> header;
    std::uint64_t received = 0;  // header included
    std::FILE* file = nullptr;
    std::filesystem::path partPath;
    std::filesystem::path localPath;

    void CloseFile() {
        if (file) {
            std::fclose(file);
            file = nullptr;
        }
    }
    // Gives the whole file its name; false when that fails.
    bool Publish() {
        const bool flushed = std::fflush(file) == 0;
        CloseFile();
        std::error_code error;
        std::filesystem::rename(partPath, localPath, error);
        return flushed && !error;
    }
    void RemovePart() {
        CloseFile();
        if (!partPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(partPath, ignored);
        }
    }
};

CDownloadSocket::CDownloadSocket(const std::string& address, std::uint16_t port)
    : state_(std::make_unique<State>()) {
    state_->address = address;
    state_->port = port;
}

CDownloadSocket::~CDownloadSocket() {
    state_->connection.reset();  // joins the reader before its state goes
    if (state_->end.Wait(0, kBulkTimedOut) != kBulkComplete) {
        state_->RemovePart();
    }
}

bool CDownloadSocket::Connect() {
    if (!state_->connection) {
        state_->connection = Open(state_->address, state_->port, this);
    }
    return state_->connection != nullptr;
}

void CDownloadSocket::SetProgressCallback(ProgressCallback fn, void* user) {
    state_->progress = fn;
    state_->user = user;
}

bool CDownloadSocket::RequestFile(const std::wstring& phonePath,
                                  const std::filesystem::path& localPath) {
    if (!state_->connection || state_->file) {
        return false;
    }
    state_->localPath = localPath;
    state_->partPath = localPath;
    state_->partPath += ".part";
    state_->file = std::fopen(state_->partPath.c_str(), "w+b");
    if (!state_->file) {
        LOG_Error("[CDownloadSocket] cannot create the local file.%s:%d", __FILE__, __LINE__);
        return false;
    }
    CPackageStream request;
    WriteFileRequest(request, kDownloadOperation, phonePath);
    if (!state_->connection->Send(request.GetBuffer(), request.GetLength(), nullptr, 0)) {
        state_->connection.reset();
        state_->RemovePart();
        return false;
    }
    return true;
}

int CDownloadSocket::WaitDone() {
    const int result = state_->end.Wait(kBulkIdleWaitMs, kBulkTimedOut);
    if (result != kBulkComplete) {
        Stop();
        state_->RemovePart();
    }
    return result;
}

void CDownloadSocket::Stop() {
    std::lock_guard lock(state_->closing);
    if (state_->connection) {
        state_->connection->Close();
    }
    state_->end.Finish(kBulkStopped);
}

void CDownloadSocket::OnStop() {
    state_->end.Finish(kBulkStopped);
}

void CDownloadSocket::OnClose(int) {
    state_->end.Finish(kBulkFailed);
}

void CDownloadSocket::OnRead(int socket) {
    State& s = *state_;
    std::vector<std::uint8_t>& buffer = s.buffer;
    if (!ReceiveWaiting(socket, buffer) || s.end.Finished() || !s.file) {
        buffer.clear();
        return;
    }
    s.end.NoteActivity();
    std::size_t offset = 0;
    if (!s.header) {
        if (buffer.size() < kPackageHeaderSize) {
            return;
        }
        s.header = ParseHeaderBytes(buffer.data());
        if (s.header->length < kPackageHeaderSize) {
            s.end.Finish(kBulkFailed);
            return;
        }
        s.received = kPackageHeaderSize;
        offset = kPackageHeaderSize;
    }
    const std::uint64_t wanted = s.header->length - s.received;
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - offset, wanted));
    if (take > 0 && std::fwrite(buffer.data() + offset, 1, take, s.file) != take) {
        LOG_Error("[CDownloadSocket] writing the local file failed.%s:%d", __FILE__, __LINE__);
        s.end.Finish(kBulkFailed);
        return;
    }
    buffer.clear();
    s.received += take;
    if (s.progress && !s.progress(static_cast<std::int64_t>(s.header->length - kPackageHeaderSize),
                                  static_cast<std::int64_t>(s.received), s.user)) {
        s.end.Finish(kBulkStopped);
        return;
    }
    if (s.received == s.header->length) {
        s.end.Finish(s.Publish() ? kBulkComplete : kBulkFailed);
    }
}

void ReleaseDownloadSocket(CDownloadSocket* socket) {
    delete socket;
}

// ---------------------------------------------------------------------------------------

struct CUploadSocket::State {
    std::string address;
    std::uint16_t port = 0;
    std::unique_ptr<EventSocket> connection;
    TransferEnd end;

    ProgressCallback progress = nullptr;
    void* user = nullptr;

    // Written only by the reader thread until the end is set.
    std::vector<std::uint8_t> received;  // header included
    std::optional<PackageHeader> header;
};

CUploadSocket::CUploadSocket(const std::string& address, std::uint16_t port)
    : state_(std::make_unique<State>()) {
    state_->address = address;
    state_->port = port;
}

CUploadSocket::~CUploadSocket() {
    state_->connection.reset();
}

bool CUploadSocket::Connect() {
    if (!state_->connection) {
        state_->connection = Open(state_->address, state_->port, this);
    }
    return state_->connection != nullptr;
}

void CUploadSocket::SetProgressCallback(ProgressCallback fn, void* user) {
    state_->progress = fn;
    state_->user = user;
}

bool CUploadSocket::SendFile(const std::filesystem::path& localPath,
                             const std::wstring& phonePath) {
    if (!state_->connection) {
        return false;
    }
    std::ifstream file(localPath, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(localPath, error);
    if (!file || error) {
        LOG_Error("[CUploadSocket] cannot read the local file.%s:%d", __FILE__, __LINE__);
        return false;
    }
    CPackageStream request;
    WriteFileRequest(request, kUploadOperation, phonePath);
    if (!state_->connection->Send(request.GetBuffer(), request.GetLength(), nullptr, 0)) {
        return false;
    }
    std::vector<char> piece(kUploadPieceSize);
    std::uintmax_t done = 0;
    while (done < size) {
        file.read(piece.data(), static_cast<std::streamsize>(
                                    std::min<std::uintmax_t>(piece.size(), size - done)));
        const auto got = static_cast<std::size_t>(file.gcount());
        if (got == 0 || !state_->connection->Send(piece.data(), got, nullptr, 0)) {
            state_->connection->Close();
            return false;
        }
        done += got;
        if (state_->progress && !state_->progress(static_cast<std::int64_t>(size),
                                                  static_cast<std::int64_t>(done), state_->user)) {
            state_->connection->Close();
            return false;
        }
    }
    return true;
}

int CUploadSocket::GetReply(PackageHeader* header, CPackageStream* reply) {
    const int result = state_->end.Wait(kBulkIdleWaitMs, kBulkTimedOut);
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

void CUploadSocket::OnStop() {
    state_->end.Finish(kBulkStopped);
}

void CUploadSocket::OnClose(int) {
    state_->end.Finish(kBulkFailed);
}

void CUploadSocket::OnRead(int socket) {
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

void ReleaseUploadSocket(CUploadSocket* socket) {
    delete socket;
}
