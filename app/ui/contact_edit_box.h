// The validating edit box of the contacts pages: it checks its text on every change against
// a validation mode and a maximum length. A new box has no validation mode (0) and no length
// limit (-1), and so accepts every text; the contacts pages choose the checks they need.
#pragma once

#include <string>

#include "platform/ui/edit.h"

class CContactEditBox : public CEdit {
  public:
    // No check of the text's content.
    static constexpr int kNoValidation = 0;
    static constexpr int kNoLimit = -1;

    int m_nValidateMode = kNoValidation;
    // The most characters the text may hold; kNoLimit for any number.
    int m_nMaxLength = kNoLimit;

  protected:
    // A change that makes the text longer than the limit is cut back to the limit.
    BOOL OnChildNotify(WORD code) override;

  private:
    bool correcting_ = false;
};
