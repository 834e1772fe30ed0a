#include "app/messages/mms_contact_chooser.h"

#include "outside/jotter/jotter.h"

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
    if (!Chooser()) {
        LOG_Info("[CMmsEditDlg] choosing contacts is not offered yet.%s:%d", __FILE__, __LINE__);
        return false;
    }
    return Chooser()(owner, chosen);
}

}  // namespace vexa::messages
