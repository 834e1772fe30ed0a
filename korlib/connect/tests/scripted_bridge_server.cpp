/*
 * Runs a list of scripts against successive client connections on a thread of its own. The
 * constructor binds and starts the thread; Run accepts one client per script, wraps it in a peer
 * that logs every byte it reads, and stores that log when the script returns. The mutex guards the
 * logs and the two flags, and the condition variable wakes the test waiting for them. Stop has to
 * unblock accept before it can join.
 */
#include "korlib/connect/tests/scripted_bridge_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace korlib_test {

std::string ScriptedPeer::Read(std::size_t n) {
    std::string bytes(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = recv(socket_, bytes.data() + got, n - got, 0);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);
    received_ += bytes;
    return bytes;
}

std::string ScriptedPeer::ReadRequest() {
    const std::string length = Read(4);
    if (length.size() != 4) {
        return {};
    }
    // For example "000c" gives 12, and 12 bytes of text must follow; a shorter text is returned as
    // "".
    const std::size_t size = std::strtoul(length.c_str(), nullptr, 16);
    std::string text = Read(size);
    return text.size() == size ? text : std::string();
}

std::string ScriptedPeer::ReadRecord(std::uint32_t* value, bool withData) {
    const std::string head = Read(8);
    if (head.size() != 8) {
        return {};
    }
    *value = 0;
    // Goes from the highest byte down: 05 01 00 00 becomes 0x105, or 261. The cast to unsigned
    // char keeps bytes from 0x80 up from being sign-extended.
    for (int i = 3; i >= 0; --i) {
        *value = *value << 8 | static_cast<unsigned char>(head[4 + i]);
    }
    if (withData) {
        // The data is not returned, but reading it adds it to received() and leaves the stream at
        // the next record.
        Read(*value);
    }
    return head.substr(0, 4);
}

void ScriptedPeer::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed client into an error instead of a SIGPIPE that
        // would end the test process. After such an error onSent_ is not called.
        const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    if (onSent_) {
        onSent_();
    }
}

void ScriptedPeer::WaitForClientClose() {
    char buffer[4096];
    for (;;) {
        const ssize_t r = recv(socket_, buffer, sizeof(buffer), 0);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return;
        }
        received_.append(buffer, static_cast<std::size_t>(r));
    }
}

std::string SyncRecord(std::string_view id, std::uint32_t value, std::string_view data) {
    std::string record(id);
    for (int shift = 0; shift < 32; shift += 8) {
        record += static_cast<char>((value >> shift) & 0xFF);
    }
    record += data;
    return record;
}

ScriptedBridgeServer::ScriptedBridgeServer(std::vector<Script> scripts)
    : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    // The port is left at 0, so the system picks a free one and getsockname reads it back. If a
    // step fails, port() stays 0 and no thread is started.
    if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_.get(), 8) != 0 ||
        getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ =
        std::thread([this, scripts = std::move(scripts)]() mutable { Run(std::move(scripts)); });
}

ScriptedBridgeServer::~ScriptedBridgeServer() {
    Stop();
}

void ScriptedBridgeServer::Stop() {
    // Received and the destructor both come here, so a second call must do nothing.
    if (thread_.joinable()) {
        shutdown(listener_.get(), SHUT_RDWR);  // ends a wait in accept
        thread_.join();
    }
}

std::vector<std::string> ScriptedBridgeServer::Received() {
    {
        std::unique_lock lock(mutex_);
        finished_.wait_for(lock, std::chrono::seconds(5), [this] { return allServed_; });
    }
    // Called without the lock: Run needs the mutex to store its log, and joining while holding it
    // would deadlock.
    Stop();
    std::lock_guard lock(mutex_);
    return received_;
}

bool ScriptedBridgeServer::WaitUntilSent() {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, std::chrono::seconds(60), [this] { return sent_; });
}

void ScriptedBridgeServer::Run(std::vector<Script> scripts) {
    for (Script& script : scripts) {
        // Owned by the loop body, so the connection closes once its log is stored and before the
        // next accept.
        vexa::platform::UniqueFd client(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid()) {
            return;
        }
        ScriptedPeer peer(client.get(), [this] {
            {
                std::lock_guard lock(mutex_);
                sent_ = true;
            }
            finished_.notify_all();
        });
        script(peer);
        std::lock_guard lock(mutex_);
        received_.push_back(peer.received());
    }
    {
        std::lock_guard lock(mutex_);
        allServed_ = true;
    }
    finished_.notify_all();
}

}  // namespace korlib_test
