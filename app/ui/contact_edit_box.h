// The filtering edit box of the contact windows: on every change it checks the text against
// an input mode, a set of forbidden characters and a maximum length, mends a refused text and
// tells the user in a message box what was refused (only the first rule that failed, in the
// order mode, forbidden characters, length; the length cut is applied anyway). Owners write
// the fields directly before they show the box; a new box accepts every text.
#pragma once

#include <string>

#include "platform/ui/edit.h"

enum EditInputMode : int {
    InputAny = 0,
    // Digits, ASCII letters, punctuation and white space.
    InputNoChinese = 1,
    InputDigits = 2,
    // The characters of a phone number, "0123456789+*,#pwPWnN".
    InputPhoneChars = 3,
    // A name that fits a SIM card: 14 Latin characters, or 6 when any other is in it.
    InputShortName = 4,
};

// Set while a box rewrites its own text, so that the change this makes is not checked again.
extern bool g_bContactEditBoxFiltering;

class CContactEditBox : public CEdit {
  public:
    static constexpr int kNoLimit = -1;

    int m_nInputMode = InputAny;
    // The most characters the text may hold; 0 or less: no limit.
    int m_nMaxLength = kNoLimit;
    // Enter or Escape gives the focus back to the parent window, which ends an inline edit.
    BOOL m_bEndOnEnter = FALSE;
    // Set when Escape ended the input.
    BOOL m_bEscaped = FALSE;
    std::wstring m_strForbiddenChars;

    void SetNoChineseMode();
    void SetDigitsMode();

    // What the checks make of a text: the mended text, and the message of the first rule it
    // broke (empty when it broke none).
    struct Filtered {
        std::wstring text;
        std::wstring message;
    };
    Filtered Filter(const std::wstring& text) const;

  protected:
    BOOL OnChildNotify(WORD code) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    void OnTextChanged();
    void OnKeyUp(WPARAM key);
};
