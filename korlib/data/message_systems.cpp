#include "korlib/data/message_systems.h"

#include <string>

#include "korlib/data/media_msg_system.h"
#include "korlib/data/short_msg_system.h"

std::unique_ptr<vexa::TShortMsgSystem> MakeShortMsgSystem(RequestTarget& target) {
    return std::make_unique<TShortMsgSystemImpl>(target);
}

std::unique_ptr<vexa::TMediaMsgSystem> MakeMediaMsgSystem(RequestTarget& target) {
    return std::make_unique<TMediaMsgSystemImpl>(target);
}

vexa::ShortMsg* KeepPushedShortMsg(vexa::TShortMsgSystem& system, std::uint64_t id,
                                   std::int64_t date, bool read, std::uint8_t status,
                                   std::wstring_view number, std::wstring_view text) {
    auto* message = new vexa::ShortMsg;
    message->SetId(id);
    message->SetDateLong(static_cast<std::uint64_t>(date));
    message->SetReadStatus(read);
    message->SetStatus(static_cast<vexa::ShortMsg::Status>(status));
    message->SetNumber(std::wstring(number).c_str());
    message->SetMessage(std::wstring(text).c_str());
    system.AddToCache(message);
    return message;
}
