/*
 * Accepts host connections on a TCP port and serves each on a thread of its own. Start opens the
 * listener and runs AcceptLoop, which wraps every accepted socket in a DeviceConnection and
 * records it in clients_ under clientsMutex_. Stop ends the accept thread first, then the
 * connections. Start and Stop use listener_ without a lock, so callers must not run them at the
 * same time.
 */
#include "phonesim/adb/adb_device.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/base/tcp_socket.h"

namespace vexa::phonesim::adb {

AdbDevice::AdbDevice(AdbPhone& phone, AdbDeviceOptions options)
    : phone_(phone), options_(std::move(options)) {}

AdbDevice::~AdbDevice() {
    Stop();
}

bool AdbDevice::Start() {
    if (listener_.valid()) {
        return true;
    }
    // Started again, the device keeps its port and with it its serial.
    listener_ = platform::ListenTcp(options_.address, port_ != 0 ? port_ : options_.port, &port_);
    if (!listener_.valid()) {
        return false;
    }
    acceptThread_ = std::thread(&AdbDevice::AcceptLoop, this);
    return true;
}

void AdbDevice::Stop() {
    if (!listener_.valid()) {
        return;
    }
    // Wakes the accept call, which then fails.
    shutdown(listener_.get(), SHUT_RDWR);
    // Joined before the listener is reset and the clients are taken, so nothing accepts on a
    // closed descriptor or adds a client after the swap.
    acceptThread_.join();
    listener_.Reset();
    std::list<Client> clients;
    {
        std::lock_guard lock(clientsMutex_);
        clients.swap(clients_);
    }
    // Interrupts all before joining any, so that the connections wind down side by side.
    for (Client& client : clients) {
        client.connection->Interrupt();
    }
    for (Client& client : clients) {
        client.thread.join();
    }
}

std::string AdbDevice::serial() const {
    return options_.address + ":" + std::to_string(port_);
}

void AdbDevice::AcceptLoop() {
    for (;;) {
        const int fd = accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // These two errors leave the listener usable; any other ends the loop, as does the
            // failure that Stop provokes.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        int on = 1;
        // Header and data go out in separate sends; without this the second could be held back
        // until the first is acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        JoinFinishedClients();

        ConnectionSettings settings;
        settings.mode = options_.mode;
        settings.maxPayload = options_.maxPayload;
        auto connection =
            std::make_shared<DeviceConnection>(platform::UniqueFd(fd), phone_, settings);
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(clientsMutex_);
        // The thread holds its own references to the connection and the flag, and sets the flag as
        // its last step.
        clients_.push_back({connection, std::thread([connection, done] {
                                connection->Run();
                                *done = true;
                            }),
                            done});
    }
}

void AdbDevice::JoinFinishedClients() {
    std::list<Client> finished;
    {
        std::lock_guard lock(clientsMutex_);
        for (auto it = clients_.begin(); it != clients_.end();) {
            const auto next = std::next(it);
            // Splicing moves the node into the other list, which is why next was taken beforehand.
            if (*it->done) {
                finished.splice(finished.end(), clients_, it);
            }
            it = next;
        }
    }
    for (Client& client : finished) {
        client.thread.join();
    }
}

}  // namespace vexa::phonesim::adb
