// RequestTarget: where a data system sends its requests. A data system holds no pointer to
// a session; it asks its target for a new command connection for every request, and the
// target answers with null when there is no phone to talk to. The session hands each data
// system a target that reaches the connection manager's current session; tests hand one
// that reaches a phone simulator directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/socket_endpoint.h"

class CCommandSocket;

class RequestTarget {
  public:
    virtual ~RequestTarget() = default;
    // A connected command connection for one request, to be released with
    // ReleaseCommandSocket; null when no phone is connected or the connect failed.
    virtual CCommandSocket* CreateCommandSocket() = 0;
};

// A phone's phone channel at one endpoint. `isConnected`, when given, is asked before every
// connect: a link that is down opens nothing.
class EndpointRequestTarget final : public RequestTarget {
  public:
    EndpointRequestTarget(vexa::platform::SocketEndpoint phoneChannel,
                          std::function<bool()> isConnected = {});
    EndpointRequestTarget(std::string address, std::uint16_t port,
                          std::function<bool()> isConnected = {});

    CCommandSocket* CreateCommandSocket() override;

  private:
    vexa::platform::SocketEndpoint phoneChannel_;
    std::function<bool()> isConnected_;
};
