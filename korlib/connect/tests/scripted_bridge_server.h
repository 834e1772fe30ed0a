// A stand-in for the debug-bridge server that answers each connection by a script, for
// answers the real server never gives on demand: broken framing, streams that end early,
// silence. It listens on a free port of 127.0.0.1 and serves connections one at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/unique_fd.h"

namespace korlib_test {

// The server's side of one connection.
class ScriptedPeer {
  public:
    explicit ScriptedPeer(int socket, std::function<void()> onSent = {})
        : socket_(socket), onSent_(std::move(onSent)) {}

    // One host request: four hexadecimal digits of length and the text; "" when the
    // client sent no whole request.
    std::string ReadRequest();
    // Exactly n bytes, or fewer when the client closed first.
    std::string Read(std::size_t n);
    // A sync record: the id and its little-endian word, then `value` bytes when withData.
    std::string ReadRecord(std::uint32_t* value, bool withData);
    void Send(std::string_view bytes);
    // Waits until the client closes its end; everything it sends meanwhile is received.
    void WaitForClientClose();

    // Every byte received on this connection.
    const std::string& received() const { return received_; }

  private:
    int socket_;
    std::function<void()> onSent_;
    std::string received_;
};

using Script = std::function<void(ScriptedPeer&)>;

// Sync records as the server writes them.
std::string SyncRecord(std::string_view id, std::uint32_t value, std::string_view data = {});

class ScriptedBridgeServer {
  public:
    // Serves one connection per script, in order; each connection is closed when its
    // script returns.
    explicit ScriptedBridgeServer(std::vector<Script> scripts);
    ~ScriptedBridgeServer();  // waits for the scripts still to run
    ScriptedBridgeServer(const ScriptedBridgeServer&) = delete;
    ScriptedBridgeServer& operator=(const ScriptedBridgeServer&) = delete;

    std::uint16_t port() const { return port_; }
    // What each served connection received, once every script has run (or, after five
    // seconds without the connections they wait for, once the server has stopped).
    std::vector<std::string> Received();
    // True once a script has sent something; a client that reads with a short time-out to get
    // through quiet spells quickly starts reading only then.
    bool WaitUntilSent();
    // Stops accepting after the current script and waits for it.
    void Stop();

  private:
    void Run(std::vector<Script> scripts);

    vexa::platform::UniqueFd listener_;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool allServed_ = false;
    bool sent_ = false;
    std::vector<std::string> received_;
};

}  // namespace korlib_test
