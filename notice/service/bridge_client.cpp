/*
 * Talks to the device bridge server over a socket, sending each request with a length prefix and
 * expecting OKAY. BridgeQuery then reads one length-prefixed payload, and BridgeShell picks a
 * phone and reads until the stream ends; both use a fresh connection per call. DeviceTracker
 * instead keeps its connection open and gathers pushed device lists in pending_.
 * ReadBridgeEndpoint supplies the address from the settings file or the environment.
 */
#include "notice/service/bridge_client.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/base/private_profile.h"
#include "platform/base/program_folder.h"
#include "platform/base/tcp_socket.h"
#include "platform/base/text_convert.h"

namespace vexa::notice {

namespace {

constexpr int kQueryTimeoutSeconds = 10;

std::string WithLength(const std::string& request) {
    // "host:version" has 12 characters and goes out as "000chost:version". The width of four is
    // only a minimum for snprintf, so a request must stay within 65535 bytes to keep the prefix at
    // four digits.
    char length[8];
    std::snprintf(length, sizeof(length), "%04x", static_cast<unsigned>(request.size()));
    return length + request;
}

// Reads "OKAY" (true) or "FAIL" with its message (false).
bool ReadOkay(int fd) {
    // The array has no terminating zero, hence the explicit length below. After a FAIL the message
    // stays unread in the socket, so the callers give the connection up.
    char status[4];
    return platform::ReceiveExact(fd, status, 4) && std::string(status, 4) == "OKAY";
}

std::optional<std::size_t> ReadLength(int fd) {
    char digits[5] = {};
    if (!platform::ReceiveExact(fd, digits, 4)) {
        return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long length = std::strtoul(digits, &end, 16);
    // The parse must end right after the fourth character; "00g0" stops at the "g" and is refused.
    if (end != digits + 4) {
        return std::nullopt;
    }
    return length;
}

platform::UniqueFd ConnectWithTimeout(const platform::SocketEndpoint& server) {
    platform::UniqueFd fd = platform::ConnectSocket(server);
    if (fd.valid()) {
        // The limit holds for each single receive or send, so a slow but steady answer may take
        // longer overall.
        timeval timeout{kQueryTimeoutSeconds, 0};
        ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    }
    return fd;
}

bool Ask(int fd, const std::string& service) {
    return platform::SendAll(fd, WithLength(service)) && ReadOkay(fd);
}

// Values outside 1 to 65535 become 0, which ReadBridgeEndpoint takes as no port; a plain cast
// would wrap 70000 to 4464.
std::uint16_t PortFrom(long value) {
    return value > 0 && value < 65536 ? static_cast<std::uint16_t>(value) : 0;
}

}  // namespace

BridgeEndpoint ReadBridgeEndpoint() {
    BridgeEndpoint endpoint;
    const std::string file = platform::ProgramFile("Korlib.ini");
    wchar_t socket[1024] = {};
    platform::GetPrivateProfileString(L"bridge", L"Socket", L"", socket, 1024, file);
    // A socket name wins over the port in the file, and that port over the environment variable.
    // When none is usable, endpoint.server keeps its default.
    if (socket[0] != L'\0') {
        endpoint.server = platform::SocketFileNamed(text::WideToUtf8(socket));
    } else {
        std::uint16_t port = PortFrom(platform::GetPrivateProfileInt(L"bridge", L"Port", 0, file));
        if (!port) {
            const char* variable = std::getenv("ANDROID_ADB_SERVER_PORT");
            port = variable ? PortFrom(std::strtol(variable, nullptr, 10)) : 0;
        }
        if (port) {
            endpoint.server = platform::SocketEndpoint::Loopback(port);
        }
    }
    wchar_t program[1024] = {};
    platform::GetPrivateProfileString(L"bridge", L"Program", L"", program, 1024, file);
    const std::string text = text::WideToUtf8(program);
    if (!text.empty()) {
        // A bare name and an absolute path are kept as they are; only a relative path with a
        // slash, such as "tools/bridge", is taken from the program folder.
        endpoint.program = text.find('/') == std::string::npos || text.front() == '/'
                               ? text
                               : platform::ProgramFile(text);
    }
    return endpoint;
}

DeviceList ParseDeviceList(const std::string& payload) {
    DeviceList devices;
    std::size_t start = 0;
    while (start < payload.size()) {
        std::size_t end = payload.find('\n', start);
        if (end == std::string::npos) {
            end = payload.size();
        }
        const std::string line = payload.substr(start, end - start);
        const std::size_t tab = line.find('\t');
        // Lines without a tab or with nothing before it are skipped. "A1\tdevice usb:1" gives the
        // pair "A1" and "device".
        if (tab != std::string::npos && tab > 0) {
            std::string state = line.substr(tab + 1);
            if (const std::size_t space = state.find_first_of(" \t\r");
                space != std::string::npos) {
                state.resize(space);
            }
            devices.emplace_back(line.substr(0, tab), state);
        }
        start = end + 1;
    }
    return devices;
}

std::optional<std::string> BridgeQuery(const platform::SocketEndpoint& server,
                                       const std::string& service) {
    platform::UniqueFd fd = ConnectWithTimeout(server);
    if (!fd.valid() || !Ask(fd.get(), service)) {
        return std::nullopt;
    }
    const auto length = ReadLength(fd.get());
    if (!length) {
        return std::nullopt;
    }
    std::string payload(*length, '\0');
    // A length of 0 is a valid answer and yields an empty string, which differs from the nullopt
    // of a failure.
    if (*length && !platform::ReceiveExact(fd.get(), payload.data(), *length)) {
        return std::nullopt;
    }
    return payload;
}

std::optional<std::string> BridgeShell(const platform::SocketEndpoint& server,
                                       const std::string& serial, const std::string& command) {
    platform::UniqueFd fd = ConnectWithTimeout(server);
    // The order matters: the transport request ties this connection to one phone, and the shell
    // request then runs there over the same socket.
    if (!fd.valid() || !Ask(fd.get(), "host:transport:" + serial) ||
        !Ask(fd.get(), "shell:" + command)) {
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof(buffer));
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            // Shell output carries no length, so the closed stream marks its end. A receive
            // timeout lands in the error branch instead and discards what was read.
            return output;
        } else if (errno != EINTR) {
            return std::nullopt;
        }
    }
}

bool BridgeAnswers(const platform::SocketEndpoint& server) {
    return BridgeQuery(server, "host:version").has_value();
}

bool DeviceTracker::Open(const platform::SocketEndpoint& server) {
    Close();
    // Connects without the query timeouts, because a tracker may stay quiet while no device
    // changes and a timed-out read would make ReadLists close it.
    platform::UniqueFd fd = platform::ConnectSocket(server);
    if (!fd.valid() || !Ask(fd.get(), "host:track-devices")) {
        return false;
    }
    socket_ = std::move(fd);
    return true;
}

void DeviceTracker::Close() {
    socket_ = platform::UniqueFd();
    pending_.clear();
}

// Takes whole frames from the front and leaves an incomplete rest for the next read: "0004ab"
// stays until two more bytes arrive. False means an unreadable length, after which the next
// frame's start is unknown.
bool TakeDeviceLists(std::string& pending, std::vector<DeviceList>& lists) {
    while (pending.size() >= 4) {
        char* end = nullptr;
        const std::string digits = pending.substr(0, 4);
        const unsigned long length = std::strtoul(digits.c_str(), &end, 16);
        if (end != digits.c_str() + 4) {
            return false;
        }
        if (pending.size() < 4 + length) {
            break;
        }
        lists.push_back(ParseDeviceList(pending.substr(4, length)));
        pending.erase(0, 4 + length);
    }
    return true;
}

bool DeviceTracker::ReadLists(std::vector<DeviceList>& lists) {
    char buffer[4096];
    ssize_t n;
    do {
        n = ::read(socket_.get(), buffer, sizeof(buffer));
    } while (n < 0 && errno == EINTR);
    // Zero is the peer closing and a negative value an error. Close also clears pending_, so half
    // a frame cannot mix with a later connection's data.
    if (n <= 0) {
        Close();
        return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    // Lists taken ahead of a bad frame stay in the caller's vector even though the answer is
    // false.
    if (!TakeDeviceLists(pending_, lists)) {
        Close();
        return false;
    }
    return true;
}

}  // namespace vexa::notice
