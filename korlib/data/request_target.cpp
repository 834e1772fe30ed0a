#include "korlib/data/request_target.h"

#include <utility>

#include "korlib/connect/command_socket.h"

EndpointRequestTarget::EndpointRequestTarget(std::string address, std::uint16_t port,
                                             std::function<bool()> isConnected)
    : address_(std::move(address)), port_(port), isConnected_(std::move(isConnected)) {}

CCommandSocket* EndpointRequestTarget::CreateCommandSocket() {
    if (isConnected_ && !isConnected_()) {
        return nullptr;
    }
    auto* socket = new CCommandSocket(address_, port_);
    if (!socket->Connect()) {
        ReleaseCommandSocket(socket);
        return nullptr;
    }
    return socket;
}
