/*
 * Sends the composer's request for contacts to a chooser that was plugged in, or else to the
 * standard dialog.
 */
#include "app/messages/mms_contact_chooser.h"

#include "app/messages/select_contact_or_number.h"

namespace vexa::messages {
namespace {

MmsContactChooser& Chooser() {
    // Made on first use, so it is ready whenever a chooser is set. It starts empty, and an empty
    // one means the standard dialog.
    static MmsContactChooser chooser;
    return chooser;
}

}  // namespace

void SetMmsContactChooser(MmsContactChooser chooser) {
    Chooser() = std::move(chooser);
}

std::optional<std::vector<SelectedRecipient>> ChooseMmsContacts(CWnd* owner) {
    if (Chooser()) {
        return Chooser()(owner);
    }
    return ChooseContacts();
}

}  // namespace vexa::messages
