#include "korlib/connect/event_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "outside/jotter/jotter.h"
#include "platform/base/send_file.h"
#include "platform/base/socket_endpoint.h"

namespace {

constexpr int kSocketTimeoutMs = 5000;
constexpr int kSocketBufferSize = 0x8000;
// What one send call of a connection with the small buffers takes at most. A call larger than
// the buffer leaves in segments as large as the buffer, one at a time, each waiting out the
// phone's delayed acknowledgement; pieces of half the buffer keep two segments on the way,
// which the phone acknowledges at once.
constexpr std::size_t kSendPiece = kSocketBufferSize / 2;

void SetSocketOptions(int fd, SocketBuffers buffers, bool tcp) {
    // A send that the phone stops taking gives up as a receive does.
    const timeval timeout{kSocketTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    const linger resetOnClose{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof(resetOnClose));
    if (buffers == SocketBuffers::kPhoneChannel) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBufferSize, sizeof(kSocketBufferSize));
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBufferSize, sizeof(kSocketBufferSize));
    }
    if (tcp) {
        // A package leaves whole at once: with small buffers, Nagle's algorithm would hold
        // each last short segment back until the phone's delayed acknowledgement.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
}

}  // namespace

EventSocket::~EventSocket() {
    Close();
}

bool EventSocket::Connect(const std::string& address, std::uint16_t port, SocketBuffers buffers) {
    return Connect(vexa::platform::SocketEndpoint::Tcp(address, port), buffers);
}

bool EventSocket::Connect(const vexa::platform::SocketEndpoint& endpoint, SocketBuffers buffers) {
    if (socket_ >= 0) {
        return false;
    }
    vexa::platform::UniqueFd fd = vexa::platform::ConnectSocket(endpoint);
    if (!fd.valid()) {
        LOG_Error("[EventSocket] connect %s failed(%d).%s:%d", endpoint.Describe().c_str(), errno,
                  __FILE__, __LINE__);
        return false;
    }
    SetSocketOptions(fd.get(), buffers, !endpoint.IsUnixFile());
    sendPiece_ = buffers == SocketBuffers::kPhoneChannel ? kSendPiece : 0;
    socket_ = fd.Release();
    return true;
}

bool EventSocket::StartReader(ISocketEventHandler* handler) {
    if (socket_ < 0 || reader_.joinable() || !handler) {
        return false;
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        return false;
    }
    handler_ = handler;
    reader_ = std::thread([this] { ReaderLoop(); });
    return true;
}

void EventSocket::Close() {
    if (reader_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = write(wakeFd_, &one, sizeof(one));
        reader_.join();
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
    // The socket stays open until here, also after the peer closed, so that its number
    // cannot be reused while another thread may still send on it.
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
}

void EventSocket::Shutdown() {
    if (socket_ >= 0) {
        shutdown(socket_, SHUT_RDWR);
    }
}

bool EventSocket::PeerHasClosed() const {
    char probe;
    const ssize_t n = recv(socket_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        return false;
    }
    // 0: orderly close; an error other than "nothing yet": reset or broken connection.
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void EventSocket::ReaderLoop() {
    pollfd watched[2] = {{wakeFd_, POLLIN, 0}, {socket_, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            LOG_Error("[EventSocket] poll failed(%d).%s:%d", errno, __FILE__, __LINE__);
            handler_->OnClose(socket_);
            return;
        }
        if (watched[0].revents != 0) {
            handler_->OnStop();
            return;
        }
        if (watched[1].revents == 0) {
            continue;
        }
        // Waiting data is handed over before a close is reported, so a reply that arrives
        // together with the close is still read.
        int waiting = 0;
        if (ioctl(socket_, FIONREAD, &waiting) == 0 && waiting > 0) {
            handler_->OnRead(socket_);
            continue;
        }
        if (PeerHasClosed()) {
            handler_->OnClose(socket_);
            return;
        }
    }
}

bool EventSocket::Send(const void* head, std::size_t headSize, const void* body,
                       std::size_t bodySize) {
    if (socket_ < 0) {
        return false;
    }
    iovec parts[2] = {{const_cast<void*>(head), head ? headSize : 0},
                      {const_cast<void*>(body), body ? bodySize : 0}};
    int first = 0;
    while (first < 2) {
        if (parts[first].iov_len == 0) {
            ++first;
            continue;
        }
        // At most one piece per call: the rest of the call's parts waits for the next.
        iovec call[2] = {parts[0], parts[1]};
        std::size_t room = sendPiece_ != 0 ? sendPiece_ : SIZE_MAX;
        for (int i = first; i < 2; ++i) {
            call[i].iov_len = std::min(call[i].iov_len, room);
            room -= call[i].iov_len;
        }
        msghdr message{};
        message.msg_iov = call + first;
        message.msg_iovlen = static_cast<std::size_t>(2 - first);
        const ssize_t sent = sendmsg(socket_, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            LOG_Error("[EventSocket] send failed(%d).%s:%d", errno, __FILE__, __LINE__);
            return false;
        }
        auto done = static_cast<std::size_t>(sent);
        while (first < 2 && done >= parts[first].iov_len) {
            done -= parts[first].iov_len;
            parts[first].iov_len = 0;
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
            parts[first].iov_len -= done;
        }
    }
    return true;
}

bool EventSocket::SendFromFile(int fd, std::uint64_t size,
                               const vexa::platform::SentBytesObserver& observer) {
    if (socket_ < 0) {
        return false;
    }
    if (!vexa::platform::SendFileToSocket(socket_, fd, size, observer)) {
        LOG_Error("[EventSocket] send failed(%d).%s:%d", errno, __FILE__, __LINE__);
        return false;
    }
    return true;
}
