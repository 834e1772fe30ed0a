// Where the MMS composer asks the user for contacts: the choose-contacts dialog, unless
// another chooser is plugged in (tests do).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "app/messages/quick_reply_wnd.h"

class CWnd;

namespace vexa::messages {

// (owner) → the rows chosen, in the order picked; nothing when the user cancelled.
using MmsContactChooser = std::function<std::optional<std::vector<SelectedRecipient>>(CWnd*)>;

void SetMmsContactChooser(MmsContactChooser chooser);
std::optional<std::vector<SelectedRecipient>> ChooseMmsContacts(CWnd* owner);

}  // namespace vexa::messages
