/*
 * Opens an MMS preview through one replaceable function kept for the life of the process; by
 * default it runs the dialog modally, so the call returns only when the dialog has closed.
 */
#include "app/messages/mms_preview_opener.h"

#include "app/messages/mms_preview_dlg.h"
#include "common/mms.h"

namespace vexa::messages {

namespace {

void RunPreviewDialog(vexa::MMS& message, CWnd* owner) {
    CMmsPreviewDlg preview(owner);
    preview.SetMessage(message.GetInnerObject());
    preview.DoModal();
}

MmsPreviewOpener& CurrentOpener() {
    static MmsPreviewOpener opener = RunPreviewDialog;
    return opener;
}

}  // namespace

void OpenMmsPreview(vexa::MMS& message, CWnd* owner) {
    CurrentOpener()(message, owner);
}

void SetMmsPreviewOpener(MmsPreviewOpener opener) {
    CurrentOpener() = opener ? std::move(opener) : MmsPreviewOpener(RunPreviewDialog);
}

}  // namespace vexa::messages
