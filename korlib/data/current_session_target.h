// CurrentSessionRequestTarget: where the data systems a session makes send their requests.
// Every request asks the connection manager for its current session anew, so that a data
// system never holds a session of its own: with no session, or one that is not connected,
// there is no connection to give.
#pragma once

#include "korlib/data/request_target.h"

class CurrentSessionRequestTarget final : public RequestTarget {
  public:
    CCommandSocket* CreateCommandSocket() override;
};
