/*
 * Speaks the device's side of the bridge protocol over one socket. Run reads messages in turn and
 * hands them to Handle, which performs the handshake and then routes the others to the stream they
 * name. Each OPEN gets a thread that runs its service, so several threads may send at once:
 * sendMutex_ keeps their messages whole, and streamsMutex_ guards the streams, the threads and the
 * list of finished ones. The version and payload limit are atomic because service threads read
 * them while the reading thread sets them. When reading ends, all services are told and joined.
 */
#include "phonesim/adb/device_connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "phonesim/adb/device_services.h"
#include "platform/base/tcp_socket.h"

namespace vexa::phonesim::adb {

namespace {

constexpr std::size_t kAuthTokenSize = 20;
constexpr std::chrono::seconds kLastMessageWait{1};

ConnectionSettings WithUsablePayload(ConnectionSettings settings) {
    // A limit of 1000 becomes 4096. OnConnect relies on this, since std::clamp needs a lower bound
    // no greater than the upper.
    settings.maxPayload = std::max(settings.maxPayload, kMinPayload);
    return settings;
}

}  // namespace

DeviceConnection::DeviceConnection(platform::UniqueFd socket, AdbPhone& phone,
                                   ConnectionSettings settings)
    : socket_(std::move(socket)), phone_(phone), settings_(WithUsablePayload(settings)) {}

// Service threads use this object, so they must be joined before its members go. After Run there
// is normally nothing left to join.
DeviceConnection::~DeviceConnection() {
    Interrupt();
    EndAllStreams();
}

void DeviceConnection::Interrupt() {
    // A message half written would leave the host reading a header whose data never
    // comes; let one in flight finish, but do not wait for ever on a host that stopped
    // reading.
    shutdown(socket_.get(), SHUT_RD);
    // The lock only serves as a wait for the current sender. The shutdown below follows even when
    // it times out, and makes a send that is still blocked fail.
    std::unique_lock lock(sendMutex_, std::defer_lock);
    (void)lock.try_lock_for(kLastMessageWait);
    shutdown(socket_.get(), SHUT_RDWR);
}

void DeviceConnection::Run() {
    Message message;
    // A closed socket, a bad header and a wrong checksum all end the loop.
    while (ReadMessage(&message)) {
        Handle(message);
    }
    // Comes before the joins, because a service blocked in a send to a silent host would otherwise
    // never return.
    Interrupt();
    EndAllStreams();
}

bool DeviceConnection::ReadMessage(Message* message) {
    char header[kHeaderSize];
    if (!platform::ReceiveExact(socket_.get(), header, sizeof(header))) {
        return false;
    }
    // Checks against the limit the device announces, not maxPayload_, which bounds what it sends.
    const std::optional<MessageHeader> decoded = DecodeHeader(header, settings_.maxPayload);
    if (!decoded) {
        return false;
    }
    message->command = static_cast<Command>(decoded->command);
    message->arg0 = decoded->arg0;
    message->arg1 = decoded->arg1;
    message->data.resize(decoded->dataLength);
    if (!platform::ReceiveExact(socket_.get(), message->data.data(), message->data.size())) {
        return false;
    }
    // Hosts before the checksum-free version fill the checksum. A CNXN tells the version;
    // before it nothing is known, and nothing but the handshake is served anyway.
    const std::uint32_t hostVersion =
        message->command == Command::Connect ? message->arg0 : version_.load();
    // A first CNXN with version 0x01000000 is therefore checked by its own arg0, before OnConnect
    // has stored anything.
    return hostVersion == kVersionUnknown || hostVersion >= kVersionSkipChecksum ||
           decoded->dataCheck == DataChecksum(message->data);
}

bool DeviceConnection::SendMessage(Command command, std::uint32_t arg0, std::uint32_t arg1,
                                   std::string_view data) {
    // An unknown version counts as 0 here, so the checksum is filled until the handshake shows it
    // is not needed.
    const auto header =
        EncodeHeader(command, arg0, arg1, data, version_.load() < kVersionSkipChecksum);
    // Held across both sends, so no other thread's message can fall between a header and its data.
    std::lock_guard lock(sendMutex_);
    return platform::SendAll(socket_.get(), std::string_view(header.data(), header.size())) &&
           platform::SendAll(socket_.get(), data);
}

void DeviceConnection::Handle(Message& message) {
    switch (message.command) {
        case Command::Connect:
            OnConnect(message);
            return;
        case Command::Auth:
            OnAuth(message);
            return;
        default:
            break;
    }
    if (!online_) {
        return;  // nothing but the handshake before it is done
    }
    switch (message.command) {
        case Command::Open:
            OnOpen(message);
            return;
        case Command::Okay:
            OnOkay(message);
            return;
        case Command::Write:
            OnWrite(message);
            return;
        case Command::Close:
            OnClose(message);
            return;
        default:
            return;
    }
}

void DeviceConnection::OnConnect(const Message& message) {
    switch (settings_.mode) {
        case DeviceMode::Offline:
            return;
        case DeviceMode::Unauthorized:
            // Stored before the token goes out, since SendMessage decides by it whether to fill
            // the checksum.
            version_ = std::min(message.arg0, kVersionSkipChecksum);
            SendAuthToken();
            return;
        case DeviceMode::Online:
            break;
    }
    // A repeated CNXN starts the connection over.
    EndAllStreams();
    // The lower of the two versions wins: a host at 0x01000000 keeps checksums, a newer one is
    // held to 0x01000001.
    version_ = std::min(message.arg0, kVersionSkipChecksum);
    // With the default settings, a host offering 262144 gets pieces up to that size, and one
    // offering 1000 still gets 4096.
    maxPayload_ = std::clamp(message.arg1, kMinPayload, settings_.maxPayload);
    online_ = true;
    SendMessage(Command::Connect, version_.load(), settings_.maxPayload, Banner());
}

void DeviceConnection::OnAuth(const Message& message) {
    // Every signature is turned down with a new token; a public key offered for
    // approval is left waiting, as on a phone whose user never answers.
    if (settings_.mode == DeviceMode::Unauthorized && message.arg0 == kAuthSignature) {
        SendAuthToken();
    }
}

void DeviceConnection::SendAuthToken() {
    std::random_device random;
    std::string token(kAuthTokenSize, '\0');
    for (char& byte : token) {
        byte = static_cast<char>(random() & 0xff);
    }
    SendMessage(Command::Auth, kAuthToken, 0, token);
}

std::string DeviceConnection::Banner() const {
    const auto properties = phone_.Properties();
    const auto property = [&](const std::string& name) {
        const auto found = properties.find(name);
        // A property the phone lacks becomes an empty value in the banner instead of an error.
        return found == properties.end() ? std::string() : found->second;
    };
    return "device::ro.product.name=" + property("ro.product.name") +
           ";ro.product.model=" + property("ro.product.model") +
           ";ro.product.device=" + property("ro.product.device") + ";features=";
}

void DeviceConnection::OnOpen(Message& message) {
    if (message.arg0 == 0) {
        return;
    }
    // Must run before the lock below, as it takes the same non-recursive mutex.
    JoinFinishedServices();
    // Held until the thread is stored, so a service that ends at once cannot report itself
    // finished before its entry in services_ exists.
    std::lock_guard lock(streamsMutex_);
    const std::uint32_t localId = nextLocalId_++;
    auto stream = std::make_shared<Stream>(*this, localId, message.arg0);
    streams_[localId] = stream;
    services_[localId] =
        std::thread(&DeviceConnection::RunService, this, stream, std::move(message.data));
}

void DeviceConnection::RunService(std::shared_ptr<Stream> stream, std::string name) {
    if (Service service = OpenService(name, phone_)) {
        // Sent before the service runs, so that the host learns the local id ahead of the first
        // WRTE.
        SendMessage(Command::Okay, stream->localId(), stream->remoteId(), {});
        service(*stream);
        stream->Close();
    } else {
        // Tells the host the open failed (a local id of 0).
        SendMessage(Command::Close, 0, stream->remoteId(), {});
    }
    // A thread cannot join itself, so it leaves its id for the next OPEN or EndAllStreams to
    // collect.
    std::lock_guard lock(streamsMutex_);
    streams_.erase(stream->localId());
    finishedServices_.push_back(stream->localId());
}

std::shared_ptr<Stream> DeviceConnection::FindStream(std::uint32_t localId,
                                                     std::uint32_t remoteId) {
    std::lock_guard lock(streamsMutex_);
    const auto found = streams_.find(localId);
    // Both ids must match, so a message with a stale or mixed-up pair is dropped. The returned
    // pointer keeps the stream alive even if its service finishes meanwhile.
    if (found == streams_.end() || found->second->remoteId() != remoteId) {
        return nullptr;
    }
    return found->second;
}

void DeviceConnection::OnOkay(const Message& message) {
    // The host puts its own id in arg0 and the device's in arg1, hence the swapped order.
    if (auto stream = FindStream(message.arg1, message.arg0)) {
        stream->Acknowledge();
    }
}

void DeviceConnection::OnWrite(Message& message) {
    if (auto stream = FindStream(message.arg1, message.arg0)) {
        stream->Deliver(std::move(message.data));
    }
}

void DeviceConnection::OnClose(const Message& message) {
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard lock(streamsMutex_);
        const auto found = streams_.find(message.arg1);
        // Some hosts close with a remote id of 0.
        if (found != streams_.end() &&
            (message.arg0 == 0 || found->second->remoteId() == message.arg0)) {
            stream = found->second;
        }
    }
    if (stream) {
        stream->EndByHost();
    }
}

void DeviceConnection::EndAllStreams() {
    std::map<std::uint32_t, std::thread> services;
    {
        std::lock_guard lock(streamsMutex_);
        for (auto& [id, stream] : streams_) {
            // Wakes services waiting in Read or Write; without it the joins below could wait for
            // ever.
            stream->EndByHost();
        }
        services.swap(services_);
        finishedServices_.clear();
    }
    // Joined without the lock, which RunService needs for its last step.
    for (auto& [id, thread] : services) {
        thread.join();
    }
}

void DeviceConnection::JoinFinishedServices() {
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(streamsMutex_);
        for (std::uint32_t id : finishedServices_) {
            const auto found = services_.find(id);
            // An id can lack a thread: EndAllStreams takes the threads away, and services ending
            // after that still add their ids. A repeated CNXN does not reset nextLocalId_, so such
            // an id does not match a newer stream's thread.
            if (found != services_.end()) {
                finished.push_back(std::move(found->second));
                services_.erase(found);
            }
        }
        finishedServices_.clear();
    }
    // These threads have already reported themselves finished, so the wait is short.
    for (std::thread& thread : finished) {
        thread.join();
    }
}

}  // namespace vexa::phonesim::adb
