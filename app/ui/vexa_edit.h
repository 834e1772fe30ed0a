// A plain edit box that hides itself when Enter is typed into it.
#pragma once

#include "platform/ui/edit.h"

class CVexaEdit : public CEdit {
  protected:
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnChar(WPARAM wParam, LPARAM lParam);
};
