// The connection, the host-protocol primitives and the plain host and shell operations of
// BridgeSocket; file transfer and the package manager live in files of their own.
#include "korlib/connect/bridge_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/korlib.h"
#include "korlib/connect/device_list.h"
#include "korlib/connect/link_settings.h"
#include "korlib/connect/phone_shell_quote.h"
#include "outside/jotter/jotter.h"
#include "platform/base/socket_endpoint.h"
#include "platform/base/text_convert.h"

namespace {

// The largest request that four hexadecimal digits can announce.
constexpr std::size_t kMaxRequestBytes = 0xFFFF;
// How much of a failure message is read for the log.
constexpr std::size_t kMaxFailureMessage = 1024;
// A shell service's output beyond this is read and dropped.
constexpr std::size_t kMaxShellOutput = 1 << 20;

// Errors with which no socket could be made at all, as opposed to a refused connection.
bool IsSocketCreateError(int error) {
    // Out of descriptors, out of buffers or memory, or no such address family. Connect turns these
    // into err_socket_create_failed; a refusal such as ECONNREFUSED becomes
    // err_socket_connect_failed.
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM ||
           error == EAFNOSUPPORT;
}

// 1500 ms becomes 1 s and 500000 microseconds. 0 gives a zero timeval, which SO_RCVTIMEO and
// SO_SNDTIMEO take as no limit.
timeval ToTimeval(int milliseconds) {
    return timeval{milliseconds / 1000, (milliseconds % 1000) * 1000};
}

// Reads the most significant digit first: "001f" gives 1 * 16 + 15 = 31. Four digits keep the
// result within 0 to 65535, so it is not negative and cannot overflow. A sign, a blank or another
// letter fails, and value is then left untouched.
bool ParseHexDigits(const char (&digits)[4], int* value) {
    int result = 0;
    for (const char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        result = result * 16 + digit;
    }
    *value = result;
    return true;
}

// The text up to the first line end (LF, or CR LF).
std::wstring FirstLine(const std::wstring& text) {
    // Without a line end find gives npos, and substr takes the whole text.
    std::wstring line = text.substr(0, text.find(L'\n'));
    if (!line.empty() && line.back() == L'\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace

BridgeSocket::BridgeSocket(int ioTimeoutMs) : ioTimeoutMs_(ioTimeoutMs) {}

BridgeSocket::~BridgeSocket() {
    membership_.Leave();
    Close();
}

void BridgeSocket::EndFromOutside(ChannelEnd) {
    // Set before the lock is taken. Whichever side gets the lock first, either this one finds the
    // socket or Connect finds the flag, so a connection made at the same moment is ended too.
    ended_ = true;
    std::lock_guard lock(socketMutex_);
    if (socket_ >= 0) {
        // shutdown and not close: it wakes a thread blocked in recv or send, while the descriptor
        // stays with its user, so its number cannot pass to another file under that thread.
        shutdown(socket_, SHUT_RDWR);
    }
}

bool BridgeSocket::Connect() {
    // The old connection goes first, so Connect may be called again on the same object, as
    // InstallWithRetry does for its second try.
    Close();
    // Connect does not clear the flag: once ended from outside, the object refuses a new
    // connection too.
    if (ended_) {
        korSetLastError(err_socket_connect_failed);
        return false;
    }
    const std::optional<vexa::platform::SocketEndpoint> server = BridgeServerEndpoint();
    if (!server) {
        korSetLastError(err_socket_connect_failed);
        return false;
    }
    vexa::platform::UniqueFd fd = vexa::platform::ConnectSocket(*server);
    if (!fd.valid()) {
        // Saved before the log call, which may change errno.
        const int error = errno;
        LOG_Error("[BridgeSocket] connect to %s failed(%d).%s:%d", server->Describe().c_str(),
                  error, __FILE__, __LINE__);
        korSetLastError(IsSocketCreateError(error) ? err_socket_create_failed
                                                   : err_socket_connect_failed);
        return false;
    }
    // A zero linger makes close on a TCP connection reset it at once, dropping unsent data and
    // leaving no TIME_WAIT state behind.
    const linger resetOnClose{1, 0};
    setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof(resetOnClose));
    // The limit holds for one send or receive call, not for a whole reply: a server that trickles
    // its bytes can take longer in total.
    const timeval timeout = ToTimeval(ioTimeoutMs_);
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    std::lock_guard lock(socketMutex_);
    socket_ = fd.Release();
    if (ended_) {
        shutdown(socket_, SHUT_RDWR);  // ended while it connected
    }
    return true;
}

void BridgeSocket::Close() {
    // Close and the reset to -1 happen under one lock, so that EndFromOutside cannot shut down a
    // number that has already been given to another file. With -1 in place a second Close does
    // nothing.
    std::lock_guard lock(socketMutex_);
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
}

bool BridgeSocket::SendBytes(const void* bytes, std::size_t size) {
    const auto* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // MSG_NOSIGNAL turns a connection closed by the other side into the error EPIPE; without
        // it SIGPIPE would by default end the process.
        const ssize_t sent = socket_ < 0 ? -1 : send(socket_, next, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            timedOut_ = true;
        }
        if (sent <= 0) {
            korSetLastError(err_socket_send_failed);
            return false;
        }
        // send may take fewer bytes than offered; the loop goes on with the rest.
        next += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool BridgeSocket::SendRequest(const wchar_t* text) {
    if (!text || !*text) {
        return false;
    }
    const std::string utf8 = vexa::text::WideToUtf8(text);
    if (utf8.size() > kMaxRequestBytes) {
        LOG_Error("[BridgeSocket] request of %zu bytes is too long.%s:%d", utf8.size(), __FILE__,
                  __LINE__);
        return false;
    }
    char length[5];
    // The length counts UTF-8 bytes, not characters, and stands as four hexadecimal digits before
    // the text: "host:version" has 12 bytes and goes out as "000chost:version". The size test
    // above keeps it at four digits.
    std::snprintf(length, sizeof(length), "%04zx", utf8.size());
    return SendBytes((length + utf8).data(), 4 + utf8.size());
}

// Gives the bytes of one receive, 0 when the other side has closed, and -1 without a socket, on an
// error or after the time-out, which timedOut_ marks. The last error is not set here; ReceiveData
// does that.
long BridgeSocket::ReceiveSome(void* buffer, std::size_t size) {
    if (socket_ < 0) {
        return -1;
    }
    for (;;) {
        const ssize_t n = recv(socket_, buffer, size, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            timedOut_ = true;
        }
        return static_cast<long>(n);
    }
}

// Fills the whole buffer or fails, since a stream may deliver a reply in pieces. Bytes read before
// a failure are used up, so the connection is then out of step and unfit for a further request.
bool BridgeSocket::ReceiveData(std::size_t n, void* buffer) {
    auto* next = static_cast<char*>(buffer);
    while (n > 0) {
        const long got = ReceiveSome(next, n);
        if (got <= 0) {
            korSetLastError(err_socket_receive_failed);
            return false;
        }
        next += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool BridgeSocket::ReceiveOkay() {
    char status[4];
    if (!ReceiveData(sizeof(status), status)) {
        return false;
    }
    if (std::memcmp(status, "OKAY", 4) == 0) {
        return true;
    }
    // The message is only logged: read what the server announces, as far as it sends it.
    int length = 0;
    std::string message;
    if (ReceiveInteger(&length)) {
        // An announced 65535 bytes are cut to 1024. The rest stays unread, so after a failure the
        // next request needs a new Connect.
        message.resize(std::min<std::size_t>(static_cast<std::size_t>(length), kMaxFailureMessage));
        std::size_t got = 0;
        while (got < message.size()) {
            const long n = ReceiveSome(message.data() + got, message.size() - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // Cut to what came, so that a message broken off halfway carries no trailing zero bytes.
        message.resize(got);
    }
    LOG_Error("[BridgeSocket] ReceiveOkay failed, and the error is %s. %s:%d", message.c_str(),
              __FILE__, __LINE__);
    return false;
}

bool BridgeSocket::ReceiveInteger(int* value) {
    char digits[4];
    if (!ReceiveData(sizeof(digits), digits)) {
        return false;
    }
    return ParseHexDigits(digits, value);
}

bool BridgeSocket::ReceiveString(int n, std::wstring& out) {
    out.clear();
    if (n <= 0) {
        // A length of 0 is a valid empty text, such as a device list without a phone; a negative
        // one fails.
        return n == 0;
    }
    std::string bytes(static_cast<std::size_t>(n), '\0');
    if (!ReceiveData(bytes.size(), bytes.data())) {
        return false;
    }
    // n counts UTF-8 bytes. Converting after the last one has come keeps a character whole that
    // was split between two receives.
    out = vexa::text::Utf8ToWide(bytes);
    return true;
}

// A closed, a broken and a timed-out connection end the loop alike, so the returned text does not
// tell whether it is complete.
std::wstring BridgeSocket::ReceiveAll() {
    std::string output;
    char buffer[1024];
    for (;;) {
        const long n = ReceiveSome(buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        // output does not grow past the limit, so this cannot go below zero. At the limit room is
        // 0 and the reading goes on, so that the phone's command can write on and finish.
        const std::size_t room = kMaxShellOutput - output.size();
        output.append(buffer, std::min(static_cast<std::size_t>(n), room));
    }
    return vexa::text::Utf8ToWide(output);
}

void BridgeSocket::DrainInput() {
    char buffer[1024];
    // Ends when the other side closes or after a quiet time-out; a connection that stays open
    // costs that full wait.
    while (ReceiveSome(buffer, sizeof(buffer)) > 0) {
    }
}

bool BridgeSocket::HostTransportRequest(const std::wstring& serial) {
    // From the OKAY on the server ties this connection to the phone: the next request is one for
    // the phone, such as "shell:".
    return SendRequest(L"host:transport:" + serial) && ReceiveOkay();
}

bool BridgeSocket::OpenShell(const std::wstring& serial, const std::wstring& command) {
    // After the last OKAY the stream is the command's raw output, without a length and ended by
    // the close. Another command therefore needs a new Connect.
    return HostTransportRequest(serial) && SendRequest(L"shell:" + command) && ReceiveOkay();
}

bool BridgeSocket::GetDevices(std::vector<std::wstring>& serials) {
    serials.clear();
    if (!SendRequest(L"host:devices")) {
        LOG_Error("[BridgeSocket] host:devices send fail.%s:%d", __FILE__, __LINE__);
        return false;
    }
    if (!ReceiveOkay()) {
        LOG_Error("[BridgeSocket] host:devices received fail.%s:%d", __FILE__, __LINE__);
        return false;
    }
    int length = 0;
    if (!ReceiveInteger(&length)) {
        LOG_Error("[BridgeSocket] ReceiveInteger fail.%s:%d", __FILE__, __LINE__);
        return false;
    }
    std::wstring list;
    if (!ReceiveString(length, list)) {
        LOG_Error("[BridgeSocket] ReceiveString fail.%s:%d", __FILE__, __LINE__);
        return false;
    }
    serials = ParseDeviceList(list);
    return true;
}

bool BridgeSocket::GetServerVersion(int* version) {
    int length = 0;
    // The version is text behind a length of its own: OKAY, 0004, 001f means version 31. With
    // another length the version is not read.
    return SendRequest(L"host:version") && ReceiveOkay() && ReceiveInteger(&length) &&
           length == 4 && ReceiveInteger(version);
}

bool BridgeSocket::GetProperty(const std::wstring& serial, std::wstring_view name,
                               std::wstring& value) {
    if (!OpenShell(serial, L"getprop " + QuoteForPhoneShell(name))) {
        return false;
    }
    // A property that is not set prints an empty line: value is then empty and the result still
    // true.
    value = FirstLine(ReceiveAll());
    return true;
}

bool BridgeSocket::ForwardPort(const std::wstring& serial,
                               const vexa::platform::SocketEndpoint& localEnd) {
    const std::wstring request = L"host-serial:" + serial + L":forward:" +
                                 vexa::text::Utf8ToWide(localEnd.Spec()) + L";tcp:" +
                                 std::to_wstring(kCompanionPhonePort);
    // The server says OKAY once it has found the device and once the forward stands.
    return SendRequest(request) && ReceiveOkay() && ReceiveOkay();
}

bool BridgeSocket::RemoveForward(const std::wstring& serial,
                                 const vexa::platform::SocketEndpoint& localEnd) {
    // A forward is named by its local end alone, so this must be the endpoint that ForwardPort was
    // given.
    return SendRequest(L"host-serial:" + serial + L":killforward:" +
                       vexa::text::Utf8ToWide(localEnd.Spec())) &&
           ReceiveOkay();
}

bool BridgeSocket::Broadcast(const wchar_t* arguments, const std::wstring& serial) {
    if (!arguments || !OpenShell(serial, std::wstring(L"am broadcast ") + arguments)) {
        return false;
    }
    // The output is dropped, but waiting for its end lets the command finish before the connection
    // is closed. True means that the shell was opened, not that a receiver took the broadcast.
    ReceiveAll();
    return true;
}

bool BridgeSocket::GetSdkVersion(const std::wstring& serial, int* major, int* minor) {
    std::wstring version;
    if (!GetProperty(serial, L"ro.build.version.vexasdk", version)) {
        return false;
    }
    // "2.10" gives 2 and 10, two whole numbers and not a fraction; "4.1.2" gives 4 and 1, as
    // wcstol stops at the second dot. A text without a dot, also the empty one of a phone that
    // lacks the property, gives 0 and 0.
    const std::size_t dot = version.find(L'.');
    const auto number = [](const std::wstring& text) {
        return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
    };
    if (major) {
        *major = dot == std::wstring::npos ? 0 : number(version.substr(0, dot));
    }
    if (minor) {
        *minor = dot == std::wstring::npos ? 0 : number(version.substr(dot + 1));
    }
    return true;
}
