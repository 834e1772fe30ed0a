// A private adb server for a test: Debian's adb run in the foreground, listening on a socket
// file in a new folder that only this user may enter (adb's "-L localfilesystem:"), as the
// suite runs its own server, or on a free port of 127.0.0.1 where a test needs the port form
// (the user's own server). It is stopped through its own process id, never by program name,
// so tests and a user's own server never disturb each other. A server outlives no test
// program: it gets SIGKILL when the thread that started it ends (start it from the test's
// main thread). Use it inside a TempFolders scope: adb keeps its key files under
// $HOME/.android.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/process.h"
#include "platform/base/socket_endpoint.h"

namespace vexa::test {

class AdbServer {
  public:
    enum class Listen {
        kSocketFile,  // a socket file in a private folder of its own
        kTcpPort,     // a free port of 127.0.0.1
    };

    // The server scans the emulator ports (5555, 5557, ...) only when asked: elsewhere it
    // would attach the simulated phones of tests that run beside it.
    explicit AdbServer(bool scanEmulatorPorts = false, Listen listen = Listen::kSocketFile)
        : scanEmulatorPorts_(scanEmulatorPorts), listen_(listen) {}
    ~AdbServer();  // stops the server and removes its folder
    AdbServer(const AdbServer&) = delete;
    AdbServer& operator=(const AdbServer&) = delete;

    // Runs "adb -L ... nodaemon server" and waits up to timeoutMs until it answers. The
    // program is $VEXA_ADB when set, else adb on PATH. False, with Error() telling why, when
    // it cannot be started or never answers.
    bool Start(std::uint32_t timeoutMs = 10000);
    // Ends the server (SIGTERM, then SIGKILL after two seconds) and waits for its end.
    void Stop();
    // Starts a stopped server again where it listened; false, with Error(), when it cannot
    // be started there or never answers.
    bool StartAgain(std::uint32_t timeoutMs = 10000);

    bool IsRunning() const { return running_; }
    // Where the server listens.
    const platform::SocketEndpoint& Endpoint() const { return endpoint_; }
    // The port of a server on 127.0.0.1; 0 for a socket file.
    int Port() const { return endpoint_.IsUnixFile() ? 0 : endpoint_.port; }
    pid_t Pid() const { return process_.Pid(); }
    const std::string& Error() const { return error_; }
    // What an adb client finds it by: ADB_SERVER_SOCKET=localfilesystem:<path>, or
    // ANDROID_ADB_SERVER_PORT=<port>.
    std::pair<std::string, std::string> ClientVariable() const;
    // The "[bridge]" lines of "Korlib.ini" that point the suite at this server: "Socket=" or
    // "Port=", each with its line end.
    std::string LinkSettingsLines() const;

    // One request of the host protocol: the service name with a four-hex-digit length in
    // front; the answer "OKAY" (then, for most services, a four-hex-digit length and the
    // payload) or "FAIL" with a length-prefixed message. Gives the payload ("" when the
    // server sent none) or nothing on FAIL (message in *failure) or a connection problem.
    std::optional<std::string> Query(const std::string& service,
                                     std::string* failure = nullptr) const;

    // Runs the adb client against this server: "adb -L ... args...", its output captured.
    platform::RunResult RunClient(std::vector<std::string> args,
                                  std::uint32_t timeoutMs = 10000) const;
    // Starts the adb client against this server beside the test (for commands that wait).
    bool StartClient(platform::Process& client, std::vector<std::string> args) const;

  private:
    std::string Program() const;
    platform::ProcessOptions ServerEnvironment() const;
    // "-L localfilesystem:PATH" or "-P PORT".
    std::vector<std::string> ServerArguments() const;

    bool StartOnce(const std::string& program, std::uint32_t timeoutMs);
    bool StartOnEndpoint(const std::string& program, std::uint32_t timeoutMs);
    // A new private folder for the socket file; false, with Error(), when none can be made.
    bool MakeSocketFolder();

    bool scanEmulatorPorts_ = false;
    Listen listen_ = Listen::kSocketFile;
    vexa::platform::Process process_;
    platform::SocketEndpoint endpoint_;
    std::string socketFolder_;  // made by this object, removed by its destructor
    bool running_ = false;
    std::string error_;
};

// The devices the server at the endpoint lists now: serial to state ("device", "offline",
// "unauthorized"). Empty when it does not answer.
std::map<std::string, std::string> AdbDeviceStates(const platform::SocketEndpoint& server);
// Polls the device list of the server until the serial shows in the state.
bool WaitForAdbState(const platform::SocketEndpoint& server, const std::string& serial,
                     const std::string& state,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
// The state the server lists for the serial; empty when it is not listed.
std::string AdbStateOf(const platform::SocketEndpoint& server, const std::string& serial);

// Sends one host-protocol request to the adb server at the endpoint (see AdbServer::Query).
std::optional<std::string> AdbHostQuery(const platform::SocketEndpoint& server,
                                        const std::string& service, std::string* failure = nullptr);

}  // namespace vexa::test
