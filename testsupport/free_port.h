// Free TCP ports for tests that run servers side by side.
#pragma once

#include <string>

namespace vexa::test {

// A TCP port on the address that no socket uses right now (the system picks it); 0 when
// none can be had. Another program may take it before the caller binds it: callers that
// bind later retry with a new port when the bind fails.
int FreeTcpPort(const std::string& address = "127.0.0.1");

// A port on the address held bound without listening: connections to it are refused while
// the object lives, and no server started meanwhile can take it (as one could a port freed
// by stopping a server). port() is 0 when none could be had.
class RefusingTcpPort {
  public:
    explicit RefusingTcpPort(const std::string& address = "127.0.0.1");
    ~RefusingTcpPort();
    RefusingTcpPort(const RefusingTcpPort&) = delete;
    RefusingTcpPort& operator=(const RefusingTcpPort&) = delete;

    int port() const { return port_; }

  private:
    int port_ = 0;  // before fd_: binding fills it
    int fd_ = -1;
};

}  // namespace vexa::test
