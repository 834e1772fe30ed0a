// The edit of an MMS slide's text: it shows the skin font and repaints itself wholly, the
// background included, whenever its text changes.
#pragma once

#include "platform/ui/edit.h"

class CMmsTextEdit : public CEdit {
  protected:
    int OnCreate() override;
    // The change is still passed on to the parent.
    BOOL OnChildNotify(WORD code) override;
};
