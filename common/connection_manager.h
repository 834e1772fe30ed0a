// The device library's connection manager as its callers see it: the one object that
// korInitialize creates and korGetBridge hands out.
#pragma once

namespace vexa {

class IConnectionManager {
  protected:
    ~IConnectionManager() = default;
};

}  // namespace vexa
