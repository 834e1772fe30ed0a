// The phone side of the compose box: sending a text to one or several numbers and storing it
// as drafts. No windows here; the compose box runs these on its worker threads behind its wait
// and progress dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexa {
class TShortMsgSystem;
}  // namespace vexa

namespace vexa::messages {

// Which button sent: 1 the default send button, 2 SIM 1, 3 SIM 2 (the message's storage byte).
inline constexpr int kSendDefault = 1;
inline constexpr int kSendSim1 = 2;
inline constexpr int kSendSim2 = 3;

// Sends one new message (status sent, dated now, on the chosen SIM); true when the phone sent
// it.
bool SendSms(TShortMsgSystem& messages, const std::wstring& number, const std::wstring& text,
             int simChoice);

// The failed numbers as the several-recipient report lists them: each followed by ",", with a
// line feed after the first failure and after every third one following it.
void AppendFailedNumber(std::wstring& list, const std::wstring& number, int failuresBefore);
// Drops the trailing separator (and the line feed before or after it) once the list is done.
void FinishFailedNumbers(std::wstring& list);

struct ManySendHooks {
    // Asked before each recipient: true stops before it (cancel or a lost connection).
    std::function<bool()> shouldStop;
    // Before the pause of each recipient, with its number.
    std::function<void(const std::wstring& number)> beforeSend;
    // After each sent message: (done, total).
    std::function<void(int done, int total)> progress;
    int pauseMs = 1000;
};

struct ManySendResult {
    bool allOk = true;
    bool stopped = false;
    int attempted = 0;
    int sent = 0;
    std::wstring failedNumbers;
};

// Sends the text to every number in order, one message each, pausing before each.
ManySendResult SendSmsToMany(TShortMsgSystem& messages, const std::vector<std::wstring>& numbers,
                             const std::wstring& text, int simChoice, const ManySendHooks& hooks);

// Stores a new draft (status draft, dated now); true when the phone kept it.
bool AddDraft(TShortMsgSystem& messages, const std::wstring& number, const std::wstring& text);
// Rewrites the stored draft `id` with the number, the text and the time now. A draft that is
// no longer there is stored anew, so the text is not lost.
bool UpdateDraft(TShortMsgSystem& messages, std::uint64_t id, const std::wstring& number,
                 const std::wstring& text);

}  // namespace vexa::messages
