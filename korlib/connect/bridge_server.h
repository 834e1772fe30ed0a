// The debug-bridge server process: Debian's adb, named by the link settings, listening
// where they say (a socket file of the suite's, or 127.0.0.1 and the bridge port). One
// server serves every adb user of the PC (IDEs, emulators, the adb command line), so a
// server that answers is kept: restarting it ends their connections. Processes are never
// looked up or ended by name: another user's or another tool's adb is left alone; only the
// server this suite started is ended, by its process id, when it does not stop on request.
// Every wait on the adb program has a limit; a program that overruns it is ended (by its
// process id) and reported with err_helper_process_failed and a log line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/socket_endpoint.h"

namespace vexa::platform {
class Process;
}

// Limits of the waits on the adb program, in milliseconds.
struct BridgeServerLimits {
    int stopCommandMs = 5000;  // "adb kill-server" to end
    int serverExitMs = 5000;   // a server this suite started, to end after it was asked to
    int startMs = 15000;       // a started server, to answer
};

class BridgeServerControl {
  public:
    explicit BridgeServerControl(BridgeServerLimits limits = {});
    // Leaves a started server running: StopIfStarted ends it.
    ~BridgeServerControl();
    BridgeServerControl(const BridgeServerControl&) = delete;
    BridgeServerControl& operator=(const BridgeServerControl&) = delete;

    // The program of the link settings as a path that exists, or nothing (logged). A bare
    // name is looked up on PATH; a relative path is taken from the program folder.
    static std::optional<std::string> FindProgram();

    // Keeps the server of the link settings when it answers with a host-protocol version
    // this client speaks; restarts it otherwise. False when the program is missing (then
    // nothing is run, also when a server answers).
    bool KeepOrRestart();
    // Stops the server of the link settings, waits 100 ms and starts one anew. When the
    // program is missing nothing is run: false. A step that fails or overruns its limit
    // sets err_helper_process_failed; the restart goes on. A server on a socket file starts
    // only in a folder that this user alone may enter.
    bool Restart();
    // Stops the server when this object started it: asks it to stop, and ends it by its
    // process id when it is still there after the limit.
    void StopIfStarted();

    bool StartedServer() const { return started_ != nullptr; }

  private:
    struct Started;
    // Asks the server at the endpoint to stop ("kill-server"), within the limit.
    void AskToStop(const std::string& program, const vexa::platform::SocketEndpoint& server);
    // Starts "adb ... nodaemon server" and waits until it answers; false (reported) when it
    // ends or stays silent, in which case it is ended.
    bool Start(const std::string& program, const vexa::platform::SocketEndpoint& server);
    void EndStartedServer();

    BridgeServerLimits limits_;
    std::unique_ptr<Started> started_;
};

// The oldest server whose host protocol this client speaks ("host:version" answers it).
inline constexpr int kOldestBridgeServerVersion = 31;

// True when a server answers "host:version" where the link settings say it listens, with a
// version of at least kOldestBridgeServerVersion. Leaves the last error as it was.
bool BridgeServerAnswers();

// The arguments that point an adb client at the server: "-L localfilesystem:PATH" or
// "-P PORT".
std::vector<std::string> BridgeServerArguments(const vexa::platform::SocketEndpoint& server);

// Runs a program from its argument array, without a shell, with its output dropped, and
// waits up to limitMs for its end. False, with err_helper_process_failed and a log line,
// when it cannot be started, exits with a code other than 0, or overruns the limit (it is
// then ended by its process id).
bool RunHelperCommand(const std::vector<std::string>& arguments, int limitMs);

// Runs the adb program of the link settings as a client of their server ("adb -L ... args"
// or "adb -P ... args") as RunHelperCommand does; false when the program or the server's
// place is missing.
bool RunBridgeClient(const std::vector<std::string>& arguments, int limitMs);

// The limit of a phone shell command run through the adb client (as long as a bridge
// connection waits for a reply).
inline constexpr int kPhoneShellCommandLimitMs = 20000;
