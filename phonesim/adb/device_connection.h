// One connection of the host's debug-bridge server to the simulated device: the
// handshake, the streams the host opens and the services that run on them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "phonesim/adb/adb_phone.h"
#include "phonesim/adb/adb_stream.h"
#include "platform/base/unique_fd.h"

namespace vexa::phonesim::adb {

enum class DeviceMode {
    Online,        // answers the host's CNXN and serves it
    Offline,       // never answers the host's CNXN
    Unauthorized,  // asks the host to authenticate and never accepts it
};

// The payload limit a current phone announces.
inline constexpr std::uint32_t kDefaultMaxPayload = 1024 * 1024;

struct ConnectionSettings {
    DeviceMode mode = DeviceMode::Online;
    // The largest payload the device accepts and announces (at least kMinPayload).
    std::uint32_t maxPayload = kDefaultMaxPayload;
};

class DeviceConnection final : public MessageSender {
  public:
    DeviceConnection(platform::UniqueFd socket, AdbPhone& phone, ConnectionSettings settings);
    ~DeviceConnection() override;

    // Serves the host until the connection ends, then ends every stream and waits for
    // their services.
    void Run();
    // Ends the connection; safe from any thread.
    void Interrupt();

    bool SendMessage(Command command, std::uint32_t arg0, std::uint32_t arg1,
                     std::string_view data) override;
    std::uint32_t maxPayload() const override { return maxPayload_.load(); }

  private:
    bool ReadMessage(Message* message);
    void Handle(Message& message);
    void OnConnect(const Message& message);
    void OnAuth(const Message& message);
    void OnOpen(Message& message);
    void OnOkay(const Message& message);
    void OnWrite(Message& message);
    void OnClose(const Message& message);

    std::string Banner() const;
    void SendAuthToken();
    std::shared_ptr<Stream> FindStream(std::uint32_t localId, std::uint32_t remoteId);
    void RunService(std::shared_ptr<Stream> stream, std::string name);
    void EndAllStreams();
    void JoinFinishedServices();

    platform::UniqueFd socket_;
    AdbPhone& phone_;
    const ConnectionSettings settings_;

    std::timed_mutex sendMutex_;
    static constexpr std::uint32_t kVersionUnknown = 0;
    std::atomic<std::uint32_t> version_{kVersionUnknown};  // agreed in the handshake
    std::atomic<std::uint32_t> maxPayload_{kMinPayload};
    bool online_ = false;

    std::mutex streamsMutex_;
    std::map<std::uint32_t, std::shared_ptr<Stream>> streams_;
    std::uint32_t nextLocalId_ = 1;
    std::map<std::uint32_t, std::thread> services_;
    std::vector<std::uint32_t> finishedServices_;
};

}  // namespace vexa::phonesim::adb
