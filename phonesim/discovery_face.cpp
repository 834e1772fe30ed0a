/*
 * Answers UDP discovery requests on a thread of its own. Start binds the socket and launches
 * ServeLoop, which hands each datagram to Answer and sends any non-empty result back to the
 * sender. Identity, faults and received codes are shared with the calling threads under mutex_,
 * whereas the descriptors are opened before the thread starts and closed only after it has been
 * joined. Stop also serves as the clean-up of a failed Start and leaves the object ready to be
 * started again.
 */
#include "phonesim/discovery_face.h"

#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "phonesim/socket_io.h"
#include "phonesim/wire_codec.h"

namespace vexa::phonesim {

namespace {

constexpr std::uint8_t kDiscoveryModule = 52;     // '4'
constexpr std::uint8_t kDiscoveryOperation = 33;  // '!'
// 65536 bytes is more than a UDP datagram can carry, so recvfrom does not cut one short.
constexpr std::size_t kMaxDatagram = 0x10000;

}  // namespace

DiscoveryFace::~DiscoveryFace() {
    Stop();
}

bool DiscoveryFace::Start(const std::string& address, std::uint16_t port) {
    if (socket_ >= 0) {
        return false;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    socket_ = BindUdp(address, port);
    if (stopFd_ < 0 || socket_ < 0) {
        // One descriptor may be open although the other failed. Stop closes whichever is valid and
        // skips the join, since no thread runs yet.
        Stop();
        return false;
    }
    port_ = LocalPort(socket_);
    server_ = std::thread([this] { ServeLoop(); });
    return true;
}

void DiscoveryFace::Stop() {
    if (stopFd_ >= 0) {
        // Nothing in this class reads the eventfd, so its counter stays non-zero and the signal is
        // not lost when the loop is busy answering at this moment.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = write(stopFd_, &one, sizeof(one));
    }
    if (server_.joinable()) {
        server_.join();
    }
    for (int* fd : {&socket_, &stopFd_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
    port_ = 0;
}

void DiscoveryFace::SetIdentity(const DiscoveryIdentity& identity) {
    std::lock_guard lock(mutex_);
    identity_ = identity;
}

void DiscoveryFace::SetFaults(const DiscoveryFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

std::vector<std::string> DiscoveryFace::ReceivedCodes() const {
    std::lock_guard lock(mutex_);
    return codes_;
}

bool DiscoveryFace::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is tested before the first wait, so earlier requests count too. Stop does not
    // clear codes_, so the total runs on across restarts.
    return received_.wait_for(lock, timeout, [&] { return codes_.size() >= count; });
}

void DiscoveryFace::ServeLoop() {
    std::string datagram(kMaxDatagram, '\0');
    while (WaitReadable(socket_, stopFd_)) {
        sockaddr_in sender{};
        socklen_t senderSize = sizeof(sender);
        const ssize_t n = recvfrom(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&sender), &senderSize);
        // Zero is an empty datagram here, not the end of a stream, and -1 may only mean that
        // nothing was left to read. Both go back to waiting.
        if (n <= 0) {
            continue;
        }
        const std::string answer = Answer(datagram.substr(0, static_cast<std::size_t>(n)));
        if (!answer.empty()) {
            sendto(socket_, answer.data(), answer.size(), 0,
                   reinterpret_cast<const sockaddr*>(&sender), senderSize);
        }
    }
}

std::optional<std::string> DiscoveryRequestCode(std::string_view datagram) {
    if (datagram.size() < kFrameHeaderSize) {
        return std::nullopt;
    }
    const FrameHeader request = DecodeFrameHeader(datagram);
    WireReader body(datagram.substr(kFrameHeaderSize));
    std::string code;
    if (request.module != kDiscoveryModule || request.operation != kDiscoveryOperation ||
        !body.Text(code)) {
        return std::nullopt;
    }
    return code;
}

std::string DiscoveryFace::Answer(const std::string& datagram) {
    const std::optional<std::string> received = DiscoveryRequestCode(datagram);
    if (!received) {
        return {};
    }
    const std::string& code = *received;
    DiscoveryIdentity identity;
    DiscoveryFaults faults;
    {
        // The code is recorded before the checks below, so a test can also wait for requests that
        // get no answer. The copies let the answer be built without holding the lock.
        std::lock_guard lock(mutex_);
        codes_.push_back(code);
        identity = identity_;
        faults = faults_;
    }
    received_.notify_all();
    if (faults.silent || (code != identity.code && !faults.answerEveryCode)) {
        return {};
    }
    const std::string texts =
        WireWriter().Text(identity.model).Text(identity.secondText).Text(identity.code).Take();
    FrameHeader header;
    header.module = kDiscoveryModule;
    header.operation = kDiscoveryOperation;
    // The length counts the header as well as the texts. A negative lengthError wraps in unsigned
    // arithmetic and so subtracts: with 20 bytes of texts and -1, the field is kFrameHeaderSize +
    // 19.
    header.length =
        kFrameHeaderSize + texts.size() + static_cast<std::uint64_t>(faults.lengthError);
    header.status = 1;
    header.count = 3;
    return EncodeFrameHeader(header) + texts;
}

}  // namespace vexa::phonesim
