/*
 * Lets processes of one user send small requests to a window by class name over a Unix-domain
 * stream socket. The serving side takes the class's named object, binds the socket and starts a
 * thread that accepts one connection at a time, reads one header and payload, and sends back one
 * fixed-size reply. The calling side derives the same path from the class name and opens a new
 * connection for each request. Sockets are non-blocking, and the shared read and write helpers
 * wait in poll against a deadline. The property map is guarded by a mutex because the window's
 * side changes it while the serving thread reads it.
 */
#include "platform/base/window_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/base/runtime_folder.h"
#include "platform/base/socket_endpoint.h"

namespace vexa::platform {
namespace {

// How long one peer may take to deliver its request, so that a silent peer cannot hold the
// endpoint.
constexpr int kRequestTimeoutMs = 500;

// Sent as raw memory, followed by length payload bytes, so both ends must agree on this layout.
// The fields add up to 16 bytes with no padding between them.
struct RequestHeader {
    std::uint32_t kind;
    std::uint32_t length;
    std::uint64_t data;
};

// Also sent as raw memory. The reserved field fills the gap before the 64-bit result, so no unset
// padding bytes go over the socket.
struct Reply {
    std::uint32_t answered;  // 0: no such property or unknown request
    std::uint32_t reserved;
    std::int64_t result;
};

// The name becomes both a file name and part of a named object's name, so only plain ASCII
// characters are allowed. A slash is not among them, which keeps the socket inside the runtime
// folder.
bool IsValidClassName(std::string_view name) {
    if (name.empty() || name.size() > WindowEndpoint::kMaxClassName) {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return name.find("..") == std::string_view::npos;
}

// Both ends call this, so they arrive at the same path. An empty string means the name is
// unusable, there is no runtime folder, or the path is too long.
std::string SocketPath(std::string_view className) {
    if (!IsValidClassName(className)) {
        return {};
    }
    const std::string folder = RuntimeFolder();
    if (folder.empty()) {
        return {};
    }
    std::string path = folder + "/" + std::string(className) + ".wnd";
    // The strict comparison leaves room for the terminating zero, which Address copies along with
    // the path.
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

// Does not check the length itself: the path must come from SocketPath, or the copy could run past
// sun_path.
sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

using Deadline = std::chrono::steady_clock::time_point;

// A deadline already past gives 0, so poll only checks the present state and returns; a negative
// timeout would make it wait without end.
int RemainingMs(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// True means poll reported something, which may also be an error or a hang-up; the recv or send
// that follows finds out which. After a signal the wait resumes with only the time that is left.
bool WaitFor(int fd, short events, Deadline deadline) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = poll(&entry, 1, RemainingMs(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// Reads exactly size bytes before the deadline (the socket is non-blocking).
bool ReadAll(int fd, void* buffer, std::size_t size, Deadline deadline) {
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = recv(fd, out, size, 0);
        if (got > 0) {
            out += got;
            size -= static_cast<std::size_t>(got);
        } else if (got == 0) {
            // The peer closed before sending everything, so a partial message counts as a failure.
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLIN, deadline)) {
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Sends every byte or reports failure; some bytes may already have gone out by then. MSG_NOSIGNAL
// turns a closed peer into an error instead of a SIGPIPE that could end the process.
bool WriteAll(int fd, const void* buffer, std::size_t size, Deadline deadline) {
    const auto* in = static_cast<const char*>(buffer);
    while (size > 0) {
        const ssize_t put = send(fd, in, size, MSG_NOSIGNAL);
        if (put >= 0) {
            in += put;
            size -= static_cast<std::size_t>(put);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLOUT, deadline)) {
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Checked on the raw number before it is cast to the enum, so an unknown request never reaches the
// handler.
bool IsKnownKind(std::uint32_t kind) {
    using Kind = WindowRequest::Kind;
    return kind == static_cast<std::uint32_t>(Kind::GetProperty) ||
           kind == static_cast<std::uint32_t>(Kind::CopyData) ||
           kind == static_cast<std::uint32_t>(Kind::Activate);
}

}  // namespace

WindowEndpoint::~WindowEndpoint() {
    Close();
}

// Closes an endpoint that is already open first, which also drops its properties. Properties set
// before the first Open are kept, because Close does nothing when no listener is held.
bool WindowEndpoint::Open(std::string_view className, Handler handler) {
    Close();
    path_ = SocketPath(className);
    if (path_.empty() || !handler) {
        return false;
    }
    // The name must be held before the path is touched; otherwise the unlink below could remove
    // the socket of a live endpoint.
    if (hold_.Create("window." + std::string(className)) != NamedObject::CreateResult::Created) {
        return false;
    }
    // Holding the name, this endpoint owns the path: whatever is there is stale.
    unlink(path_.c_str());
    UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_un address = Address(path_);
    int pipeFds[2];
    if (!listener.valid() ||
        bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener.get(), 8) != 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
        // Gives the name back so that a later attempt can succeed. The members still hold no
        // listener, so IsOpen stays false.
        hold_.Release();
        return false;
    }
    stopRead_.Reset(pipeFds[0]);
    stopWrite_.Reset(pipeFds[1]);
    listener_ = std::move(listener);
    handler_ = std::move(handler);
    // Started last, because Serve reads the listener, the stop pipe and the handler without a
    // lock.
    thread_ = std::thread([this] { Serve(); });
    return true;
}

// Waits for a request in progress, including its handler, to finish. It must not be called from
// the handler, since the thread would then be joining itself.
void WindowEndpoint::Close() {
    if (!listener_.valid()) {
        return;
    }
    const char stop = 1;
    // The byte is never read back, so the pipe stays readable and Serve sees the stop even if it
    // is busy with a request now.
    while (write(stopWrite_.get(), &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    // Removed while the name is still held: after the release a new holder may have bound the same
    // path, and this would delete its socket.
    unlink(path_.c_str());
    listener_.Reset();
    stopRead_.Reset();
    stopWrite_.Reset();
    hold_.Release();
    handler_ = nullptr;
    // The serving thread has ended, but other threads may still be setting or removing properties.
    std::lock_guard lock(mutex_);
    properties_.clear();
}

void WindowEndpoint::SetProperty(const std::string& name, std::uint64_t value) {
    std::lock_guard lock(mutex_);
    properties_[name] = value;
}

void WindowEndpoint::RemoveProperty(const std::string& name) {
    std::lock_guard lock(mutex_);
    properties_.erase(name);
}

std::optional<std::uint64_t> WindowEndpoint::Property(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = properties_.find(name);
    if (found == properties_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Requests are answered one after another, so a slow handler delays the peers queued behind it.
void WindowEndpoint::Serve() {
    for (;;) {
        pollfd entries[2] = {{listener_.get(), POLLIN, 0}, {stopRead_.get(), POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Looked at before the listener, so a stop wins over connections that are still waiting.
        if (entries[1].revents != 0) {
            return;
        }
        const UniqueFd connection(
            accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.valid()) {
            continue;
        }
        if (!UnixPeerIsThisUser(connection.get())) {
            continue;
        }
        Answer(connection.get());
    }
}

void WindowEndpoint::Answer(int connection) {
    // One deadline covers header and payload together, so a peer cannot gain time by sending in
    // pieces.
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    RequestHeader header{};
    // The length is checked before the payload buffer is sized from it. A refused request gets no
    // reply; the sender just sees the connection close.
    if (!ReadAll(connection, &header, sizeof(header), deadline) || !IsKnownKind(header.kind) ||
        header.length > kMaxPayload) {
        return;
    }
    WindowRequest request;
    request.kind = static_cast<WindowRequest::Kind>(header.kind);
    request.data = header.data;
    request.payload.resize(header.length);
    if (!ReadAll(connection, request.payload.data(), header.length, deadline)) {
        return;
    }
    Reply reply{};
    if (request.kind == WindowRequest::Kind::GetProperty) {
        // A missing property leaves answered at 0, which the sender can tell apart from a property
        // whose value is 0.
        if (const auto value = Property(request.payload)) {
            reply.answered = 1;
            reply.result = static_cast<std::int64_t>(*value);
        }
    } else {
        reply.answered = 1;
        reply.result = handler_(request);
    }
    // The handler may have taken a while; the answer still gets its own short time.
    WriteAll(connection, &reply, sizeof(reply),
             std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs));
}

// Only checks that the name is held and does not connect. The window may close afterwards, in
// which case later requests return nothing.
std::optional<RemoteWindow> RemoteWindow::FindByClass(std::string_view className) {
    std::string path = SocketPath(className);
    if (path.empty() || !NamedObject::IsHeld("window." + std::string(className))) {
        return std::nullopt;
    }
    return RemoteWindow(std::move(path));
}

std::optional<std::uint64_t> RemoteWindow::GetProperty(std::string_view name) const {
    WindowRequest request;
    request.kind = WindowRequest::Kind::GetProperty;
    request.payload = std::string(name);
    const auto value = Request(request, kRequestTimeoutMs);
    if (!value) {
        return std::nullopt;
    }
    // Undoes the cast made in Answer, so values above the signed range survive: all 64 bits set
    // travel as -1 and come back unchanged.
    return static_cast<std::uint64_t>(*value);
}

std::optional<std::int64_t> RemoteWindow::SendCopyData(std::uint64_t data, std::string_view bytes,
                                                       std::uint32_t timeoutMs) const {
    WindowRequest request;
    request.kind = WindowRequest::Kind::CopyData;
    request.data = data;
    request.payload = std::string(bytes);
    return Request(request, timeoutMs);
}

// True means the handler ran and its reply arrived; the number it returned is ignored.
bool RemoteWindow::Activate(std::uint32_t timeoutMs) const {
    WindowRequest request;
    request.kind = WindowRequest::Kind::Activate;
    return Request(request, timeoutMs).has_value();
}

// Nothing does not prove that the request was not carried out: the handler may have run and its
// reply come after the deadline.
std::optional<std::int64_t> RemoteWindow::Request(const WindowRequest& request,
                                                  std::uint32_t timeoutMs) const {
    if (request.payload.size() > WindowEndpoint::kMaxPayload) {
        return std::nullopt;
    }
    // A single deadline spans sending the request and waiting for the reply, so the handler's
    // running time counts against timeoutMs.
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_un address = Address(path_);
    if (!fd.valid()) {
        return std::nullopt;
    }
    // A Unix-domain connect does not wait: it fails at once when the backlog is full.
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return std::nullopt;
    }
    const RequestHeader header{static_cast<std::uint32_t>(request.kind),
                               static_cast<std::uint32_t>(request.payload.size()), request.data};
    Reply reply{};
    if (!WriteAll(fd.get(), &header, sizeof(header), deadline) ||
        !WriteAll(fd.get(), request.payload.data(), request.payload.size(), deadline) ||
        !ReadAll(fd.get(), &reply, sizeof(reply), deadline) || reply.answered == 0) {
        return std::nullopt;
    }
    return reply.result;
}

}  // namespace vexa::platform
