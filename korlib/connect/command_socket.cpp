/*
 * Runs one request and its reply, split between the caller's thread and the connection's reader
 * thread. After Connect, SendPackage writes header and body; OnRead gathers bytes until the
 * announced length is there, and Finish publishes the outcome that WaitReply blocks on. A close, a
 * malformed reply, Abort and an end from outside go through the same Finish, where the first
 * outcome wins.
 */
#include "korlib/connect/command_socket.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "common/package_stream.h"
#include "outside/jotter/jotter.h"

struct CCommandSocket::CommandSocketState {
    vexa::platform::SocketEndpoint phoneChannel;
    std::mutex connectionMutex;  // the connection pointer, against an end from outside
    std::unique_ptr<EventSocket> connection;

    std::mutex mutex;
    std::condition_variable completed;
    std::optional<int> result;  // set once, by whichever outcome comes first

    // Written only by the reader thread until `result` is set, read by the caller after.
    std::vector<std::uint8_t> received;  // every byte of the reply, header included
    std::optional<PackageHeader> header;

    // Must not be called with `mutex` held, since it locks it; the reader, the owner and outside
    // threads may all get here.
    void Finish(int outcome) {
        {
            std::lock_guard lock(mutex);
            if (!result) {
                result = outcome;
            }
        }
        completed.notify_all();
    }

    bool Finished() {
        std::lock_guard lock(mutex);
        return result.has_value();
    }
};

namespace {

// Receives and drops up to `size` waiting bytes.
void Discard(int socket, int size) {
    char scratch[4096];
    while (size > 0) {
        const ssize_t n = recv(socket, scratch, sizeof(scratch), MSG_DONTWAIT);
        if (n <= 0) {
            return;
        }
        size -= static_cast<int>(n);
    }
}

// Needs kPackageHeaderSize readable bytes; the rewind makes reading start at the bytes just
// written.
PackageHeader ParseHeader(const std::uint8_t* bytes) {
    CPackageStream stream;
    stream.Write(bytes, kPackageHeaderSize);
    stream.SeekToBegin();
    return ReadPackageHeader(stream);
}

}  // namespace

// Rounds up: 1200 ms gives (1200 + 499) / 500 = 3 steps, 1000 ms gives 2, and zero or a negative
// time-out still gets one. The sum is taken in 64 bits because a time-out near the int maximum
// would overflow.
int ReplyWaitSteps(int timeoutMs) {
    if (timeoutMs <= kReplyWaitStepMs) {
        return 1;
    }
    return static_cast<int>((static_cast<std::int64_t>(timeoutMs) + kReplyWaitStepMs - 1) /
                            kReplyWaitStepMs);
}

CCommandSocket::CCommandSocket(const vexa::platform::SocketEndpoint& phoneChannel)
    : state_(std::make_unique<CommandSocketState>()) {
    state_->phoneChannel = phoneChannel;
}

CCommandSocket::CCommandSocket(const std::string& address, std::uint16_t port)
    : CCommandSocket(vexa::platform::SocketEndpoint::Tcp(address, port)) {}

CCommandSocket::~CCommandSocket() {
    // Leaving first means that no set can call EndFromOutside while the connection is being taken
    // down.
    membership_.Leave();
    // Stops the reader before the state it writes goes away.
    state_->connection.reset();
}

bool CCommandSocket::Connect() {
    if (state_->connection) {
        return true;
    }
    if (state_->Finished()) {
        return false;
    }
    auto connection = std::make_unique<EventSocket>();
    if (!connection->Connect(state_->phoneChannel) || !connection->StartReader(this)) {
        return false;
    }
    std::lock_guard lock(state_->connectionMutex);
    state_->connection = std::move(connection);
    // EndFromOutside sets the result before it looks for the connection, while here the connection
    // is stored before the result is checked. Whichever comes second therefore sees the other's
    // step and shuts the connection down.
    if (state_->Finished()) {
        state_->connection->Shutdown();  // ended while it connected
    }
    return true;
}

bool CCommandSocket::SendPackage(CPackageStream* body, std::uint8_t operation, std::uint8_t module,
                                 std::uint32_t count) {
    if (!state_->connection) {
        return false;
    }
    std::size_t bodySize = 0;
    std::unique_ptr<std::uint8_t[]> bodyBytes;
    // The length is read before Detach empties the stream. The buffer is freed on return even when
    // the send fails, so a retry needs a newly filled stream.
    if (body) {
        bodySize = body->GetLength();
        bodyBytes.reset(body->Detach());
    }
    // The announced length covers the header too: a body of 20 bytes gives 35, a null body 15.
    CPackageStream head;
    WritePackageHeader(head, PackageHeader{module, operation, bodySize + kPackageHeaderSize,
                                           kPackageStatusRequest, count});
    if (!state_->connection->Send(head.GetBuffer(), head.GetLength(), bodyBytes.get(), bodySize)) {
        LOG_Error("[CCommandSocket] send of module %u operation %u failed.%s:%d",
                  static_cast<unsigned>(module), static_cast<unsigned>(operation), __FILE__,
                  __LINE__);
        return false;
    }
    return true;
}

int CCommandSocket::WaitReply(PackageHeader* header, CPackageStream* reply, int timeoutMs) {
    const int steps = ReplyWaitSteps(timeoutMs);
    int result;
    {
        std::unique_lock lock(state_->mutex);
        const auto done = [this] { return state_->result.has_value(); };
        for (int step = 1;
             !state_->completed.wait_for(lock, std::chrono::milliseconds(kReplyWaitStepMs), done);
             ++step) {
            if (step >= steps) {
                break;
            }
        }
        if (!state_->result) {
            // ReportTimeout ends the session's channels, this one included, and that leads to
            // Finish, which locks this mutex: keeping it here would deadlock.
            lock.unlock();
            membership_.ReportTimeout();
            return kReplyTimedOut;
        }
        result = *state_->result;
    }
    // OnRead sets kReplyComplete after its last write to the header and the bytes, so they are
    // read here without the lock.
    if (result == kReplyComplete) {
        if (header) {
            *header = *state_->header;
        }
        if (reply) {
            reply->Write(state_->received.data() + kPackageHeaderSize,
                         state_->received.size() - kPackageHeaderSize);
            reply->SeekToBegin();
            // The bytes live on in the reply: a large list is not held twice.
            std::vector<std::uint8_t>().swap(state_->received);
        }
    }
    return result;
}

void CCommandSocket::Abort() {
    std::unique_ptr<EventSocket> connection;
    {
        // The pointer is moved out under the lock and closed outside it, so an EndFromOutside in
        // the meantime finds no connection and does not wait for the close.
        std::lock_guard lock(state_->connectionMutex);
        connection = std::move(state_->connection);
    }
    if (connection) {
        connection->Close();
    }
    state_->Finish(kReplyCancelled);
}

void CCommandSocket::EndFromOutside(ChannelEnd why) {
    state_->Finish(why == ChannelEnd::kCancelled ? kReplyCancelled : kReplyTimedOut);
    // The connection is shut down but not released, because the owner may be inside Send on the
    // same object.
    std::lock_guard lock(state_->connectionMutex);
    if (state_->connection) {
        state_->connection->Shutdown();
    }
}

void CCommandSocket::OnStop() {}

void CCommandSocket::OnRead(int socket) {
    int waiting = 0;
    if (ioctl(socket, FIONREAD, &waiting) != 0 || waiting <= 0) {
        return;
    }
    if (state_->Finished()) {
        Discard(socket, waiting);  // nothing after the result is wanted
        return;
    }
    std::vector<std::uint8_t>& received = state_->received;
    const std::size_t before = received.size();
    received.resize(before + static_cast<std::size_t>(waiting));
    const ssize_t n =
        recv(socket, received.data() + before, static_cast<std::size_t>(waiting), MSG_DONTWAIT);
    // Cuts off what recv did not fill, so that size() counts just the bytes received.
    received.resize(before + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n <= 0) {
        return;
    }
    // The header may come in pieces. If a 40-byte reply arrives as 10 and then 30 bytes, the first
    // call ends without a header, and the second parses the length 40 and completes at once.
    if (!state_->header && received.size() >= kPackageHeaderSize) {
        state_->header = ParseHeader(received.data());
        const std::uint64_t length = state_->header->length;
        // Checked before the reserve below, so that an announced length cannot demand more memory
        // than kMaxPackageLength.
        if (length < kPackageHeaderSize || length > kMaxPackageLength) {
            LOG_Error("[CCommandSocket] reply announces %llu bytes, refused.%s:%d",
                      static_cast<unsigned long long>(length), __FILE__, __LINE__);
            state_->Finish(kReplyMalformed);
            return;
        }
        // Room for the whole reply at once: a long list is not copied as it grows.
        received.reserve(static_cast<std::size_t>(length));
    }
    if (!state_->header) {
        return;
    }
    const std::uint64_t length = state_->header->length;
    if (received.size() == length) {
        state_->Finish(kReplyComplete);
    } else if (received.size() > length) {
        LOG_Error("[CCommandSocket] reply longer than its %llu bytes.%s:%d",
                  static_cast<unsigned long long>(length), __FILE__, __LINE__);
        state_->Finish(kReplyMalformed);
    }
}

void CCommandSocket::OnClose(int) {
    state_->Finish(kReplyConnectionClosed);
}

void ReleaseCommandSocket(CCommandSocket* socket) {
    delete socket;
}
