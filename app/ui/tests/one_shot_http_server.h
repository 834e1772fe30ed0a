// A loopback HTTP server for tests: answers each connection with one canned reply and keeps
// the requests it received.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vexa::test {

// The constructor opens the listening socket and starts a thread that runs Serve; the destructor
// stops that thread. Connections are served one at a time, and requests_ is shared between the
// threads under mutex_.
class OneShotHttpServer {
  public:
    // Listens on address (a loopback address of the test's own) at a port the system picks.
    // reply is sent as it stands, after which the connection is closed.
    OneShotHttpServer(const std::string& address, std::string reply);
    ~OneShotHttpServer();
    // Copying is ruled out because the thread holds a pointer to this object, which also owns the
    // socket.
    OneShotHttpServer(const OneShotHttpServer&) = delete;
    OneShotHttpServer& operator=(const OneShotHttpServer&) = delete;

    // "http://address:port"
    std::string BaseAddress() const;
    // Returns a copy made under the lock, so the caller can walk it while the server goes on
    // recording.
    std::vector<std::string> Requests() const;

    // A reply of the given status with body; declaredLength < 0 declares the body's size.
    static std::string Reply(int status, const std::string& body, long declaredLength = -1);

  private:
    void Serve();

    // The address, reply and port are set before the thread starts and stay unchanged, so they are
    // read without the lock.
    std::string address_;
    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

inline OneShotHttpServer::OneShotHttpServer(const std::string& address, std::string reply)
    : address_(address), reply_(std::move(reply)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    // The port is left at 0 for bind, which makes the system choose one; getsockname then writes
    // the chosen port back into local.
    socklen_t length = sizeof(local);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&local), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        throw std::runtime_error("cannot listen on " + address);
    }
    port_ = ntohs(local.sin_port);
    // Started last, because Serve uses the listener and the reply straight away.
    thread_ = std::thread([this] { Serve(); });
}

// The shutdown makes the blocked accept4 fail, which ends Serve. The descriptor is closed only
// after the join, so the thread never uses a closed or reused one.
inline OneShotHttpServer::~OneShotHttpServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

inline std::string OneShotHttpServer::BaseAddress() const {
    return "http://" + address_ + ":" + std::to_string(port_);
}

inline std::vector<std::string> OneShotHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

inline std::string OneShotHttpServer::Reply(int status, const std::string& body,
                                            long declaredLength) {
    // A declared length may differ from the body on purpose: Reply(200, "abc", 10) promises 10
    // bytes and sends 3, like a broken transfer. Zero is taken as given.
    const long length = declaredLength < 0 ? static_cast<long>(body.size()) : declaredLength;
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n" +
           body;
}

inline void OneShotHttpServer::Serve() {
    for (;;) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        std::string request;
        char buffer[4096];
        pollfd readable{connection, POLLIN, 0};
        // Reading stops at the blank line after the headers, so a body is kept only as far as it
        // arrived with them. A peer that stays silent for 500 ms, closes or fails also ends the
        // wait, and gets the reply all the same.
        while (request.find("\r\n\r\n") == std::string::npos && ::poll(&readable, 1, 500) > 0) {
            const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the reply goes out, so a client that has its answer will find its
            // request in Requests().
            requests_.push_back(request);
        }
        ::send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        ::close(connection);
    }
}

}  // namespace vexa::test
