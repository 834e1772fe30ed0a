// A phone of the tests' own for the bulk channels: it takes one connection, reads one
// request and hands the connection to the test's script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/package_header.h"

namespace vexa::test {

bool SendAll(int fd, const void* data, std::size_t size);
// Receives exactly `size` bytes onto the end of `out`; false when the peer ended first.
bool ReceiveAll(int fd, std::vector<std::uint8_t>& out, std::size_t size);

// What the phone read of one request: the header and the body its length counts.
struct ReceivedRequest {
    PackageHeader header;
    std::vector<std::uint8_t> body;
};

class ScriptedPhone {
  public:
    using Script = std::function<void(int fd, const ReceivedRequest& request)>;

    // Listens on a free port of the loopback address; the connection closes when the
    // script returns.
    ScriptedPhone(const char* address, Script script);
    ~ScriptedPhone();
    ScriptedPhone(const ScriptedPhone&) = delete;
    ScriptedPhone& operator=(const ScriptedPhone&) = delete;

    std::uint16_t Port() const { return port_; }
    // Valid once the script has started.
    const ReceivedRequest& Request() const { return request_; }

  private:
    void Serve(const Script& script);

    int listener_ = -1;
    std::uint16_t port_ = 0;
    ReceivedRequest request_;
    std::thread thread_;
};

}  // namespace vexa::test
