// The date picker: a native child window that shows a date as year-month-day, lets the user
// type it or pick it from a drop-down calendar, and tells its parent through WM_NOTIFY:
// DTN_DATETIMECHANGE when the date changed, DTN_DROPDOWN when the calendar opened and
// DTN_CLOSEUP when it closed, however it closed. A control may take these itself first
// (OnNotifyReflect), as the class library reflects them.
#pragma once

#include "platform/ui/wnd.h"

// Messages: DTM_SETSYSTEMTIME takes GDT_VALID and a SYSTEMTIME* and returns nonzero when the
// date was taken; DTM_GETSYSTEMTIME fills the SYSTEMTIME* and returns GDT_VALID.
inline constexpr UINT DTM_GETSYSTEMTIME = 0x1001;
inline constexpr UINT DTM_SETSYSTEMTIME = 0x1002;
inline constexpr DWORD GDT_ERROR = 0xFFFFFFFFu;
inline constexpr DWORD GDT_VALID = 0;
inline constexpr DWORD GDT_NONE = 1;

// Notification codes.
inline constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);
inline constexpr UINT DTN_DROPDOWN = static_cast<UINT>(-754);
inline constexpr UINT DTN_CLOSEUP = static_cast<UINT>(-753);

// What DTN_DATETIMECHANGE carries.
struct NMDATETIMECHANGE {
    NMHDR hdr;
    DWORD dwFlags = GDT_VALID;
    SYSTEMTIME st;
};

class CDateTimeCtrl : public CWnd {
  public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Sets the date (year, month and day count); FALSE, with the date unchanged, for a day
    // that does not exist or lies outside the years 1601 to 9999.
    BOOL SetTime(const SYSTEMTIME& time);
    // GDT_VALID and the date (the time of day is 0); GDT_ERROR without a window.
    DWORD GetTime(SYSTEMTIME* time) const;
    // Limits the dates the control takes and offers (a null end keeps that end as it is);
    // FALSE for a date that does not exist, lies outside the years 1601 to 9999, or a range
    // that ends before it starts. A date outside the new range moves to its nearest end.
    BOOL SetRange(const SYSTEMTIME* first, const SYSTEMTIME* last);
    // Whether the drop-down calendar is open.
    BOOL IsCalendarOpen() const;
    // Opens or closes the drop-down calendar, as its button and Esc do.
    void ShowCalendar(BOOL show);

  protected:
    vexa::ui::WindowWidgetBase* CreateWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    friend class DateEditWidget;
    // Sends the notification to the parent; the control's own reflection handler sees it
    // first.
    void Notify(UINT code);
};
