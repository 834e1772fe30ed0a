// The session's message systems: both register their makers with the session's factory
// when the library loads, the short-message system also the keeper of the messages the phone
// pushes. Their requests go to the connection manager's current session.
#pragma once

#include "common/short_msg_system.h"
#include "korlib/connect/data_system_factory.h"

// Makes the message the phone pushed and takes it into the system's cache and lists, where
// readers on other threads see it at once; returns it (owned by the system) for the
// new-message callback. Called on the push connection's thread.
vexa::ShortMsg* TakePushedShortMessage(vexa::TShortMsgSystem& system,
                                       const PushedShortMessage& pushed);
