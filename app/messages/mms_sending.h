// The phone side of sending a composed multimedia message: one message per recipient, each
// encoded anew into the session's MMS system, and the bookkeeping of a send to several
// recipients. No windows here; the composer runs these on its workers behind its wait and
// progress dialogs.
#pragma once

#include <functional>
#include <string>
#include <vector>

class MediaMsg;

namespace vexa {
class TMediaMsgSystem;
}  // namespace vexa

namespace vexa::messages {

// The composer's send modes: the plain send button, SIM 1, SIM 2 (the MMS's storage byte).
inline constexpr int kMmsSendPlain = 1;
inline constexpr int kMmsSendSim1 = 2;
inline constexpr int kMmsSendSim2 = 3;

// Encodes the message into a new MMS of the system and sends it; modes 2 and 3 set the SIM
// byte first. True when the phone sent it.
bool SendComposedMms(TMediaMsgSystem& system, MediaMsg* message, int sendMode);
// As above after setting the recipient and the subject.
bool SendMmsTo(TMediaMsgSystem& system, MediaMsg* message, const std::wstring& number,
               const std::wstring& subject, int sendMode);

// Appends a failed number followed by ";", and a line break after every third failure
// (`failures` counts this one).
void AppendFailedMmsNumber(std::wstring& list, const std::wstring& number, int failures);

// What a send from the composer achieved, for the window that opened it: an edited draft goes
// only when the message reached every recipient.
enum class MmsSendState { kNone, kAllSent, kPartlySent, kNotSent };
struct MmsSendOutcome {
    MmsSendState state = MmsSendState::kNone;
    // The recipients the message did not reach, in list order.
    std::vector<std::wstring> notReached;
};
// The outcome of a send to `total` recipients of which those listed were not reached.
MmsSendOutcome MmsSendOutcomeOf(int total, std::vector<std::wstring> notReached);

struct MmsManySendHooks {
    // Asked before each recipient: true stops (cancel, lost connection).
    std::function<bool()> shouldStop;
    // After each recipient: (processed, total).
    std::function<void(int processed, int total)> progress;
    int pauseMs = 1000;
};

struct MmsManySendResult {
    int processed = 0;
    int sent = 0;
    bool allSent = true;
    bool stopped = false;
    std::wstring failed;
    // The refused recipients and, after a stop, those not tried, in list order.
    std::vector<std::wstring> notReached;
};

// Sends to every recipient in order with a pause after each; `system` is asked before every
// send (null: that send fails).
MmsManySendResult SendMmsToMany(const std::function<TMediaMsgSystem*()>& system, MediaMsg* message,
                                const std::vector<std::wstring>& recipients,
                                const std::wstring& subject, int sendMode,
                                const MmsManySendHooks& hooks);

}  // namespace vexa::messages
