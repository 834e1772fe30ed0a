/*
 * Asks an adb server to connect to a phone or to let it go, with one request on a new connection
 * each time. AskServer does the exchange and reports only whether a complete answer came; the two
 * public functions then judge its status and text.
 */
#include "phonesim/device/adb_attach.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

#include "platform/base/tcp_socket.h"
#include "platform/base/unique_fd.h"

namespace vexa::phonesim {

namespace {

constexpr int kAnswerTimeoutSeconds = 10;

platform::UniqueFd ConnectToServer(const platform::SocketEndpoint& where) {
    platform::UniqueFd server = platform::ConnectSocket(where);
    // An invalid socket is passed on as it is, and AskServer tests for it before it sends.
    if (!server.valid()) {
        return server;
    }
    const timeval limit{kAnswerTimeoutSeconds, 0};
    setsockopt(server.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    return server;
}

// One host request; true when an answer came, with its status and text.
bool AskServer(const platform::SocketEndpoint& where, const std::string& service,
               std::string& status, std::string& text) {
    const platform::UniqueFd server = ConnectToServer(where);
    char length[5];
    std::snprintf(length, sizeof(length), "%04zx", service.size());
    if (!server.valid() || !platform::SendAll(server.get(), length + service)) {
        return false;
    }
    char head[4];
    // The fifth byte stays zero, so strtoul stops after the four digits received.
    char size[5] = {};
    if (!platform::ReceiveExact(server.get(), head, sizeof(head)) ||
        !platform::ReceiveExact(server.get(), size, 4)) {
        return false;
    }
    status.assign(head, sizeof(head));
    // The text gets its size first and is then filled in place; a length of 0000 leaves it empty.
    text.assign(std::strtoul(size, nullptr, 16), '\0');
    return platform::ReceiveExact(server.get(), text.data(), text.size());
}

}  // namespace

bool AttachToAdbServer(const platform::SocketEndpoint& server, const std::string& serial,
                       std::string* message) {
    std::string status;
    std::string text;
    if (!AskServer(server, "host:connect:" + serial, status, text)) {
        return false;
    }
    // The text is handed over for a refusal too, so a caller can show the reason. Without a
    // complete answer the message is not touched.
    if (message) {
        *message = text;
    }
    // OKAY means only that the request was handled: a server can send it with a text such as
    // failed to connect. The words are therefore required too, and already connected to passes as
    // well.
    return status == "OKAY" && text.find("connected to") != std::string::npos;
}

bool DetachFromAdbServer(const platform::SocketEndpoint& server, const std::string& serial) {
    std::string status;
    std::string text;
    return AskServer(server, "host:disconnect:" + serial, status, text) && status == "OKAY";
}

}  // namespace vexa::phonesim
