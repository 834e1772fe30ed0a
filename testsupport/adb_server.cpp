/*
 * Runs a private adb server as a child process for tests and speaks adb's host protocol to it over
 * a socket. Starting chooses an endpoint, either a socket file or a free loopback port, launches
 * adb on it and polls "host:version" until it answers. The arguments, the environment variables
 * and the queries are all derived from that one endpoint, so it has to be set before any of them
 * is built. The free functions at the end look up device states, with a new connection for each
 * query.
 */
#include "testsupport/adb_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/base/tcp_socket.h"
#include "platform/base/unique_fd.h"
#include "testsupport/child_lifetime.h"
#include "testsupport/free_port.h"

namespace vexa::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAttempts = 3;  // another program may take the free port first

// NothingAtAll means that the peer closed before the first byte. It is kept apart from Failed
// because AdbHostQuery accepts an OKAY with nothing behind it.
enum class Received { Complete, NothingAtAll, Failed };

// Loops because recv may deliver fewer bytes than asked for. A count of 0 is Complete without
// touching the socket, which is how a payload of length "0000" becomes an empty text. Unless the
// result is Complete, the text still has its full size with zero bytes in the unread part, so it
// must not be used.
Received ReceiveExactly(int fd, size_t count, std::string& into) {
    into.assign(count, '\0');
    size_t got = 0;
    while (got < count) {
        const ssize_t n = recv(fd, into.data() + got, count - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A close after 2 of 4 bytes is Failed, and so is a receive timeout, where recv
            // returns -1.
            return (n == 0 && got == 0) ? Received::NothingAtAll : Received::Failed;
        }
        got += static_cast<size_t>(n);
    }
    return Received::Complete;
}

// Takes exactly four hex digits of either case, with no sign or prefix. "001a" runs through 0, 0,
// 1 and 1 * 16 + 10 = 26. The largest result is 65535, which also bounds the buffer that a reply
// can make the reader allocate.
std::optional<size_t> ParseHexLength(std::string_view text) {
    if (text.size() != 4) {
        return std::nullopt;
    }
    size_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<size_t>(digit);
    }
    return value;
}

// Reads a four-hex-digit length and that many bytes.
std::optional<std::string> ReceiveLengthPrefixed(int fd, Received* lengthState = nullptr) {
    std::string lengthText;
    // The state handed out covers the four length digits alone; a connection that breaks inside
    // the payload still reports Complete here and shows only in the empty result.
    const Received state = ReceiveExactly(fd, 4, lengthText);
    if (lengthState) {
        *lengthState = state;
    }
    if (state != Received::Complete) {
        return std::nullopt;
    }
    const auto length = ParseHexLength(lengthText);
    std::string payload;
    if (!length || ReceiveExactly(fd, *length, payload) != Received::Complete) {
        return std::nullopt;
    }
    return payload;
}

// Lets a caller store the reason and return the empty result in one statement; a null failure
// means that the reason is not wanted.
std::optional<std::string> Fail(std::string* failure, std::string message) {
    if (failure) {
        *failure = std::move(message);
    }
    return std::nullopt;
}

}  // namespace

// Sends one request and reads one reply on its own connection, which closes on every return path.
// The request is the length in four hex digits and then the service, so "host:version" with its 12
// characters goes out as "000chost:version". The reply starts with a status of four bytes.
std::optional<std::string> AdbHostQuery(const platform::SocketEndpoint& server,
                                        const std::string& service, std::string* failure) {
    // A socket file has no port, so port 0 is refused for TCP only. 0xFFFF is the longest service
    // whose length still fits four hex digits.
    if ((!server.IsUnixFile() && server.port == 0) || service.empty() || service.size() > 0xFFFF) {
        return Fail(failure, "invalid port or service");
    }
    const vexa::platform::UniqueFd socket = platform::ConnectSocket(server);
    if (!socket.valid()) {
        return Fail(failure, std::string("connect: ") + std::strerror(errno));
    }
    // The two seconds limit each blocking receive or send, not the whole query. Without them a
    // server that accepts and stays silent would hold the caller forever.
    const timeval timeout{2, 0};
    setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    char length[5];
    std::snprintf(length, sizeof(length), "%04zx", service.size());
    if (!platform::SendAll(socket.get(), std::string(length) + service)) {
        return Fail(failure, "send failed");
    }
    std::string status;
    if (ReceiveExactly(socket.get(), 4, status) != Received::Complete) {
        return Fail(failure, "no reply");
    }
    if (status == "OKAY") {
        Received lengthState;
        auto payload = ReceiveLengthPrefixed(socket.get(), &lengthState);
        // Only an orderly close right after OKAY counts as an empty answer; a timeout or a partial
        // length is reported as malformed.
        if (!payload && lengthState == Received::NothingAtAll) {
            return std::string();  // a service that answers OKAY alone
        }
        return payload ? std::move(payload) : Fail(failure, "malformed payload");
    }
    if (status == "FAIL") {
        const auto message = ReceiveLengthPrefixed(socket.get());
        return Fail(failure, message ? *message : "malformed failure message");
    }
    return Fail(failure, "unexpected reply");
}

// The server is stopped before its socket folder is removed. The removal reports through an error
// code, because a destructor must not throw.
AdbServer::~AdbServer() {
    Stop();
    if (!socketFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(socketFolder_, ignored);
    }
}

// All attempts share one deadline: with 5000 ms, a first attempt that fails after 1200 ms leaves
// 3800 ms for the second. In port mode each attempt asks for a new free port. After a failure
// error_ holds the reason of the last attempt made.
bool AdbServer::Start(std::uint32_t timeoutMs) {
    if (running_) {
        error_ = "already running";
        return false;
    }
    const std::string program = Program();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        if (StartOnce(program, static_cast<std::uint32_t>(left.count()))) {
            return true;
        }
        if (process_.Pid() <= 0 || listen_ == Listen::kSocketFile) {
            break;  // adb could not be started at all, or no other port would help
        }
    }
    return false;
}

// The folder is made once and kept until the destructor, so later starts use the same socket path.
bool AdbServer::MakeSocketFolder() {
    if (!socketFolder_.empty()) {
        return true;
    }
    const char* temp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is an absolute path. mkdtemp overwrites the X characters in
    // place, so the pattern holds the real folder name afterwards.
    std::string pattern = std::string(temp && *temp == '/' ? temp : "/tmp") + "/adb-XXXXXX";
    // mkdtemp makes the folder with mode 0700: no other user reaches the socket in it.
    if (!mkdtemp(pattern.data())) {
        error_ = std::string("no folder for the socket: ") + std::strerror(errno);
        return false;
    }
    socketFolder_ = pattern;
    return true;
}

// Settles the endpoint first, since the arguments and the environment of the server are built from
// it.
bool AdbServer::StartOnce(const std::string& program, std::uint32_t timeoutMs) {
    if (listen_ == Listen::kSocketFile) {
        if (!MakeSocketFolder()) {
            return false;
        }
        endpoint_ = platform::SocketEndpoint::UnixFile(socketFolder_ + "/adb.sock");
    } else {
        const int port = FreeTcpPort();
        if (port == 0) {
            error_ = "no free port";
            return false;
        }
        endpoint_ = platform::SocketEndpoint::Loopback(static_cast<std::uint16_t>(port));
    }
    return StartOnEndpoint(program, timeoutMs);
}

// Starts the server at the endpoint of an earlier start, so clients that were given that address
// find it again; no other port is tried. Stop has to come first, because only it clears running_,
// even when the process has ended by itself.
bool AdbServer::StartAgain(std::uint32_t timeoutMs) {
    const bool placed = endpoint_.IsUnixFile() || endpoint_.port != 0;
    if (running_ || !placed) {
        error_ = running_ ? "already running" : "never started";
        return false;
    }
    return StartOnEndpoint(Program(), timeoutMs);
}

bool AdbServer::StartOnEndpoint(const std::string& program, std::uint32_t timeoutMs) {
    vexa::platform::ProcessOptions options = ServerEnvironment();
    options.output = vexa::platform::ProcessOptions::Output::Discard;
    std::vector<std::string> command{program};
    for (std::string& argument : ServerArguments()) {
        command.push_back(std::move(argument));
    }
    // With "nodaemon" adb serves in the started process instead of moving to the background, so
    // process_ can watch, signal and end the server itself.
    command.insert(command.end(), {"nodaemon", "server"});
    if (!process_.Start(EndingWithThisProgram(std::move(command)), options)) {
        error_ = process_.StartError();
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (Query("host:version")) {
            running_ = true;
            return true;
        }
        // The wait is both the pause between two polls and the check for an early end, so an adb
        // that exits at once is reported with its exit code rather than after the full timeout.
        if (process_.Wait(20)) {
            error_ = "adb ended with exit code " + std::to_string(process_.ExitCode());
            return false;
        }
    }
    error_ = "adb did not answer at " + endpoint_.Describe();
    // Waiting after the kill makes sure that the process is gone before another attempt reuses
    // process_.
    process_.Kill();
    process_.Wait();
    return false;
}

// An empty VEXA_ADB counts as not set.
std::string AdbServer::Program() const {
    const char* configured = std::getenv("VEXA_ADB");
    return (configured && *configured) ? configured : "adb";
}

// These are global options of adb and must stand before the command, so the callers add them right
// after the program name.
std::vector<std::string> AdbServer::ServerArguments() const {
    if (endpoint_.IsUnixFile()) {
        return {"-L", endpoint_.Spec()};
    }
    return {"-P", std::to_string(endpoint_.port)};
}

vexa::platform::ProcessOptions AdbServer::ServerEnvironment() const {
    vexa::platform::ProcessOptions options;
    // The private server looks for no USB, network or (unless asked) emulator phones, so
    // that it sees only the devices a test attaches (the emulator scan of 5555-5585 would
    // pick up other tests' simulated phones).
    options.environment = {ClientVariable(),
                           {"ADB_EMU", scanEmulatorPorts_ ? "1" : "0"},
                           {"ADB_USB", "0"},
                           {"ADB_MDNS", "0"},
                           {"ANDROID_SERIAL", ""}};
    return options;
}

// The client gets the same endpoint options and environment as the server, so it talks to this
// private server and not to one on adb's default port. The call returns the captured result.
vexa::platform::RunResult AdbServer::RunClient(std::vector<std::string> args,
                                               std::uint32_t timeoutMs) const {
    std::vector<std::string> command{Program()};
    for (std::string& argument : ServerArguments()) {
        command.push_back(std::move(argument));
    }
    command.insert(command.end(), args.begin(), args.end());
    return vexa::platform::RunAndCapture(command, timeoutMs, ServerEnvironment());
}

// Unlike RunClient, this returns once the client has been started and discards its output; the
// caller keeps the process and decides when to wait for it or end it.
bool AdbServer::StartClient(vexa::platform::Process& client, std::vector<std::string> args) const {
    std::vector<std::string> command{Program()};
    for (std::string& argument : ServerArguments()) {
        command.push_back(std::move(argument));
    }
    command.insert(command.end(), args.begin(), args.end());
    vexa::platform::ProcessOptions options = ServerEnvironment();
    options.output = vexa::platform::ProcessOptions::Output::Discard;
    return client.Start(EndingWithThisProgram(std::move(command)), options);
}

// Asks with SIGTERM first and kills only after 2 seconds without an end. It does nothing to a
// server that never started or has already ended. The endpoint and the socket folder stay, which
// StartAgain relies on.
void AdbServer::Stop() {
    if (process_.Pid() > 0 && !process_.HasEnded()) {
        process_.Signal(SIGTERM);
        if (!process_.Wait(2000)) {
            process_.Kill();
            process_.Wait();
        }
    }
    running_ = false;
}

// Names the server for programs that take it from the environment: one variable carries a socket
// specification, the other a bare port number.
std::pair<std::string, std::string> AdbServer::ClientVariable() const {
    if (endpoint_.IsUnixFile()) {
        return {"ADB_SERVER_SOCKET", endpoint_.Spec()};
    }
    return {"ANDROID_ADB_SERVER_PORT", std::to_string(endpoint_.port)};
}

// The line ends with a newline so that it can be joined with other settings; port 5038 gives
// "Port=5038". For a socket file it carries the plain path, not the specification form that adb's
// own options use.
std::string AdbServer::LinkSettingsLines() const {
    if (endpoint_.IsUnixFile()) {
        return "Socket=" + endpoint_.path + "\n";
    }
    return "Port=" + std::to_string(endpoint_.port) + "\n";
}

std::optional<std::string> AdbServer::Query(const std::string& service,
                                            std::string* failure) const {
    return AdbHostQuery(endpoint_, service, failure);
}

// Maps each serial to its state. A failed query gives an empty map, just like a server without
// devices.
std::map<std::string, std::string> AdbDeviceStates(const platform::SocketEndpoint& server) {
    std::map<std::string, std::string> states;
    const std::optional<std::string> list = AdbHostQuery(server, "host:devices");
    std::string_view rest = list ? std::string_view(*list) : std::string_view();
    while (!rest.empty()) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        // The step skips the line and its newline: "a" tab "device" has 8 characters, so 9 are
        // removed. The minimum covers a last line without a newline, where 9 would run past the
        // end.
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        const std::size_t tab = line.find('\t');
        if (tab != std::string_view::npos) {
            states[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
        }
    }
    return states;
}

// The result is empty both for a serial that is not listed and for a server that does not answer.
std::string AdbStateOf(const platform::SocketEndpoint& server, const std::string& serial) {
    const auto states = AdbDeviceStates(server);
    const auto found = states.find(serial);
    return found == states.end() ? std::string() : found->second;
}

// Polls about every 20 ms. The state is read before the clock, so a timeout of zero still makes
// one query. Waiting for an empty state succeeds once the serial is no longer listed, or when the
// query fails.
bool WaitForAdbState(const platform::SocketEndpoint& server, const std::string& serial,
                     const std::string& state, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (AdbStateOf(server, serial) == state) {
            return true;
        }
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace vexa::test
