// How the messages page runs the MMS composer: a new message, the edit of a draft or the
// forward of a message, and the resend of a failed message without showing the composer.
#pragma once

#include <string>
#include <vector>

#include "app/messages/mms_sending.h"

class CWnd;
class MediaMsg;

namespace vexa::messages {

// What RunMmsComposer is asked to do.
inline constexpr int kComposeNew = 0;
inline constexpr int kComposeEdit = 1;
inline constexpr int kComposeForward = 2;

// Runs the composer modally; `source` (edit and forward) stays the caller's, the composer
// works on a copy. Returns 20 after Save, with the recipients and the composed message
// (the caller's, freed with MMS_FreeMediaMsg) filled in; 10 after a send was started, with
// whom it reached in `sent` when given; anything else when closed (composed stays null then).
int RunMmsComposer(CWnd* parent, MediaMsg* source, int mode, std::vector<std::wstring>& recipients,
                   MediaMsg*& composed, MmsSendOutcome* sent = nullptr);
// Sends a copy of the message again behind a wait dialog; the caller keeps the message.
// True when the phone sent it.
bool ResendMmsThroughComposer(MediaMsg* message);

}  // namespace vexa::messages
