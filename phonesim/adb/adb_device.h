// The simulated phone as the debug-bridge server sees it: a device on a loopback TCP
// port, which the server attaches with "adb connect ADDRESS:PORT", or finds by itself
// when the port is one of the emulator ports it scans at start (5555, 5557, ...).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "phonesim/adb/adb_phone.h"
#include "phonesim/adb/device_connection.h"
#include "platform/base/unique_fd.h"

namespace vexa::phonesim::adb {

struct AdbDeviceOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;  // 0: any free port
    DeviceMode mode = DeviceMode::Online;
    std::uint32_t maxPayload = kDefaultMaxPayload;
};

class AdbDevice {
  public:
    // The phone must outlive the device.
    explicit AdbDevice(AdbPhone& phone, AdbDeviceOptions options = {});
    ~AdbDevice();
    AdbDevice(const AdbDevice&) = delete;
    AdbDevice& operator=(const AdbDevice&) = delete;

    // Starts listening; false when the address cannot be bound.
    bool Start();
    // Drops every connection and stops listening; the device can start again.
    void Stop();

    std::uint16_t port() const { return port_; }
    // The serial the server gives the device when it is attached with "adb connect".
    std::string serial() const;

  private:
    struct Client {
        std::shared_ptr<DeviceConnection> connection;
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void AcceptLoop();
    void JoinFinishedClients();

    AdbPhone& phone_;
    const AdbDeviceOptions options_;
    platform::UniqueFd listener_;
    std::uint16_t port_ = 0;
    std::thread acceptThread_;

    std::mutex clientsMutex_;
    std::list<Client> clients_;
};

}  // namespace vexa::phonesim::adb
