#include "phonesim/device/adb_attach.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

#include "platform/base/tcp_socket.h"
#include "platform/base/unique_fd.h"

namespace vexa::phonesim {

namespace {

constexpr int kAnswerTimeoutSeconds = 10;

platform::UniqueFd ConnectToServer(std::uint16_t serverPort) {
    platform::UniqueFd server(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(serverPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!server.valid() ||
        connect(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return platform::UniqueFd();
    }
    const timeval limit{kAnswerTimeoutSeconds, 0};
    setsockopt(server.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    return server;
}

// One host request; true when an answer came, with its status and text.
bool AskServer(std::uint16_t serverPort, const std::string& service, std::string& status,
               std::string& text) {
    const platform::UniqueFd server = ConnectToServer(serverPort);
    char length[5];
    std::snprintf(length, sizeof(length), "%04zx", service.size());
    if (!server.valid() || !platform::SendAll(server.get(), length + service)) {
        return false;
    }
    char head[4];
    char size[5] = {};
    if (!platform::ReceiveExact(server.get(), head, sizeof(head)) ||
        !platform::ReceiveExact(server.get(), size, 4)) {
        return false;
    }
    status.assign(head, sizeof(head));
    text.assign(std::strtoul(size, nullptr, 16), '\0');
    return platform::ReceiveExact(server.get(), text.data(), text.size());
}

}  // namespace

bool AttachToAdbServer(std::uint16_t serverPort, const std::string& serial, std::string* message) {
    std::string status;
    std::string text;
    if (!AskServer(serverPort, "host:connect:" + serial, status, text)) {
        return false;
    }
    if (message) {
        *message = text;
    }
    return status == "OKAY" && text.find("connected to") != std::string::npos;
}

bool DetachFromAdbServer(std::uint16_t serverPort, const std::string& serial) {
    std::string status;
    std::string text;
    return AskServer(serverPort, "host:disconnect:" + serial, status, text) && status == "OKAY";
}

}  // namespace vexa::phonesim
