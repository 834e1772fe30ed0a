// A private adb server for a test: Debian's adb run in the foreground on a free port of
// 127.0.0.1, stopped through its own process id, never by program name, so tests and a
// user's own server never disturb each other. A server outlives no test program: it gets
// SIGKILL when the thread that started it ends (start it from the test's main thread). Use it
// inside a TempFolders scope: adb keeps its key files under $HOME/.android.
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

namespace vexa::test {

class AdbServer {
  public:
    // The server scans the emulator ports (5555, 5557, ...) only when asked: elsewhere it
    // would attach the simulated phones of tests that run beside it.
    explicit AdbServer(bool scanEmulatorPorts = false) : scanEmulatorPorts_(scanEmulatorPorts) {}
    ~AdbServer();  // stops the server
    AdbServer(const AdbServer&) = delete;
    AdbServer& operator=(const AdbServer&) = delete;

    // Runs "adb -P PORT nodaemon server" on a free port and waits up to timeoutMs until it
    // answers. The program is $VEXA_ADB when set, else adb on PATH. False, with Error()
    // telling why, when it cannot be started or never answers.
    bool Start(std::uint32_t timeoutMs = 10000);
    // Ends the server (SIGTERM, then SIGKILL after two seconds) and waits for its end.
    void Stop();
    // Starts a stopped server again on the port it had; false, with Error(), when it
    // cannot be started there or never answers.
    bool StartAgain(std::uint32_t timeoutMs = 10000);

    bool IsRunning() const { return running_; }
    int Port() const { return port_; }
    pid_t Pid() const { return process_.Pid(); }
    const std::string& Error() const { return error_; }
    // What a client of this server finds it by: ANDROID_ADB_SERVER_PORT=<port>.
    std::pair<std::string, std::string> PortVariable() const;

    // One request of the host protocol: the service name with a four-hex-digit length in
    // front; the answer "OKAY" (then, for most services, a four-hex-digit length and the
    // payload) or "FAIL" with a length-prefixed message. Gives the payload ("" when the
    // server sent none) or nothing on FAIL (message in *failure) or a connection problem.
    std::optional<std::string> Query(const std::string& service,
                                     std::string* failure = nullptr) const;

    // Runs the adb client against this server: "adb -P PORT args...", its output captured.
    platform::RunResult RunClient(std::vector<std::string> args,
                                  std::uint32_t timeoutMs = 10000) const;
    // Starts the adb client against this server beside the test (for commands that wait).
    bool StartClient(platform::Process& client, std::vector<std::string> args) const;

  private:
    std::string Program() const;
    platform::ProcessOptions ServerEnvironment() const;

    bool StartOnce(const std::string& program, std::uint32_t timeoutMs);
    bool StartOnPort(const std::string& program, std::uint32_t timeoutMs);

    bool scanEmulatorPorts_ = false;
    vexa::platform::Process process_;
    int port_ = 0;
    bool running_ = false;
    std::string error_;
};

// The devices the server on the port lists now: serial to state ("device", "offline",
// "unauthorized"). Empty when it does not answer.
std::map<std::string, std::string> AdbDeviceStates(int port);
// Polls the device list of the server on the port until the serial shows in the state.
bool WaitForAdbState(int port, const std::string& serial, const std::string& state,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));
// The state the server on the port lists for the serial; empty when it is not listed.
std::string AdbStateOf(int port, const std::string& serial);

// Sends one host-protocol request to the adb server on 127.0.0.1:port (see AdbServer::Query).
std::optional<std::string> AdbHostQuery(int port, const std::string& service,
                                        std::string* failure = nullptr);

}  // namespace vexa::test
