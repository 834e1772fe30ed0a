#include "korlib/data/current_session_target.h"

#include "common/korlib.h"
#include "korlib/connect/bridge_impl.h"
#include "korlib/connect/session_impl.h"

CCommandSocket* CurrentSessionTarget::CreateCommandSocket() {
    // TBridgeImpl is the one implementation of the connection manager.
    auto* bridge = static_cast<TBridgeImpl*>(korGetBridge());
    TSessionImpl* session = bridge ? bridge->CurrentSession() : nullptr;
    return session ? session->CreateCommandSocket() : nullptr;
}

RequestTarget& TheCurrentSessionTarget() {
    static CurrentSessionTarget target;
    return target;
}
