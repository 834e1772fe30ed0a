// The device library's current phone session, or null without one. The caller holds a
// device operation (or is the capture system's callback) while it uses the session.
#pragma once

#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"

inline vexa::TSession* CurrentPhoneSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}
