/*
 * Searches for a phone through one adapter after another and stops at the first answer that
 * parses. SendWifiBroadcast prepares a socket for each adapter, WifiDiscoveryExchange sends the
 * request and receives one datagram on it, and ReadWifiAnswer checks and unpacks that datagram.
 * The waits add up: three silent adapters take about 300 ms. The caller's answer is written only
 * on success, and its code is not compared with the requested one here, so that comparison is left
 * to the caller.
 */
#include "korlib/connect/wifi_discovery.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/package_stream.h"
#include "korlib/connect/link_settings.h"
#include "korlib/connect/network_adapters.h"
#include "outside/jotter/jotter.h"

namespace {

constexpr int kTextField = 63;  // characters of a 64-character answer field
// Larger than any IPv4 UDP payload, so a datagram is never cut and its received size can be
// compared with the header's length.
constexpr std::size_t kMaxDatagram = 0x10000;

// Owns its descriptor, which is why copying is deleted: two owners would close it twice. A failed
// socket() leaves a negative value that users must check through get().
class UdpSocket {
  public:
    UdpSocket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~UdpSocket() {
        if (fd_ >= 0) {
            shutdown(fd_, SHUT_RDWR);
            close(fd_);
        }
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Waits up to kDiscoveryWaitMs for a datagram; true when one is waiting.
bool AwaitDatagram(int socket) {
    pollfd watched{socket, POLLIN, 0};
    int rc;
    // A signal can interrupt poll; the call is then repeated with the full wait.
    do {
        rc = poll(&watched, 1, kDiscoveryWaitMs);
    } while (rc < 0 && errno == EINTR);
    // poll also returns a positive count for an error event alone, when there is nothing to read.
    return rc > 0 && (watched.revents & POLLIN);
}

}  // namespace

bool ReadWifiAnswer(const std::uint8_t* datagram, std::size_t size, WifiAnswer* answer) {
    CPackageStream reply;
    reply.Write(datagram, size);
    reply.SeekToBegin();
    const PackageHeader header = ReadPackageHeader(reply);
    // The length must cover header and texts together. The read-past-end check comes first because
    // a datagram shorter than a header leaves no usable fields.
    if (reply.HasReadPastEnd() || header.module != kDiscoveryModule || header.length != size) {
        return false;
    }
    // Filled locally so that a text that fails to read leaves *answer untouched. On success the
    // whole struct is replaced, with phoneAddress empty, so the address has to be set afterwards.
    WifiAnswer parsed{};
    if (!ReadStringToBuffer(reply, parsed.model, kTextField) ||
        !ReadStringToBuffer(reply, parsed.secondText, kTextField) ||
        !ReadStringToBuffer(reply, parsed.code, kTextField)) {
        return false;
    }
    *answer = parsed;
    return true;
}

bool WifiDiscoveryExchange(const sockaddr_in& destination, const wchar_t* code, int socket,
                           WifiAnswer* answer) {
    CPackageStream request;
    // The length field counts the header alone, unlike in an answer: a request with a four-digit
    // code is 23 bytes long but states 15.
    WritePackageHeader(request, PackageHeader{kDiscoveryModule, kDiscoveryOperation,
                                              kPackageHeaderSize, kPackageStatusRequest, 0});
    request.WriteString(code);
    if (sendto(socket, request.GetBuffer(), request.GetLength(), 0,
               reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) < 0) {
        LOG_Error("[TSession] sendto failed(%d). %s:%d", errno, __FILE__, __LINE__);
        return false;
    }
    if (!AwaitDatagram(socket)) {
        return false;
    }
    std::vector<std::uint8_t> datagram(kMaxDatagram);
    sockaddr_in sender{};
    socklen_t senderSize = sizeof(sender);
    // Linux can drop a datagram with a bad checksum after poll has reported it; MSG_DONTWAIT keeps
    // this call from waiting again.
    const ssize_t received = recvfrom(socket, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&sender), &senderSize);
    // An empty UDP datagram is valid and gives 0, which counts as no answer.
    if (received <= 0) {
        return false;
    }
    LOG_Info("receive WifiBroadcast success %s:%d", __FILE__, __LINE__);

    WifiAnswer parsed{};
    // The address comes from the datagram's sender, as the answer carries none in its texts.
    if (!ReadWifiAnswer(datagram.data(), static_cast<std::size_t>(received), &parsed) ||
        !inet_ntop(AF_INET, &sender.sin_addr, parsed.phoneAddress, sizeof(parsed.phoneAddress))) {
        return false;
    }
    *answer = parsed;
    return true;
}

int SendWifiBroadcast(WifiAnswer* answer, const wchar_t* code) {
    if (!answer || !code) {
        return 0;
    }
    const LinkSettings settings = ReadLinkSettings();
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(settings.discoveryPort);
    inet_pton(AF_INET, settings.discoveryAddress.c_str(), &destination.sin_addr);

    // No adapter that can reach the destination: no network connection.
    for (const NetworkAdapter& adapter :
         AdaptersToward(ListNetworkAdapters(), destination.sin_addr)) {
        // Lives for one pass of the loop, so an answer that comes after its adapter's wait is not
        // picked up later.
        UdpSocket socket;
        if (socket.get() < 0) {
            LOG_Error("[TSession] socket failed(%d). %s:%d", errno, __FILE__, __LINE__);
            return 0;
        }
        // Without SO_BROADCAST the kernel refuses to send to a broadcast address.
        const int on = 1;
        if (setsockopt(socket.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) {
            LOG_Error("[TSession] setsockopt failed(%d). %s:%d", errno, __FILE__, __LINE__);
            return 0;
        }
        // The port stays 0, so the kernel picks a free one. Binding to the adapter's address makes
        // it the request's source, where the phone's answer goes.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr = adapter.address;
        if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
            LOG_Error("[TSession] bind failed(%s). %s:%d", std::strerror(errno), __FILE__,
                      __LINE__);
            return 0;
        }
        // 100 ms becomes 100000 microseconds; the wait must stay below 1000 ms, because this field
        // has to be under one million.
        const timeval timeout{0, kDiscoveryWaitMs * 1000};
        setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        // A failed exchange only moves on to the next adapter, whereas a failed socket, option or
        // bind above ends the whole search.
        if (WifiDiscoveryExchange(destination, code, socket.get(), answer)) {
            return 1;
        }
    }
    return 0;
}
