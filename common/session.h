// The link to one phone as callers see it: created and owned by the connection manager,
// handed out by IConnectionManager::GetSession. Callers never delete it.
#pragma once

namespace vexa {

class TSession {
  public:
    virtual ~TSession() = default;
};

}  // namespace vexa
