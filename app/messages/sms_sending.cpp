/*
 * Creates, sends and stores short messages through the message system, and settles who frees each
 * message object. A new object belongs to these functions until it has an id; after a failed send
 * or store ReleaseUnstored deletes it only if it has none. SendSmsToMany calls SendSms for one
 * number after another, with hooks and a pause before each, and gathers the failed numbers into a
 * text for the report. All state is passed in or returned.
 */
#include "app/messages/sms_sending.h"

#include <chrono>
#include <thread>

#include "common/short_msg.h"
#include "common/short_msg_system.h"
#include "platform/base/win_time.h"

namespace vexa::messages {
namespace {

// A new message with the number, the time now and the text; null when none can be made.
ShortMsg* NewMessage(TShortMsgSystem& messages, const std::wstring& number,
                     const std::wstring& text) {
    ShortMsg* message = messages.NewShortMsg();
    if (!message) {
        return nullptr;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    message->SetNumber(number.c_str());
    message->SetDate(now);
    message->SetMessage(text.c_str());
    return message;
}

// A message the phone gave an id has joined the session's store; any other stays ours.
void ReleaseUnstored(ShortMsg* message) {
    if (message && message->GetId() == 0) {
        delete message;
    }
}

}  // namespace

bool SendSms(TShortMsgSystem& messages, const std::wstring& number, const std::wstring& text,
             int simChoice) {
    ShortMsg* message = NewMessage(messages, number, text);
    if (!message) {
        return false;
    }
    // Sent, on both the one- and the several-recipient path: a message sent as a draft would
    // be filed among the drafts.
    message->SetStatus(ShortMsg::kSent);
    // For the default button the SIM field stays as NewShortMsg left it; 2 and 3 are written
    // unchanged.
    if (simChoice != kSendDefault) {
        message->SetSendUseSim(static_cast<std::uint8_t>(simChoice));
    }
    const bool sent = messages.SendShortMsg(message);
    if (!sent) {
        ReleaseUnstored(message);
    }
    return sent;
}

// The first failure passes 0. If A, B, C and D fail, line feeds follow A (0) and D (3), which
// gives "A," then "B,C,D," on the next line.
void AppendFailedNumber(std::wstring& list, const std::wstring& number, int failuresBefore) {
    list += number + L",";
    if (failuresBefore % 3 == 0) {
        list += L"\n";
    }
}

void FinishFailedNumbers(std::wstring& list) {
    if (list.empty()) {
        return;
    }
    // The last character is a line feed or a comma. After one failure both go, the line feed
    // first; after two only the comma goes and the line feed between the numbers stays.
    list.pop_back();
    if (!list.empty() && list.back() == L',') {
        list.pop_back();
    }
}

ManySendResult SendSmsToMany(TShortMsgSystem& messages, const std::vector<std::wstring>& numbers,
                             const std::wstring& text, int simChoice, const ManySendHooks& hooks) {
    ManySendResult result;
    const int total = static_cast<int>(numbers.size());
    for (int index = 0; index < total; ++index) {
        if (hooks.shouldStop && hooks.shouldStop()) {
            // The counts in the result then cover only the recipients before this one.
            result.stopped = true;
            return result;
        }
        const std::wstring& number = numbers[index];
        if (hooks.beforeSend) {
            hooks.beforeSend(number);
        }
        // Blocks the calling thread, before the first number too: with the default pause ten
        // numbers take at least ten seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(hooks.pauseMs));
        if (SendSms(messages, number, text, simChoice)) {
            ++result.sent;
            if (hooks.progress) {
                // Passes the position in the list, not the number of successes: if the second of
                // four fails, the calls are 1, 3 and 4 of 4.
                hooks.progress(index + 1, total);
            }
        } else {
            result.allOk = false;
            // attempted is raised only at the end of the turn, so the difference counts the
            // earlier failures: two attempted and one sent gives 1.
            AppendFailedNumber(result.failedNumbers, number, result.attempted - result.sent);
        }
        ++result.attempted;
    }
    FinishFailedNumbers(result.failedNumbers);
    return result;
}

bool AddDraft(TShortMsgSystem& messages, const std::wstring& number, const std::wstring& text) {
    ShortMsg* message = messages.NewShortMsg();
    if (!message) {
        return false;
    }
    message->SetStatus(ShortMsg::kDraft);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    message->SetNumber(number.c_str());
    message->SetDate(now);
    message->SetMessage(text.c_str());
    message->SetStatus(ShortMsg::kDraft);
    const bool stored = messages.AddShortMsg(message);
    if (!stored) {
        ReleaseUnstored(message);
    }
    return stored;
}

bool UpdateDraft(TShortMsgSystem& messages, std::uint64_t id, const std::wstring& number,
                 const std::wstring& text) {
    // The object found belongs to the store: it is changed in place and must not be deleted here,
    // even when the update fails.
    ShortMsg* message = messages.FindShortMsgById(id);
    if (!message) {
        return AddDraft(messages, number, text);
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    message->SetNumber(number.c_str());
    message->SetDate(now);
    message->SetMessage(text.c_str());
    return messages.UpdateShortMsg(message);
}

}  // namespace vexa::messages
