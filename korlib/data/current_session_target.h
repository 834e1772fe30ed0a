// CurrentSessionRequestTarget: the request target of a session's data systems. It keeps
// no session: each request asks the connection manager for its current session and that
// session for a command connection, so that without a session, or once it is gone, a
// request fails at once instead of reaching a freed one.
#pragma once

#include "korlib/data/request_target.h"

class TSessionImpl;

class CurrentSessionRequestTarget final : public RequestTarget {
  public:
    CCommandSocket* CreateCommandSocket() override;
};

// The connection manager's current session; null when there is none.
TSessionImpl* CurrentSessionOfManager();

// One target for every data system of the process that does not own one.
RequestTarget& TheCurrentSessionTarget();
