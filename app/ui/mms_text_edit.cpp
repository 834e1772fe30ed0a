/*
 * Sets the font only after the base has created the edit, and invalidates with erasing on
 * EN_CHANGE.
 */
#include "app/ui/mms_text_edit.h"

#include "app/ui/skinned_window.h"

int CMmsTextEdit::OnCreate() {
    const int result = CEdit::OnCreate();
    if (result != -1) {
        ApplySkinFont(*this);
    }
    return result;
}

BOOL CMmsTextEdit::OnChildNotify(WORD code) {
    if (code == EN_CHANGE) {
        Invalidate(TRUE);
    }
    return FALSE;
}
