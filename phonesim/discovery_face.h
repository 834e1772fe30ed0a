// The simulated phone's face on the Wi-Fi discovery port: a UDP socket on which the
// companion app waits for the PC's discovery request. A request that carries the code the
// app shows is answered, to the address it came from, with the phone's model, a second
// text and that code. Requests with another code go unanswered.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vexa::phonesim {

inline constexpr std::uint16_t kDiscoveryPort = 12550;

// What the phone answers with (UTF-8 texts).
struct DiscoveryIdentity {
    std::string model = "Z1";
    std::string secondText = "vexa";
    std::string code = "1234";  // the code the companion app shows
};

// Ways the discovery answer can go wrong, for tests of the PC side.
struct DiscoveryFaults {
    bool silent = false;           // take requests, answer none
    bool answerEveryCode = false;  // answer every request (with the phone's own code)
    int lengthError = 0;           // added to the answer header's length field
};

// The code a discovery request carries: the datagram is one frame header of the discovery
// module and operation followed by the code as a text record. Nothing for anything else.
std::optional<std::string> DiscoveryRequestCode(std::string_view datagram);

class DiscoveryFace {
  public:
    DiscoveryFace() = default;
    ~DiscoveryFace();
    DiscoveryFace(const DiscoveryFace&) = delete;
    DiscoveryFace& operator=(const DiscoveryFace&) = delete;

    // Listens on address:port (port 0: any free port; "0.0.0.0" also hears broadcasts).
    bool Start(const std::string& address, std::uint16_t port);
    void Stop();
    std::uint16_t Port() const { return port_; }

    void SetIdentity(const DiscoveryIdentity& identity);
    void SetFaults(const DiscoveryFaults& faults);

    // The codes of the well-formed requests received so far, in arrival order.
    std::vector<std::string> ReceivedCodes() const;
    // True once at least `count` well-formed requests arrived.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    void ServeLoop();
    // The answer to one datagram, or "" when it gets none.
    std::string Answer(const std::string& datagram);

    int socket_ = -1;
    int stopFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread server_;

    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    DiscoveryIdentity identity_;
    DiscoveryFaults faults_;
    std::vector<std::string> codes_;
};

}  // namespace vexa::phonesim
