/*
 * Registers, during static initialization, the makers of both message systems and the keeper of
 * pushed short messages. Each maker binds its new system to the current session target; the keeper
 * turns a pushed record into a message and hands it to the system.
 */
#include "korlib/data/message_systems.h"

#include "korlib/data/current_session_target.h"
#include "korlib/data/media_msg_system.h"
#include "korlib/data/short_msg_system.h"

namespace {

// The && chain stops at the first registration that returns false.
[[maybe_unused]] const bool registered =
    RegisterDataSystem<vexa::TShortMsgSystem>([](const DataSystemContext&) {
        return new TShortMsgSystemImpl(TheCurrentSessionTarget());
    }) &&
    RegisterDataSystem<vexa::TMediaMsgSystem>([](const DataSystemContext&) {
        return new TMediaMsgSystemImpl(TheCurrentSessionTarget());
    }) &&
    RegisterPushedShortMessageKeeper(TakePushedShortMessage);

}  // namespace

vexa::ShortMsg* TakePushedShortMessage(vexa::TShortMsgSystem& system,
                                       const PushedShortMessage& pushed) {
    auto* message = new vexa::ShortMsg;
    message->SetId(static_cast<std::uint64_t>(pushed.id));
    message->SetDateLong(static_cast<std::uint64_t>(pushed.date));
    message->SetReadStatus(pushed.read);
    message->SetStatus(static_cast<vexa::ShortMsg::Status>(pushed.status));
    message->SetNumber(pushed.number.c_str());
    message->SetMessage(pushed.text.c_str());
    // Every field is set before this call, since readers may see the message from here on.
    system.AddToCache(message);
    return message;
}
