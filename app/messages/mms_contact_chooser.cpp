#include "app/messages/mms_contact_chooser.h"

#include <optional>

#include "app/messages/select_contact_or_number.h"

namespace vexa::messages {
namespace {

MmsContactChooser& Chooser() {
    static MmsContactChooser chooser;
    return chooser;
}

}  // namespace

void SetMmsContactChooser(MmsContactChooser chooser) {
    Chooser() = std::move(chooser);
}

bool ChooseMmsContacts(CWnd* owner, std::vector<std::pair<std::wstring, std::wstring>>& chosen) {
    if (Chooser()) {
        return Chooser()(owner, chosen);
    }
    const std::optional<std::vector<SelectedRecipient>> rows = ChooseContacts();
    if (!rows) {
        return false;
    }
    for (const SelectedRecipient& row : *rows) {
        chosen.emplace_back(row.name, row.number);
    }
    return true;
}

}  // namespace vexa::messages
