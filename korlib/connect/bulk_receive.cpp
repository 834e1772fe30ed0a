/*
 * Sends a file to the phone over a connection of its own, at a set pace, and collects the single
 * package that comes back. The sending thread connects, sends and then waits, while the
 * connection's reader delivers reply bytes through the handler methods. The two sides meet in
 * end_: the handlers finish it with a result, and WaitForReply takes the result from there. Ending
 * the channel from outside also sets stopped_ and shuts the connection down, which gets a sender
 * out of its loop. The free functions at the top open such connections, take in waiting bytes and
 * decode headers.
 */
#include "korlib/connect/bulk_receive.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "common/package_stream.h"
#include "korlib/connect/file_channels.h"
#include "korlib/connect/link_settings.h"

// Appends what the socket holds now, without blocking. The vector grows by the announced amount
// and is then cut to what really came: with 100 bytes held, 300 announced and 200 received, it
// ends at 300. False means nothing was added, whether the socket was empty, closed or failed.
bool ReceiveWaiting(int socket, std::vector<std::uint8_t>& received) {
    int waiting = 0;
    if (ioctl(socket, FIONREAD, &waiting) != 0 || waiting <= 0) {
        return false;
    }
    const std::size_t before = received.size();
    received.resize(before + static_cast<std::size_t>(waiting));
    const ssize_t n =
        recv(socket, received.data() + before, static_cast<std::size_t>(waiting), MSG_DONTWAIT);
    received.resize(before + static_cast<std::size_t>(n > 0 ? n : 0));
    return n > 0;
}

// The caller must have at least kPackageHeaderSize bytes at hand, as no length is passed.
PackageHeader ParseHeaderBytes(const std::uint8_t* bytes) {
    CPackageStream stream;
    stream.Write(bytes, kPackageHeaderSize);
    stream.SeekToBegin();
    return ReadPackageHeader(stream);
}

std::unique_ptr<EventSocket> OpenBulkConnection(const vexa::platform::SocketEndpoint& phoneChannel,
                                                ISocketEventHandler* handler) {
    auto connection = std::make_unique<EventSocket>();
    if (!connection->Connect(phoneChannel, SocketBuffers::kBulk) ||
        !connection->StartReader(handler)) {
        return nullptr;
    }
    return connection;
}

int BulkResultOf(ChannelEnd why) {
    return why == ChannelEnd::kCancelled ? kBulkStopped : kBulkTimedOut;
}

// A path that cannot be opened or is not a regular file leaves fd at -1 and size at 0. An empty
// file has size 0 as well, so fd is what tells them apart.
FileToSend::FileToSend(const std::filesystem::path& path)
    : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat status {};
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(fd);
        fd = -1;
    }
    size = fd >= 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

FileToSend::~FileToSend() {
    if (fd >= 0) {
        close(fd);
    }
}

// ---------------------------------------------------------------------------------------

FileSendingChannel::FileSendingChannel(const vexa::platform::SocketEndpoint& phoneChannel)
    : phoneChannel_(phoneChannel) {
    const LinkSettings settings = ReadLinkSettings();
    pieceSize_ = settings.bulkPieceSize;
    pause_ = std::chrono::milliseconds(settings.bulkPauseMs);
}

FileSendingChannel::~FileSendingChannel() {
    // Comes before connection_ is destroyed because EndFromOutside uses that pointer.
    membership_.Leave();
    connection_.reset();  // joins the reader before the state goes
}

bool FileSendingChannel::Connect() {
    if (!connection_ && !end_.Finished()) {
        connection_ = OpenBulkConnection(phoneChannel_, this);
    }
    return connection_ != nullptr;
}

bool FileSendingChannel::Send(const void* bytes, std::size_t size) {
    return connection_ && connection_->Send(bytes, size, nullptr, 0);
}

// Progress arrives as increments, and done grows only through tellProgress, which also ends the
// loop. For 2500 bytes and a piece size of 1000, the pieces are 1000, 1000 and 500.
bool FileSendingChannel::SendFileBytes(int fd, std::uint64_t total, ProgressCallback progress,
                                       void* user) {
    std::uint64_t done = 0;
    bool cancelled = false;
    // Each send call ends within the socket's send time-out, so the caller hears of the
    // transfer, and may cancel it, at least that often while it moves.
    const auto tellProgress = [&](std::uint64_t sent) {
        done += sent;
        if (progress &&
            !progress(static_cast<std::int64_t>(total), static_cast<std::int64_t>(done), user)) {
            cancelled = true;
            return false;
        }
        return !stopped_;
    };
    // Piece n leaves n pauses after the first, whatever each send cost: the pace holds.
    const auto started = std::chrono::steady_clock::now();
    for (std::uint64_t n = 0; done < total; ++n) {
        if (n > 0 && pause_.count() > 0) {
            // With a pause of 10 ms, piece 3 leaves no earlier than 30 ms after the start. A piece
            // that is already late goes at once, so the schedule catches up.
            std::this_thread::sleep_until(started + n * pause_);
        }
        // Tested after the sleep, since a stop may have come during it.
        if (stopped_ || !connection_) {
            return false;
        }
        const std::uint64_t piece = std::min<std::uint64_t>(pieceSize_, total - done);
        if (!connection_->SendFromFile(fd, piece, tellProgress)) {
            if (cancelled) {
                Stop();
                connection_->Close();  // this thread is the only sender: closing here is safe
            }
            return false;
        }
    }
    return true;
}

int FileSendingChannel::WaitForReply(PackageHeader* header, CPackageStream* reply, int idleMs) {
    const int result = end_.Wait(idleMs, kBulkTimedOut);
    if (result == kBulkTimedOut) {
        membership_.ReportTimeout();
    }
    // The reply stream gets the payload without its header. Reading received_ here relies on
    // OnRead leaving it alone once end_ is finished.
    if (result == kBulkComplete) {
        if (header) {
            *header = *header_;
        }
        if (reply) {
            reply->Write(received_.data() + kPackageHeaderSize,
                         received_.size() - kPackageHeaderSize);
            reply->SeekToBegin();
        }
    }
    return result;
}

void FileSendingChannel::Stop() {
    EndFromOutside(ChannelEnd::kCancelled);
}

void FileSendingChannel::EndFromOutside(ChannelEnd why) {
    // Set before the waits are broken, so a sender released by the shutdown finds the flag already
    // there.
    stopped_ = true;
    end_.Finish(BulkResultOf(why));
    if (connection_) {
        connection_->Shutdown();  // a send waiting for room gives up at once
    }
}

void FileSendingChannel::OnStop() {
    end_.Finish(kBulkStopped);
}

void FileSendingChannel::OnClose(int) {
    end_.Finish(kBulkFailed);
}

void FileSendingChannel::OnRead(int socket) {
    // Late bytes are still taken off the socket, but into a throwaway buffer, so the finished
    // reply stays unchanged.
    if (end_.Finished()) {
        std::vector<std::uint8_t> dropped;
        ReceiveWaiting(socket, dropped);
        return;
    }
    if (!ReceiveWaiting(socket, received_)) {
        return;
    }
    end_.NoteActivity();
    if (!header_ && received_.size() >= kPackageHeaderSize) {
        header_ = ParseHeaderBytes(received_.data());
        // The length counts the header too. A smaller value would make the payload size in
        // WaitForReply wrap around to a huge number.
        if (header_->length < kPackageHeaderSize || header_->length > kMaxPackageLength) {
            end_.Finish(kBulkFailed);
            return;
        }
    }
    if (header_ && received_.size() >= header_->length) {
        // Cuts off what came after the package: with a length of 120 and 150 bytes received, the
        // last 30 are dropped.
        received_.resize(header_->length);
        end_.Finish(kBulkComplete);
    }
}
