#include "korlib/connect/install_handoff.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "korlib/connect/socket_owner.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

constexpr int kBacklog = 5;
// How long a connected client may stay silent before it is dropped, so that one client that
// connects and sends nothing cannot hold up every later hand-off.
constexpr auto kClientQuietLimit = std::chrono::seconds(3);

// Milliseconds from now until `deadline`, for poll; 0 once it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    // The cast rounds down, so 2.7 ms left gives 2 and a client may be dropped a fraction of a
    // millisecond early.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A negative time-out would make poll wait without limit, so a deadline already passed must
    // give 0.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

bool EndsWith(std::wstring_view text, std::wstring_view ending) {
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // ending. The comparison is case-sensitive: ".APK" does not match ".apk".
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

bool IsRegularFile(const std::wstring& path) {
    struct stat status {};
    return stat(vexa::text::WideToUtf8(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::optional<HandOffRequest> ReadHandOffRequest(std::string_view sent) {
    std::wstring path = vexa::text::AnsiToWide(sent);
    // Only one trailing character goes: "/a/b.apk\n" is accepted, while "/a/b.apk\r\n" keeps its
    // CR and then fails the ending test.
    if (!path.empty() && (path.back() == L'\0' || path.back() == L'\n' || path.back() == L'\r')) {
        path.pop_back();
    }
    HandOffRequest request;
    if (EndsWith(path, L".apk")) {
        request.kind = HandOffKind::kApk;
    } else if (EndsWith(path, L".pkg")) {
        request.kind = HandOffKind::kPkg;
    } else {
        return std::nullopt;
    }
    // The path has matched an ending by now, so it is not empty and front() is valid. An inner NUL
    // is refused because c_str() users would stop at it: "/a/x", NUL, ".apk" would be looked up as
    // "/a/x".
    if (path.front() != L'/' || path.find(L'\0') != std::wstring::npos || !IsRegularFile(path)) {
        return std::nullopt;
    }
    request.path = std::move(path);
    return request;
}

InstallHandOffListener::InstallHandOffListener(const HandOffHandlers& handlers)
    : handlers_(handlers) {}

InstallHandOffListener::~InstallHandOffListener() {
    Stop();
}

bool InstallHandOffListener::Open(std::uint16_t port) {
    if (listener_.valid()) {
        return false;
    }
    // Both descriptors stay local until bind and listen have succeeded, so a failed Open leaves
    // the members unset and can be tried again.
    vexa::platform::UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    vexa::platform::UniqueFd stop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!listener.valid() || !stop.valid()) {
        return false;
    }
    // A connection this side closed first lingers on the port for a while; the next
    // session must still be able to listen there.
    const int on = 1;
    setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener.get(), kBacklog) != 0) {
        LOG_Error("[InstallHandOffListener] cannot listen on 127.0.0.1:%u(%d).%s:%d",
                  static_cast<unsigned>(port), errno, __FILE__, __LINE__);
        return false;
    }
    listener_ = std::move(listener);
    stop_ = std::move(stop);
    return true;
}

std::uint16_t InstallHandOffListener::Port() const {
    // The socket itself is asked, so after Open(0) this gives the port the system picked.
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    if (!listener_.valid() ||
        getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

bool InstallHandOffListener::Start() {
    // A thread whose Run has returned stays joinable until Stop joins it, and assigning over a
    // joinable std::thread would end the program.
    if (!listener_.valid() || thread_.joinable()) {
        return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void InstallHandOffListener::Stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        // An event descriptor takes an 8-byte count. Run never reads it back, so it stays readable
        // and the wake-up holds even when it is written before poll begins.
        [[maybe_unused]] const ssize_t ignored = write(stop_.get(), &one, sizeof(one));
        thread_.join();
    }
    client_.Reset();
    listener_.Reset();
    stop_.Reset();
}

void InstallHandOffListener::Run() {
    for (;;) {
        const int current = client_.valid() ? client_.get() : listener_.get();
        pollfd watched[2] = {{stop_.get(), POLLIN, 0}, {current, POLLIN, 0}};
        // The wait has a limit only while a client is connected, so a result of 0 below means that
        // this client stayed silent. After EINTR the remaining time is worked out anew from the
        // same deadline, so signals do not prolong it.
        const int ready =
            poll(watched, 2, client_.valid() ? MillisecondsUntil(clientQuietUntil_) : -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            LOG_Error("[InstallHandOffListener] poll failed(%d).%s:%d", errno, __FILE__, __LINE__);
            return;
        }
        if (ready == 0) {
            LOG_Info("[InstallHandOffListener] a client silent for %llds dropped.%s:%d",
                     static_cast<long long>(kClientQuietLimit.count()), __FILE__, __LINE__);
            client_.Reset();
            continue;
        }
        // The stop descriptor is looked at before the client, so a pending request does not delay
        // the end of the thread.
        if (watched[0].revents != 0) {
            return;
        }
        if (watched[1].revents == 0) {
            continue;
        }
        // Any event counts, a hang-up or error too; ServeClient then finds no bytes waiting and
        // has the client dropped.
        if (!client_.valid()) {
            AcceptClient();
        } else if (!ServeClient()) {
            client_.Reset();
        }
        // Set after the handler has returned, so the time an install takes does not count as the
        // client's silence.
        clientQuietUntil_ = std::chrono::steady_clock::now() + kClientQuietLimit;
    }
}

void InstallHandOffListener::AcceptClient() {
    vexa::platform::UniqueFd client(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid()) {
        return;
    }
    const std::optional<uid_t> owner = LoopbackPeerOwner(client.get());
    // An owner that cannot be determined is refused like a foreign one. client_ is still unset
    // here, so Run goes back to the listening socket.
    if (!owner || *owner != geteuid()) {
        LOG_Error("[InstallHandOffListener] connection of another user (%ld) refused.%s:%d",
                  owner ? static_cast<long>(*owner) : -1L, __FILE__, __LINE__);
        return;
    }
    client_ = std::move(client);
}

bool InstallHandOffListener::ServeClient() {
    int waiting = 0;
    if (ioctl(client_.get(), FIONREAD, &waiting) != 0 || waiting <= 0) {
        return false;  // the client closed (or reset) its end
    }
    // Without framing, the bytes waiting at this moment are taken as the whole path.
    std::string sent(static_cast<std::size_t>(waiting), '\0');
    const ssize_t n = recv(client_.get(), sent.data(), sent.size(), MSG_DONTWAIT);
    if (n <= 0) {
        // Nothing to read yet or an interrupted call keeps the client; an end of stream or another
        // error drops it.
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
    sent.resize(static_cast<std::size_t>(n));
    const std::optional<HandOffRequest> request = ReadHandOffRequest(sent);
    if (!request) {
        LOG_Error("[InstallHandOffListener] request of %zd bytes refused: no package file.%s:%d", n,
                  __FILE__, __LINE__);
        return false;
    }
    if (request->kind == HandOffKind::kPkg) {
        // The pointer is loaded once, so the session cannot clear it between the test and the
        // call.
        if (const PkgFileHandler handler = handlers_.pkg.load()) {
            handler(request->path.c_str());
        }
        return true;
    }
    const ApkFileHandler handler = handlers_.apk.load();
    const std::string result = std::to_string(handler ? handler(request->path.c_str()) : 0);
    // Only the first character leaves: a result of 12 is sent as "1". MSG_NOSIGNAL turns a client
    // that has gone into a failed send instead of a SIGPIPE.
    return send(client_.get(), result.data(), 1, MSG_NOSIGNAL) == 1;
}
