/*
 * Converts the picker's date to and from text, reports a loss of focus to a chosen window and
 * holds a guarded device operation while the calendar is dropped down. The drop-down notification
 * stores the operation's token in m_nGuardToken; the close-up notification and OnDestroy give it
 * back through EndDeviceOperationIfHeld. A token of -1 means that none is held.
 */
#include "app/ui/date_field.h"

#include <cstdio>
#include <cwchar>

#include "app/ui/device_operation_guard.h"
#include "platform/base/text_convert.h"

CVexaDateTimeCtrl::~CVexaDateTimeCtrl() {
    // Destroyed here, while virtual calls still reach this class: from the base destructor this
    // OnDestroy would no longer run and a held operation would stay open.
    DestroyWindow();
}

void CVexaDateTimeCtrl::SetDateText(const std::wstring& text) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (std::swscanf(text.c_str(), L"%04d-%02d-%02d", &year, &month, &day) != 3) {
        return;
    }
    if (year <= 0 || month < 1 || month > 12 || day < 1 || day > 31) {
        return;
    }
    SYSTEMTIME date;
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    SetTime(date);  // a day that does not exist is refused
}

void CVexaDateTimeCtrl::GetDateText(std::wstring& text) const {
    SYSTEMTIME date;
    int year = -1;
    int month = -1;
    int day = -1;
    // Without a valid date the three -1 values are printed as "-001--1--1", which SetDateText
    // refuses because the year is not above 0.
    if (GetTime(&date) == GDT_VALID) {
        year = date.wYear;
        month = date.wMonth;
        day = date.wDay;
    }
    wchar_t buffer[32];
    std::swprintf(buffer, sizeof(buffer) / sizeof(buffer[0]), L"%04d-%02d-%02d", year, month, day);
    text = buffer;
}

const MessageMap* CVexaDateTimeCtrl::GetMessageMap() const {
    static const MessageMap map{CDateTimeCtrl::GetMessageMap(),
                                {OnMessage(WM_KILLFOCUS, &CVexaDateTimeCtrl::OnKillFocus)}};
    return &map;
}

LRESULT CVexaDateTimeCtrl::OnKillFocus(WPARAM wParam, LPARAM lParam) {
    // The handle is taken before the default handling, so that afterwards IsWindow can tell
    // whether the window outlived it.
    const HWND self = GetSafeHwnd();
    DefWindowProc(WM_KILLFOCUS, wParam, lParam);
    if (!IsWindow(self) || IsCalendarOpen()) {
        return 0;  // the focus went to the field's own calendar
    }
    if (IsWindow(m_hNotifyWnd) && m_nNotifyMessage > 0) {
        ::SendMessage(m_hNotifyWnd, m_nNotifyMessage, 0, 0);
    }
    return 0;
}

BOOL CVexaDateTimeCtrl::OnNotifyReflect(const NMHDR& header, LRESULT* result) {
    if (header.code == DTN_DROPDOWN) {
        *result = 0;
        // A repeated drop-down keeps the token already held. When the guard refuses, the token
        // stays -1 and the close has nothing to end.
        if (m_nGuardToken == -1) {
            int token = -1;
            if (BeginDeviceOperation(vexa::text::Utf8ToWide(__FILE__), __LINE__, token)) {
                m_nGuardToken = token;
            }
        }
        return TRUE;
    }
    if (header.code == DTN_CLOSEUP) {
        *result = 0;
        SetFocus();
        EndDeviceOperationIfHeld();
        return TRUE;
    }
    return FALSE;
}

void CVexaDateTimeCtrl::EndDeviceOperationIfHeld() {
    if (m_nGuardToken != -1) {
        const int token = m_nGuardToken;
        m_nGuardToken = -1;
        EndDeviceOperation(token);
    }
}

void CVexaDateTimeCtrl::OnDestroy() {
    EndDeviceOperationIfHeld();
    CDateTimeCtrl::OnDestroy();
}
