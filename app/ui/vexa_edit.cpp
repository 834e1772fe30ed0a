/*
 * Handles WM_CHAR before the default edit handling: a carriage return hides the window, and each
 * character, that one included, still goes to DefWindowProc.
 */
#include "app/ui/vexa_edit.h"

const MessageMap* CVexaEdit::GetMessageMap() const {
    static const MessageMap map{CEdit::GetMessageMap(), {OnMessage(WM_CHAR, &CVexaEdit::OnChar)}};
    return &map;
}

LRESULT CVexaEdit::OnChar(WPARAM wParam, LPARAM lParam) {
    if (wParam == L'\r') {
        ShowWindow(SW_HIDE);
    }
    return DefWindowProc(WM_CHAR, wParam, lParam);
}
