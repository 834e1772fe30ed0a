/*
 * Runs the composer dialog on a copy of a message and hands back its result, or resends a message
 * through a composer that is not shown.
 */
#include "app/messages/mms_composer_entry.h"

#include "app/messages/mms_edit_dlg.h"

namespace vexa::messages {

int RunMmsComposer(CWnd* parent, MediaMsg* source, int mode, std::vector<std::wstring>& recipients,
                   MediaMsg*& composed, MmsSendOutcome* sent) {
    // Set first, so the caller finds null on each way out that composes nothing.
    composed = nullptr;
    CMmsEditDlg composer(parent);
    if (source && mode != kComposeNew) {
        // The two marks and the copy must be in place before DoModal, because the dialog reads
        // them while it sets itself up.
        composer.m_nEdit = mode == kComposeEdit ? 1 : 0;
        composer.m_nForward = mode == kComposeForward ? 1 : 0;
        if (!composer.LoadMessageCopy(source)) {
            return IDCANCEL;
        }
    }
    const int result = static_cast<int>(composer.DoModal());
    if (result == CMmsEditDlg::kSavedResult) {
        recipients = composer.Recipients();
        // Takes the message out of the composer, whose destructor would otherwise free it on
        // return.
        composed = composer.TakeMessage();
    }
    if (result == CMmsEditDlg::kSentResult && sent) {
        *sent = composer.SendOutcome();
    }
    return result;
}

bool ResendMmsThroughComposer(MediaMsg* message) {
    CMmsEditDlg composer(nullptr);
    if (!composer.LoadMessageCopy(message)) {
        return false;
    }
    return composer.Resend(composer.GetMessage());
}

}  // namespace vexa::messages
