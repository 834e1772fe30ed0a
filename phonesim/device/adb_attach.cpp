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

}  // namespace

bool AttachToAdbServer(std::uint16_t serverPort, const std::string& serial, std::string* message) {
    platform::UniqueFd server(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(serverPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!server.valid() ||
        connect(server.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return false;
    }
    const timeval limit{kAnswerTimeoutSeconds, 0};
    setsockopt(server.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));

    const std::string service = "host:connect:" + serial;
    char length[5];
    std::snprintf(length, sizeof(length), "%04zx", service.size());
    const std::string request = length + service;
    if (!platform::SendAll(server.get(), request)) {
        return false;
    }
    char status[4];
    char size[5] = {};
    if (!platform::ReceiveExact(server.get(), status, sizeof(status)) ||
        !platform::ReceiveExact(server.get(), size, 4)) {
        return false;
    }
    std::string text(std::strtoul(size, nullptr, 16), '\0');
    if (!platform::ReceiveExact(server.get(), text.data(), text.size())) {
        return false;
    }
    if (message) {
        *message = text;
    }
    return std::string_view(status, 4) == "OKAY" && text.find("connected to") != std::string::npos;
}

}  // namespace vexa::phonesim
