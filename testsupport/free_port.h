// Free TCP ports for tests that run servers side by side.
#pragma once

#include <string>

namespace vexa::test {

// A TCP port on the address that no socket uses right now (the system picks it); 0 when
// none can be had. Another program may take it before the caller binds it: callers that
// bind later retry with a new port when the bind fails.
int FreeTcpPort(const std::string& address = "127.0.0.1");

}  // namespace vexa::test
