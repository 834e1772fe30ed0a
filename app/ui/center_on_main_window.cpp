/*
 * Moves the dialog to a centred rectangle of the root node's size; without a root the dialog stays
 * where it is.
 */
#include "app/ui/center_on_main_window.h"

#include "app/ui/skinned_window.h"
#include "platform/ui/geometry.h"

void CenterOnMainWindow(CWnd& dialog, IPlugin* root) {
    if (!root) {
        return;
    }
    dialog.MoveWindow(
        CenteredRect(ReferenceRect(AfxGetMainWnd()), root->GetWidth(), root->GetHeight()));
}
