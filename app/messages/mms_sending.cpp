/*
 * Wraps a composed message in a new MMS of the given system, sends it and then settles who owns
 * that MMS. A send to one recipient first writes the number and the subject into the message, and
 * a send to many repeats this on the same MediaMsg for each recipient, so one message must not be
 * in two sends at once.
 */
#include "app/messages/mms_sending.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "common/media_msg_system.h"
#include "common/mms.h"
#include "outside/mirel/mirel.h"

namespace vexa::messages {
namespace {

constexpr std::uint8_t kBoxFailed = 5;

// A message the system kept (it got an id, or it waits as failed after a send without
// answer) belongs to the cache; any other is still ours.
void ReleaseUnkept(vexa::MMS* mms) {
    if (mms && mms->GetId() == 0 && mms->GetBox() != kBoxFailed) {
        delete mms;
    }
}

}  // namespace

bool SendComposedMms(TMediaMsgSystem& system, MediaMsg* message, int sendMode) {
    vexa::MMS* mms = system.NewMMS();
    if (!mms) {
        return false;
    }
    // The MMS has not been passed to SendMMS yet, so it is deleted here without the id and box
    // test of ReleaseUnkept.
    if (!message || !mms->SetInnerObject(message)) {
        delete mms;
        return false;
    }
    if (sendMode == kMmsSendSim1 || sendMode == kMmsSendSim2) {
        system.SetSendUseSim(static_cast<std::uint8_t>(sendMode), mms);
    }
    const bool sent = system.SendMMS(mms);
    if (!sent) {
        ReleaseUnkept(mms);
    }
    return sent;
}

bool SendMmsTo(TMediaMsgSystem& system, MediaMsg* message, const std::wstring& number,
               const std::wstring& subject, int sendMode) {
    if (!message) {
        return false;
    }
    message->SetTo(number.c_str());
    message->SetSubject(subject.c_str());
    return SendComposedMms(system, message, sendMode);
}

void AppendFailedMmsNumber(std::wstring& list, const std::wstring& number, int failures) {
    list += number + L";";
    if (failures > 0 && failures % 3 == 0) {
        list += L"\n";
    }
}

MmsSendOutcome MmsSendOutcomeOf(int total, std::vector<std::wstring> notReached) {
    MmsSendOutcome outcome;
    const int missed = static_cast<int>(notReached.size());
    // Of 3 recipients, 1 missed gives kPartlySent and 3 missed give kNotSent; an empty list gives
    // kAllSent, even when total is 0.
    outcome.state = missed == 0      ? MmsSendState::kAllSent
                    : missed < total ? MmsSendState::kPartlySent
                                     : MmsSendState::kNotSent;
    outcome.notReached = std::move(notReached);
    return outcome;
}

MmsManySendResult SendMmsToMany(const std::function<TMediaMsgSystem*()>& system, MediaMsg* message,
                                const std::vector<std::wstring>& recipients,
                                const std::wstring& subject, int sendMode,
                                const MmsManySendHooks& hooks) {
    MmsManySendResult result;
    const int total = static_cast<int>(recipients.size());
    for (const std::wstring& number : recipients) {
        if (hooks.shouldStop && hooks.shouldStop()) {
            result.stopped = true;
            // processed is also the index of the recipient about to be tried: with 5 recipients
            // and 2 processed, the last 3 are appended behind those already refused.
            result.notReached.insert(result.notReached.end(), recipients.begin() + result.processed,
                                     recipients.end());
            return result;
        }
        TMediaMsgSystem* messages = system ? system() : nullptr;
        const bool sent = messages && SendMmsTo(*messages, message, number, subject, sendMode);
        ++result.processed;
        if (sent) {
            ++result.sent;
        } else {
            result.allSent = false;
            result.notReached.push_back(number);
            // The difference counts this failure too: after 5 processed and 2 sent it is 3, so a
            // line break follows.
            AppendFailedMmsNumber(result.failed, number, result.processed - result.sent);
        }
        if (hooks.progress) {
            hooks.progress(result.processed, total);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(hooks.pauseMs));
    }
    return result;
}

}  // namespace vexa::messages
