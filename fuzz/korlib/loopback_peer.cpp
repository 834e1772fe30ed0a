/*
 * A detached thread per connection plays one scripted answer, chosen by the accept loop. The
 * script and its position are file-level state behind one mutex, shared by all LoopbackPeer
 * objects. SetAnswers must precede the client's connect, because the answer is fixed soon after
 * accept.
 */
#include "fuzz/korlib/loopback_peer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/base/tcp_socket.h"

namespace {

std::mutex answersMutex;
std::vector<std::string> answers;
std::size_t served = 0;

}  // namespace

std::uint16_t LoopbackPeer::Start() {
    std::uint16_t port = 0;
    const int listener = vexa::platform::ListenTcp("127.0.0.1", 0, &port).Release();
    if (listener < 0 || port == 0) {
        std::abort();
    }
    std::thread([this, listener] { Serve(listener); }).detach();
    return port;
}

void LoopbackPeer::SetAnswers(std::vector<std::string> next) {
    std::lock_guard lock(answersMutex);
    answers = std::move(next);
    served = 0;
}

std::string LoopbackPeer::NextAnswer() {
    std::lock_guard lock(answersMutex);
    if (answers.empty()) {
        return {};
    }
    // With two answers, successive connections get indexes 0, 1, 1.
    const std::size_t index = std::min(served++, answers.size() - 1);
    return answers[index];
}

void LoopbackPeer::Serve(int listener) {
    for (;;) {
        const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        // The capture calls NextAnswer in the accept loop, so answers follow accept order, not
        // thread scheduling.
        std::thread([client, bytes = NextAnswer()] {
            const timeval limit{0, 100000};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
            char request[4096];
            recv(client, request, sizeof(request), 0);
            send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            shutdown(client, SHUT_WR);
            // Closing with unread bytes can reset the connection and lose the answer, hence the
            // drain.
            while (recv(client, request, sizeof(request), 0) > 0) {
            }
            close(client);
        }).detach();
    }
}
