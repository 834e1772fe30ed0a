// The date field of the contact editor: the date picker with its date as text in the form
// year-month-day, a notification to a window of the owner's choice when the field loses the
// focus (not to its own calendar), and a guarded device operation while its calendar is open,
// so that a disconnect waits for the user to finish picking. The operation belongs to the
// field: it ends when the calendar closes for any reason or the field is destroyed.
#pragma once

#include <string>

#include "platform/ui/date_time_ctrl.h"

class CVexaDateTimeCtrl : public CDateTimeCtrl {
  public:
    CVexaDateTimeCtrl() = default;
    ~CVexaDateTimeCtrl() override;

    // Reads "%04d-%02d-%02d"; a year above 0, a month of 1 to 12 and a day of 1 to 31 set the
    // date when that day exists, anything else leaves the date unchanged.
    void SetDateText(const std::wstring& text);
    // The date as "%04d-%02d-%02d"; each number is -1 when the field holds no date.
    void GetDateText(std::wstring& text) const;
    // Whether the field holds a device operation now (its calendar is open).
    bool HoldsDeviceOperation() const { return m_nGuardToken != -1; }

    // Told with m_nNotifyMessage (wParam and lParam 0) when the field loses the focus.
    HWND m_hNotifyWnd = nullptr;
    UINT m_nNotifyMessage = 0;

  protected:
    BOOL OnNotifyReflect(const NMHDR& header, LRESULT* result) override;
    const MessageMap* GetMessageMap() const override;
    void OnDestroy() override;

  private:
    LRESULT OnKillFocus(WPARAM wParam, LPARAM lParam);
    void EndDeviceOperationIfHeld();

    int m_nGuardToken = -1;
};
