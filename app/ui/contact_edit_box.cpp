/*
 * Checks an edit box's text after each change and puts a mended text in its place. A change
 * notification reaches OnTextChanged, which passes the whole text to Filter; Filter alters nothing
 * in the box and answers with the mended text and a message. A non-empty message is the signal to
 * rewrite the text and inform the user. One global flag, shared by the boxes, covers the rewrite
 * and the message, so the change made by the rewrite does not start a second round. Enter and
 * Escape take a separate path, through the key-up message.
 */
#include "app/ui/contact_edit_box.h"

#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "korlib/text/contact_char_rules.h"

bool g_bContactEditBoxFiltering = false;

namespace {

constexpr UINT kShortNameText = 324;
constexpr UINT kDigitsText = 325;
constexpr UINT kNoChineseText = 326;
constexpr UINT kPhoneCharsText = 327;
constexpr UINT kTooLongText = 323;
constexpr UINT kForbiddenText = 831;

constexpr WPARAM kVkReturn = VK_RETURN;
constexpr WPARAM kVkEscape = VK_ESCAPE;

// The mode's check of the text: the mended text and the message when the check refused it.
bool RefusedByMode(int mode, std::wstring& text, std::wstring& message) {
    // Text and message are left untouched when the mode accepts the text, so Filter can go on with
    // the next rule. A mode without a case here accepts everything.
    switch (mode) {
        case InputNoChinese:
            if (IsLatinText(text)) {
                return false;
            }
            text = KeepLatinText(text);
            message = LoadResString(kNoChineseText);
            return true;
        case InputDigits:
            if (IsDigitText(text)) {
                return false;
            }
            text = KeepDigits(text);
            message = LoadResString(kDigitsText);
            return true;
        case InputPhoneChars:
            if (IsPhoneNumberText(text)) {
                return false;
            }
            text = KeepPhoneNumberChars(text);
            // The resource text has a place for the permitted characters, filled from the
            // constant, so the message follows a change of the rule.
            message = FillFormat(LoadResString(kPhoneCharsText), {std::wstring(kPhoneNumberChars)});
            return true;
        case InputShortName:
            if (FitsSimName(text)) {
                return false;
            }
            text = CutToSimName(text);
            message =
                FillFormat(LoadResString(kShortNameText),
                           {std::to_wstring(kSimNameOtherMax), std::to_wstring(kSimNameLatinMax)});
            return true;
        default:
            return false;
    }
}

}  // namespace

// Forbidden characters set earlier are dropped with the change of mode; the maximum length stays
// in force.
void CContactEditBox::SetNoChineseMode() {
    m_nInputMode = InputNoChinese;
    m_strForbiddenChars.clear();
}

void CContactEditBox::SetDigitsMode() {
    m_nInputMode = InputDigits;
    m_strForbiddenChars.clear();
}

CContactEditBox::Filtered CContactEditBox::Filter(const std::wstring& original) const {
    Filtered result{original, {}};
    std::wstring& text = result.text;
    bool refused = RefusedByMode(m_nInputMode, text, result.message);
    // The forbidden characters are looked at only if the mode accepted the text, so that the
    // mode's message is not overwritten.
    if (!refused && ContainsAnyOf(text, m_strForbiddenChars)) {
        text = RemoveAnyOf(text, m_strForbiddenChars);
        result.message = FillFormat(LoadResString(kForbiddenText), {m_strForbiddenChars});
        refused = true;
    }
    const bool limited = m_nMaxLength > 0;
    const auto maxLength = static_cast<std::size_t>(limited ? m_nMaxLength : 0);
    if (!refused && limited && text.size() > maxLength) {
        result.message = FillFormat(LoadResString(kTooLongText), {std::to_wstring(m_nMaxLength)});
        refused = true;
    }
    // The cut also applies after a refusal by an earlier rule, whose message is kept. With digits
    // and a maximum of 5, "12a34567" is mended to "1234567", then cut to "12345", and the user is
    // told about the digits.
    if (refused && limited && text.size() > maxLength) {
        text.resize(maxLength);
    }
    return result;
}

BOOL CContactEditBox::OnChildNotify(WORD code) {
    if (code == EN_CHANGE) {
        OnTextChanged();
    }
    return FALSE;
}

void CContactEditBox::OnTextChanged() {
    if (g_bContactEditBoxFiltering) {
        return;
    }
    // Must be set before SetWindowText, which raises EN_CHANGE again and would otherwise lead back
    // here.
    g_bContactEditBoxFiltering = true;
    const std::wstring text = GetWindowText();
    const Filtered filtered = Filter(text);
    if (!filtered.message.empty()) {
        SetWindowText(filtered.text.c_str());
        if (!filtered.text.empty()) {
            const int end = static_cast<int>(filtered.text.size());
            // Replacing the text loses the caret's place, so it goes behind the last character and
            // is scrolled into view.
            SetSel(end, end);
            SendMessage(EM_SCROLLCARET);
        }
        ShowMessageBox(nullptr, filtered.message.c_str(), MB_OK);
    }
    // Cleared after the message box has closed, so changes arriving while it is open are not
    // filtered.
    g_bContactEditBoxFiltering = false;
}

LRESULT CContactEditBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The edit control handles the key first; the focus moves afterwards, when its own work on the
    // message is done.
    const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
    if (message == WM_KEYUP) {
        OnKeyUp(wParam);
    }
    return result;
}

void CContactEditBox::OnKeyUp(WPARAM key) {
    if (!m_bEndOnEnter || (key != kVkReturn && key != kVkEscape)) {
        return;
    }
    if (key == kVkEscape) {
        // Set before the focus moves, so that code reacting to the loss of focus can already tell
        // Escape from Enter.
        m_bEscaped = TRUE;
    }
    if (CWnd* parent = GetParent()) {
        parent->SetFocus();
    }
}
