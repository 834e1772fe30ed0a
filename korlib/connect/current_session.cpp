/*
 * Answers questions about the phone by looking up the connection manager's current session anew on
 * each call; a missing manager or session reads as not connected and as no figures.
 */
#include "korlib/connect/current_session.h"

#include "common/korlib.h"
#include "korlib/connect/bridge_impl.h"
#include "korlib/connect/session_impl.h"

namespace {

// The cast is unchecked, so a different implementation behind korGetBridge would break it.
const TSessionImpl* CurrentSession() {
    // TBridgeImpl is the one implementation of the connection manager.
    const auto* bridge = static_cast<const TBridgeImpl*>(korGetBridge());
    return bridge ? bridge->CurrentSession() : nullptr;
}

}  // namespace

bool CurrentSessionIsConnected() {
    const TSessionImpl* session = CurrentSession();
    return session && session->IsConnected();
}

std::optional<PhoneStorageFigures> CurrentSessionStorage() {
    const TSessionImpl* session = CurrentSession();
    return session ? session->StorageFigures() : std::nullopt;
}
