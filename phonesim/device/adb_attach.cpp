#include "phonesim/device/adb_attach.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

#include "phonesim/socket_io.h"
#include "platform/base/unique_fd.h"

namespace vexa::phonesim {

namespace {

constexpr int kAnswerTimeoutSeconds = 10;

bool ReceiveExactly(int socket, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = recv(socket, data, size, 0);
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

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
    if (!WriteAll(server.get(), request.data(), request.size())) {
        return false;
    }
    char status[4];
    char size[5] = {};
    if (!ReceiveExactly(server.get(), status, sizeof(status)) ||
        !ReceiveExactly(server.get(), size, 4)) {
        return false;
    }
    std::string text(std::strtoul(size, nullptr, 16), '\0');
    if (!ReceiveExactly(server.get(), text.data(), text.size())) {
        return false;
    }
    if (message) {
        *message = text;
    }
    return std::string_view(status, 4) == "OKAY" && text.find("connected to") != std::string::npos;
}

}  // namespace vexa::phonesim
