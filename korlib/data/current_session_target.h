// The request target of the data systems that a session makes: every request goes to the
// connection manager's current session, looked up afresh each time, so that a data system
// keeps no pointer to its session. Without a current session, or while it is not
// connected, there is no connection to give.
#pragma once

#include "korlib/data/request_target.h"

class CurrentSessionTarget final : public RequestTarget {
  public:
    CCommandSocket* CreateCommandSocket() override;
};

// The one target for every data system of the process.
RequestTarget& TheCurrentSessionTarget();
