// What a session needs of the message systems: a maker for each, handed the request target
// through which the system reaches the session's phone, and the keeper of a short message
// that the phone pushes when it arrives.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/media_msg_system.h"
#include "common/short_msg_system.h"

class RequestTarget;

// The target must outlive the system.
std::unique_ptr<vexa::TShortMsgSystem> MakeShortMsgSystem(RequestTarget& target);
std::unique_ptr<vexa::TMediaMsgSystem> MakeMediaMsgSystem(RequestTarget& target);

// Makes the message the phone pushed and takes it into the system's cache and lists, where
// readers on other threads see it at once; returns it (owned by the system) for the
// new-message callback. Called on the push connection's thread.
vexa::ShortMsg* KeepPushedShortMsg(vexa::TShortMsgSystem& system, std::uint64_t id,
                                   std::int64_t date, bool read, std::uint8_t status,
                                   std::wstring_view number, std::wstring_view text);
