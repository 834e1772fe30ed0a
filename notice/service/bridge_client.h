// The few requests of the debug-bridge host protocol that the device watch needs, spoken to
// the adb server where the link settings say it listens (a socket file of the user's, or
// 127.0.0.1 and a port). The watch never restarts or stops a server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/socket_endpoint.h"
#include "platform/base/unique_fd.h"

namespace vexa::notice {

struct BridgeEndpoint {
    // Where the server listens; nothing when the settings name a socket file that has no
    // place (then no request is made).
    std::optional<platform::SocketEndpoint> server = platform::SocketEndpoint::Loopback(5037);
    std::string program = "adb";  // a bare name is looked up on PATH
};

// "[bridge] Socket", "Port" and "Program" of "Korlib.ini" in the program folder, as the
// device library reads them: a socket file when one is set (a bare name in the suite's
// runtime folder), else 127.0.0.1 and the port, which falls back to ANDROID_ADB_SERVER_PORT,
// then 5037; a relative program path is taken from the program folder.
BridgeEndpoint ReadBridgeEndpoint();

using DeviceList = std::vector<std::pair<std::string, std::string>>;  // serial, state

// "serial\tstate\n" lines as host:devices and host:track-devices give them.
DeviceList ParseDeviceList(const std::string& payload);

// Takes each complete length-prefixed list from the front of what the tracking connection
// has sent so far, leaving an incomplete one; false when the bytes break the framing.
bool TakeDeviceLists(std::string& pending, std::vector<DeviceList>& lists);

// One request whose answer is OKAY and a length-prefixed payload; nothing when the server
// does not answer or refuses.
std::optional<std::string> BridgeQuery(const platform::SocketEndpoint& server,
                                       const std::string& service);
// The output of a shell command on the device, to its end; nothing on failure.
std::optional<std::string> BridgeShell(const platform::SocketEndpoint& server,
                                       const std::string& serial, const std::string& command);
// Whether a server answers there.
bool BridgeAnswers(const platform::SocketEndpoint& server);

// The long-lived "host:track-devices" connection: after OKAY the server sends the whole
// device list, length-prefixed, every time it changes.
class DeviceTracker {
  public:
    // Connects and asks; false when no server answers.
    bool Open(const platform::SocketEndpoint& server);
    void Close();
    bool IsOpen() const { return socket_.valid(); }
    int Descriptor() const { return socket_.get(); }
    // Reads what arrived (the descriptor is readable) and gives each complete list; false
    // when the connection ended.
    bool ReadLists(std::vector<DeviceList>& lists);

  private:
    platform::UniqueFd socket_;
    std::string pending_;
};

}  // namespace vexa::notice
