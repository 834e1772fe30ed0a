// Where the MMS composer asks the user for contacts: the choose-contacts dialog, unless
// another chooser is plugged in (tests do).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CWnd;

namespace vexa::messages {

// (owner, chosen out: name and number in the order picked) → true when the user chose.
using MmsContactChooser =
    std::function<bool(CWnd*, std::vector<std::pair<std::wstring, std::wstring>>&)>;

void SetMmsContactChooser(MmsContactChooser chooser);
bool ChooseMmsContacts(CWnd* owner, std::vector<std::pair<std::wstring, std::wstring>>& chosen);

}  // namespace vexa::messages
