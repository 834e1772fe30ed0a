/*
 * Opens a new command connection to one fixed endpoint for each call, after an optional check that
 * the link is up.
 */
#include "korlib/data/request_target.h"

#include <utility>

#include "korlib/connect/command_socket.h"

EndpointRequestTarget::EndpointRequestTarget(vexa::platform::SocketEndpoint phoneChannel,
                                             std::function<bool()> isConnected)
    : phoneChannel_(std::move(phoneChannel)), isConnected_(std::move(isConnected)) {}

EndpointRequestTarget::EndpointRequestTarget(std::string address, std::uint16_t port,
                                             std::function<bool()> isConnected)
    : EndpointRequestTarget(vexa::platform::SocketEndpoint::Tcp(std::move(address), port),
                            std::move(isConnected)) {}

CCommandSocket* EndpointRequestTarget::CreateCommandSocket() {
    // An empty function skips the check, so without one the connect is tried at once.
    if (isConnected_ && !isConnected_()) {
        return nullptr;
    }
    auto* socket = new CCommandSocket(phoneChannel_);
    if (!socket->Connect()) {
        // Released here because the caller gets null and would have nothing to release.
        ReleaseCommandSocket(socket);
        return nullptr;
    }
    return socket;
}
