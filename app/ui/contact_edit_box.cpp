#include "app/ui/contact_edit_box.h"

BOOL CContactEditBox::OnChildNotify(WORD code) {
    if (code != EN_CHANGE || correcting_ || m_nMaxLength < 0) {
        return FALSE;
    }
    const std::wstring text = GetWindowText();
    if (text.size() > static_cast<std::size_t>(m_nMaxLength)) {
        // Setting the text changes it again; that change needs no check.
        correcting_ = true;
        SetWindowText(text.substr(0, static_cast<std::size_t>(m_nMaxLength)).c_str());
        correcting_ = false;
        const int end = m_nMaxLength;
        SetSel(end, end);
        return TRUE;
    }
    return FALSE;
}
