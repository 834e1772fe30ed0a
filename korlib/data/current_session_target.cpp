/*
 * Looks the current session up anew on each call, from the bridge to its session to a command
 * connection, and hands a null at any step on as null.
 */
#include "korlib/data/current_session_target.h"

#include "common/korlib.h"
#include "korlib/connect/bridge_impl.h"
#include "korlib/connect/session_impl.h"

TSessionImpl* CurrentSessionOfManager() {
    // TBridgeImpl is the one implementation of the connection manager.
    auto* bridge = static_cast<TBridgeImpl*>(korGetBridge());
    return bridge ? bridge->CurrentSession() : nullptr;
}

CCommandSocket* CurrentSessionRequestTarget::CreateCommandSocket() {
    TSessionImpl* session = CurrentSessionOfManager();
    return session ? session->CreateCommandSocket() : nullptr;
}

RequestTarget& TheCurrentSessionTarget() {
    // Built on the first call, so it is ready even during static initialisation.
    static CurrentSessionRequestTarget target;
    return target;
}
