// MSGINFO: one entry of a message system's conversation list or draft list, as the messages
// pages receive it. The systems hand out copies; the caller owns its list.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "platform/base/win_types.h"

// Values of MSGINFO::type.
inline constexpr std::uint32_t kMsgInfoShortMessage = 0;
inline constexpr std::uint32_t kMsgInfoMediaMessage = 1;

// Values of MSGINFO::status.
inline constexpr std::uint32_t kMsgInfoSent = 0;
inline constexpr std::uint32_t kMsgInfoReceived = 1;
inline constexpr std::uint32_t kMsgInfoWaitingOrFailed = 2;

struct MSGINFO {
    std::uint32_t type = kMsgInfoShortMessage;
    // The other party: the sender of a received message, the recipient otherwise.
    std::wstring number;
    std::uint64_t id = 0;
    // A short message's text, a multimedia message's subject.
    std::wstring text;
    // Not 0 when the message has been read.
    std::uint32_t read = 0;
    std::uint32_t status = kMsgInfoSent;
    // Local time, day of the week included.
    SYSTEMTIME date;
};

using MsgInfoList = std::list<MSGINFO>;

// Results of the message systems' ListAll.
enum MessageListResult : int {
    kListLoaded = 0,
    kListNoPhone = 1,  // no phone to ask, sending failed or the phone closed the connection
    kListCancelled = 2,
    kListTimedOut = 3,
    kListBadReply = 4,  // the reply could not be decoded (last error 20011)
};
