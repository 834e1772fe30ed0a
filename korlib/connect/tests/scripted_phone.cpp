/*
 * A TCP server for a single exchange, run on its own thread. The constructor listens and starts
 * Serve, which accepts one client, reads one whole package into request_, passes socket and
 * request to the script, and closes the connection. The destructor wakes a pending accept and
 * joins.
 */
#include "korlib/connect/tests/scripted_phone.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/package_stream.h"

namespace vexa::test {

bool SendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Appends to `out`. When the client closes early, the vector is trimmed to the bytes that did
// arrive and the result is false.
bool ReceiveAll(int fd, std::vector<std::uint8_t>& out, std::size_t size) {
    const std::size_t before = out.size();
    out.resize(before + size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = recv(fd, out.data() + before + got, size - got, 0);
        if (n <= 0) {
            out.resize(before + got);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

ScriptedPhone::ScriptedPhone(const char* address, Script script) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    inet_pton(AF_INET, address, &where.sin_addr);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    if (bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof(where)) == 0 &&
        listen(listener_, 1) == 0) {
        socklen_t length = sizeof(where);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length);
        port_ = ntohs(where.sin_port);
    }
    // Started even when bind or listen failed: accept then fails at once and Serve returns, so the
    // destructor can join in either case.
    thread_ = std::thread([this, script = std::move(script)] { Serve(script); });
}

ScriptedPhone::~ScriptedPhone() {
    // Shutdown ends a wait in accept. The descriptor is closed only after the join, so its number
    // cannot be reused while the thread still holds it.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
}

void ScriptedPhone::Serve(const Script& script) {
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) {
        return;
    }
    std::vector<std::uint8_t> head;
    if (ReceiveAll(fd, head, kPackageHeaderSize)) {
        CPackageStream stream;
        stream.Write(head.data(), head.size());
        stream.SeekToBegin();
        request_.header = ReadPackageHeader(stream);
        // The length counts the header too. A smaller value would wrap around in the subtraction
        // and ask for a huge body, so such a request never reaches the script.
        if (request_.header.length >= kPackageHeaderSize &&
            ReceiveAll(fd, request_.body, request_.header.length - kPackageHeaderSize)) {
            script(fd, request_);
        }
    }
    close(fd);
}

}  // namespace vexa::test
