/*
 * Runs a TCP server with one accepting thread and one serving thread per connection. Start opens
 * the listener and the stop descriptor, AcceptLoop turns each accepted socket into a Connection,
 * and Serve reads a header, then either gives the connection to a stream handler or reads the body
 * and calls Answer. The connection list and the push pointer are shared under connectionsMutex_,
 * each socket under its own writeMutex; where both are needed, connectionsMutex_ is taken first.
 * Stop wakes the threads through the stop descriptor and joins them before it closes the
 * descriptors.
 */
#include "phonesim/protocol_face.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>

#include "common/package_header.h"
#include "common/phone_modules.h"
#include "phonesim/socket_io.h"
#include "platform/base/send_file.h"
#include "platform/base/tcp_socket.h"

namespace vexa::phonesim {

namespace {

// Gap between the bytes of a reply sent one byte per write, so that each arrives alone.
constexpr auto kOneByteGap = std::chrono::milliseconds(1);

std::string Frame(const Request& request, const Reply& reply, const FaultSwitches& faults) {
    const std::string_view body = faults.garbageBody ? kGarbageBody : std::string_view(reply.body);
    FrameHeader header;
    // The cast wraps the sum to a byte: with the fault on, module 49 is answered as 50 and 255 as
    // 0.
    header.module = static_cast<std::uint8_t>(request.header.module + (faults.wrongModule ? 1 : 0));
    header.operation = request.header.operation;
    // An announced length replaces the true one in the header only; the body goes out unchanged,
    // so the two can disagree.
    header.length = faults.announcedLength.value_or(kFrameHeaderSize + body.size());
    header.status = faults.statusNotOffered ? kPackageStatusNotOffered : reply.status;
    header.count = reply.count;
    std::string package = EncodeFrameHeader(header);
    package.append(body);
    return package;
}

}  // namespace

// Shared by its serving thread and the threads that push. The serving thread alone closes the
// socket, so a descriptor it got from Socket() stays open while it reads.
struct ProtocolFace::Connection {
    std::uint64_t id = 0;
    std::atomic<bool> finished{false};
    std::thread thread;

    // Returns a copy and drops the lock, so that a read waiting for the PC does not hold up
    // pushes.
    int Socket() {
        std::lock_guard lock(writeMutex);
        return socket;
    }
    void SetSocket(int fd) {
        std::lock_guard lock(writeMutex);
        socket = fd;
    }
    // Writes the bytes whole, or one byte per write with a pause after each.
    bool Write(std::string_view bytes, bool oneByteAtATime = false) {
        // Held for the whole package, even between single bytes, so that a push cannot land inside
        // a reply.
        std::lock_guard lock(writeMutex);
        if (socket < 0) {
            return false;
        }
        if (!oneByteAtATime) {
            return platform::SendAll(socket, bytes);
        }
        for (const char byte : bytes) {
            if (!platform::SendAll(socket, std::string_view(&byte, 1))) {
                return false;
            }
            std::this_thread::sleep_for(kOneByteGap);
        }
        return true;
    }
    // May be called twice: the -1 left by the first call makes the second do nothing, as when
    // Serve closes after Answer has already reset.
    void Close(bool reset) {
        std::lock_guard lock(writeMutex);
        if (socket >= 0) {
            reset ? CloseWithReset(socket) : (void)close(socket);
            socket = -1;
        }
    }

  private:
    std::mutex writeMutex;  // replies and pushes go out one at a time
    int socket = -1;
};

// The link a stream handler gets: the connection's socket, watched by the face's stop
// descriptor.
class ProtocolFace::ConnectionLink final : public StreamLink {
  public:
    ConnectionLink(Connection& connection, int stopFd) : connection_(connection), stopFd_(stopFd) {}

    bool ReadExact(char* data, std::size_t size) override {
        const bool done =
            phonesim::ReadExact(connection_.Socket(), stopFd_, data, size) == ReadOutcome::kDone;
        ended_ = ended_ || !done;
        return done;
    }
    // Returns as soon as some bytes are there, at most `size`. A result of 0 can mean a time-out,
    // the end of the connection or a stop; Ended() tells a plain time-out from the others. A
    // wake-up without data waits again for the full waitMs.
    std::size_t ReadSome(char* data, std::size_t size, int waitMs) override {
        const int socket = connection_.Socket();
        while (size > 0 && WaitReadable(socket, stopFd_, waitMs)) {
            const ssize_t n = recv(socket, data, size, MSG_DONTWAIT);
            if (n > 0) {
                return static_cast<std::size_t>(n);
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                ended_ = true;
                return 0;
            }
        }
        // WaitReadable gives false for a time-out and for a stop alike, so the stop descriptor is
        // asked again here.
        ended_ = ended_ || Stopping();
        return 0;
    }
    bool Write(std::string_view bytes) override { return connection_.Write(bytes); }
    bool WriteFromFile(int fd, std::uint64_t size) override {
        return platform::SendFileToSocket(connection_.Socket(), fd, size);
    }
    bool Ended() const override { return ended_; }

  private:
    bool Stopping() const {
        pollfd stop{stopFd_, POLLIN, 0};
        return poll(&stop, 1, 0) > 0;
    }

    Connection& connection_;
    int stopFd_;
    bool ended_ = false;
};

ProtocolFace::ProtocolFace(HandlerRegistry& handlers, PhoneStore& store, RequestLog& log,
                           const FaultControl& faults)
    : handlers_(handlers), store_(store), log_(log), faults_(faults) {}

// The threads use this object's members, and destroying a std::thread that is still joinable would
// terminate the program.
ProtocolFace::~ProtocolFace() {
    Stop();
}

bool ProtocolFace::Start(const std::string& address, std::uint16_t port) {
    if (listener_ >= 0) {
        return false;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::uint16_t bound = 0;
    listener_ = platform::ListenTcp(address, port, &bound).Release();
    if (stopFd_ < 0 || listener_ < 0) {
        // Stop also undoes a partial start: it closes whichever descriptor was opened and skips
        // the thread that was not started.
        Stop();
        return false;
    }
    port_ = LocalPort(listener_);
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void ProtocolFace::Stop() {
    if (stopFd_ >= 0) {
        const std::uint64_t one = 1;
        // No thread reads the eventfd back, so it stays readable and this one write wakes every
        // thread that polls it, now or later.
        [[maybe_unused]] const ssize_t ignored = write(stopFd_, &one, sizeof(one));
    }
    if (acceptor_.joinable()) {
        // Joined first, so that no connection is added after the list is emptied below.
        acceptor_.join();
    }
    // Joined without the lock, which the serving threads take as they end.
    std::list<std::unique_ptr<Connection>> ended;
    {
        std::lock_guard lock(connectionsMutex_);
        ended.swap(connections_);
    }
    for (auto& connection : ended) {
        connection->thread.join();
    }
    {
        std::lock_guard lock(connectionsMutex_);
        pushConnection_ = nullptr;
    }
    // The descriptors are closed after the joins, since the threads poll them until they end, and
    // a closed number could be reused for another file.
    if (listener_ >= 0) {
        close(listener_);
        listener_ = -1;
    }
    if (stopFd_ >= 0) {
        close(stopFd_);
        stopFd_ = -1;
    }
    port_ = 0;
}

// Moves the finished connections to a local list under the lock and joins them outside it, so that
// Serve and Push are not held up.
void ProtocolFace::ReapFinished() {
    std::list<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            // Taken before the splice, after which `it` belongs to the other list and would lead
            // on through that one.
            const auto next = std::next(it);
            if ((*it)->finished) {
                finished.splice(finished.end(), connections_, it);
            }
            it = next;
        }
    }
    for (auto& connection : finished) {
        connection->thread.join();
    }
}

void ProtocolFace::AcceptLoop() {
    while (WaitReadable(listener_, stopFd_)) {
        const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) {
            continue;
        }
        const int on = 1;
        // Without this the kernel could gather small writes into one segment and undo the one-byte
        // replies.
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        // Finished connections stay in the list until the next accept or Stop.
        ReapFinished();
        auto connection = std::make_unique<Connection>();
        connection->id = nextConnection_++;
        connection->SetSocket(socket);
        // The reference outlives the move below, which passes on the pointer and leaves the
        // Connection where it is.
        Connection& served = *connection;
        // Counted before the thread starts, because Serve counts down at its end and the unsigned
        // counter would wrap below 0.
        ++open_;
        std::lock_guard lock(connectionsMutex_);
        connections_.push_back(std::move(connection));
        served.thread = std::thread([this, &served] { Serve(served); });
    }
}

// Runs on the connection's own thread. Each way out of the loop leads to the same clean-up below
// it.
void ProtocolFace::Serve(Connection& connection) {
    for (;;) {
        char head[kFrameHeaderSize];
        if (ReadExact(connection.Socket(), stopFd_, head, sizeof(head)) != ReadOutcome::kDone) {
            break;
        }
        Request request;
        request.connection = connection.id;
        request.header = DecodeFrameHeader(std::string_view(head, sizeof(head)));
        // Looked up before the length check, so a stream's announced length is not held to the
        // package limits and its handler reads what follows the header.
        if (const StreamHandler stream =
                handlers_.FindStream(request.header.module, request.header.operation)) {
            log_.Add(request);
            ServeStream(connection, request, stream);
            break;
        }
        const std::uint64_t length = request.header.length;
        // The lower bound keeps the subtraction below from wrapping, the upper one limits what is
        // allocated. A length of kFrameHeaderSize + 10 leaves a body of 10 bytes; kFrameHeaderSize
        // itself leaves none.
        if (length < kFrameHeaderSize || length > kMaxPackageLength) {
            std::fprintf(stderr, "phonesim: package of %llu bytes refused\n",
                         static_cast<unsigned long long>(length));
            break;
        }
        request.body.resize(length - kFrameHeaderSize);
        if (ReadExact(connection.Socket(), stopFd_, request.body.data(), request.body.size()) !=
            ReadOutcome::kDone) {
            break;
        }
        // Logged once the body is complete, so a package cut off midway is not recorded.
        log_.Add(request);
        if (!Answer(connection, request)) {
            break;
        }
        // Marked after Answer, so that on a first ping the reply goes out before any push.
        if (request.header.module == module_ping && request.header.operation == kPingOperation) {
            MarkPushConnection(connection);
        }
    }
    connection.Close(false);
    {
        std::lock_guard lock(connectionsMutex_);
        // Another connection may have pinged since: if A pinged and then B, the end of A must
        // leave B in place.
        if (pushConnection_ == &connection) {
            pushConnection_ = nullptr;
        }
    }
    --open_;
    // Set last, so that the join in ReapFinished has little more than the return to wait for.
    connection.finished = true;
}

void ProtocolFace::ServeStream(Connection& connection, const Request& request,
                               const StreamHandler& handler) {
    // A refusal or a header of another package, in place of the transfer: the header alone.
    const FaultSwitches faults = faults_.Get();
    if (faults.statusNotOffered || faults.wrongModule) {
        connection.Write(Frame(request, Reply{}, faults));
        return;
    }
    ConnectionLink link(connection, stopFd_);
    // An exception that left the thread's function would terminate the program. Either way Serve
    // ends the connection afterwards.
    try {
        handler(request, link, store_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "phonesim: stream handler of %u/%u failed: %s\n",
                     static_cast<unsigned>(request.header.module),
                     static_cast<unsigned>(request.header.operation), e.what());
    }
}

void ProtocolFace::MarkPushConnection(Connection& connection) {
    {
        std::lock_guard lock(connectionsMutex_);
        pushConnection_ = &connection;
    }
    pushConnected_.notify_all();
}

bool ProtocolFace::Push(std::string_view bytes) {
    // Held during the write, so that the connection can be neither unmarked nor reaped while the
    // pointer is in use.
    std::lock_guard lock(connectionsMutex_);
    return pushConnection_ && pushConnection_->Write(bytes);
}

bool ProtocolFace::WaitForPushConnection(std::chrono::milliseconds timeout) {
    std::unique_lock lock(connectionsMutex_);
    return pushConnected_.wait_for(lock, timeout, [this] { return pushConnection_ != nullptr; });
}

bool ProtocolFace::Answer(Connection& connection, const Request& request) {
    // One copy serves the whole answer, so switches changed meanwhile take effect from the next
    // package.
    const FaultSwitches faults = faults_.Get();
    // The two endings before the reply come ahead of noReply and of the handler, which then does
    // not run.
    if (faults.end == ConnectionEnd::kCloseBeforeReply) {
        return false;
    }
    if (faults.end == ConnectionEnd::kResetBeforeReply) {
        connection.Close(true);
        return false;
    }
    if (faults.noReply) {
        // The connection stays open even if an ending after the reply is also set, since that is
        // checked further down.
        return true;
    }

    Reply reply;
    if (const Handler handler = handlers_.Find(request.header.module, request.header.operation)) {
        try {
            reply = handler(request, store_);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "phonesim: handler of %u/%u failed: %s\n",
                         static_cast<unsigned>(request.header.module),
                         static_cast<unsigned>(request.header.operation), e.what());
            // A handler that throws costs the PC its connection without a reply, while an
            // operation with no handler gets a status and the connection goes on.
            return false;
        }
    } else {
        reply.status = kPackageStatusNotOffered;
    }

    if (!connection.Write(Frame(request, reply, faults), faults.oneByteWrites)) {
        return false;
    }

    if (faults.end == ConnectionEnd::kCloseAfterReply) {
        return false;
    }
    if (faults.end == ConnectionEnd::kResetAfterReply) {
        connection.Close(true);
        return false;
    }
    return true;
}

}  // namespace vexa::phonesim
