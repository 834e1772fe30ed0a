// The debug-bridge server process: Debian's adb, named by the link settings and started
// and stopped with adb's own commands on the bridge port ("adb -P PORT start-server",
// "adb -P PORT kill-server", the latter being the host protocol's kill request). Processes
// are never looked up or ended by name: another user's or another tool's adb is left
// alone. One server on a port serves every adb user of the PC (IDEs, emulators, the adb
// command line), so a server that answers is kept: restarting it ends their connections.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BridgeServerControl {
  public:
    // The program of the link settings as a path that exists, or nothing (logged). A bare
    // name is looked up on PATH; a relative path is taken from the program folder.
    static std::optional<std::string> FindProgram();

    // Keeps the server on the bridge port when it answers with a host-protocol version this
    // client speaks; restarts it otherwise. False when the program is missing (then nothing
    // is run, also when a server answers).
    bool KeepOrRestart();
    // Stops the server on the bridge port, waits 100 ms and starts it anew. When the
    // program is missing nothing is run: false. A helper command that cannot be run or
    // fails sets err_helper_process_failed; the restart goes on.
    bool Restart();
    // Stops the server when this object started it.
    void StopIfStarted();

    bool StartedServer() const { return started_.has_value(); }

  private:
    // The server this object started last, stopped with the same program and port.
    struct Started {
        std::string program;
        std::uint16_t port = 0;
    };
    std::optional<Started> started_;
};

// The oldest server whose host protocol this client speaks ("host:version" answers it).
inline constexpr int kOldestBridgeServerVersion = 31;

// True when a server answers "host:version" on the bridge port with a version of at least
// kOldestBridgeServerVersion. Leaves the last error as it was.
bool BridgeServerAnswers();

// Runs a program from its argument array, without a shell, with its output dropped, and
// waits for its end. False, with err_helper_process_failed, when it cannot be started or
// exits with a code other than 0.
bool RunHelperCommand(const std::vector<std::string>& arguments);
