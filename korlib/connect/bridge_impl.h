// TBridgeImpl: the one implementation of vexa::IConnectionManager, created by
// korInitialize and destroyed by korCleanup. It will own the debug-bridge server control
// and the current session; for now it is the bare object the entry points hand out.
#pragma once

#include "common/connection_manager.h"

class TBridgeImpl final : public vexa::IConnectionManager {
  public:
    TBridgeImpl() = default;
    ~TBridgeImpl() = default;
    TBridgeImpl(const TBridgeImpl&) = delete;
    TBridgeImpl& operator=(const TBridgeImpl&) = delete;
};
