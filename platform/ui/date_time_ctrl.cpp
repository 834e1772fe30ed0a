/*
 * Puts a date picker window over QDateEdit. SetTime and GetTime travel as messages to
 * DefWindowProc, which converts between SYSTEMTIME and QDate, while the range and calendar methods
 * reach the editor directly. In the other direction, date changes and the showing or hiding of the
 * calendar pop-up end in Notify, which sends WM_NOTIFY to the parent. A quiet flag on the editor
 * keeps a date set by SetTime from coming back as a user's change.
 */
#include "platform/ui/date_time_ctrl.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>

#include <algorithm>

#include "platform/ui/window_widget.h"

namespace {

// The outer limits: SetRange may narrow the range and widen it again, but not past these two days.
const QDate kFirstDate(1601, 1, 1);
const QDate kLastDate(9999, 12, 31);

// Only year, month and day are read. A day that does not exist, such as 30 February, gives an
// invalid QDate, which the callers test for.
QDate ToQDate(const SYSTEMTIME& time) {
    return QDate(time.wYear, time.wMonth, time.wDay);
}

SYSTEMTIME ToSystemTime(const QDate& date) {
    SYSTEMTIME time;
    time.wYear = static_cast<WORD>(date.year());
    time.wMonth = static_cast<WORD>(date.month());
    time.wDay = static_cast<WORD>(date.day());
    // Qt counts Monday as 1 to Sunday as 7, so the remainder turns 7 into 0 and leaves the other
    // days alone.
    time.wDayOfWeek = static_cast<WORD>(date.dayOfWeek() % 7);  // Sunday is 0
    return time;
}

}  // namespace

// The Qt date editor behind the control; it watches its calendar pop-up open and close.
class DateEditWidget : public vexa::ui::WindowWidget<QDateEdit> {
  public:
    DateEditWidget(CWnd* owner, QWidget* parent) : WindowWidget(owner, parent, true) {
        setCalendarPopup(true);
        setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        setDateRange(kFirstDate, kLastDate);
        SetDateQuietly(QDate::currentDate());
        // calendarWidget() gives null until the pop-up is enabled, so this follows
        // setCalendarPopup. The filter watches the pop-up window around the calendar, as that is
        // what gets shown and hidden.
        if (QCalendarWidget* calendar = calendarWidget()) {
            calendar->window()->installEventFilter(this);
        }
        QObject::connect(this, &QDateEdit::dateChanged, this, [this](QDate) {
            if (auto* control = static_cast<CDateTimeCtrl*>(Owner()); control && !quiet_) {
                control->Notify(DTN_DATETIMECHANGE);
            }
        });
    }
    // Sets the date without telling the parent: only the user's changes are notified.
    void SetDateQuietly(const QDate& date) {
        // setDate emits dateChanged before it returns, so the flag needs to be up only around this
        // one call.
        quiet_ = true;
        setDate(date);
        quiet_ = false;
    }
    void SetText(const QString&) override {}
    QString Text() override { return text(); }
    QWidget* Calendar() const {
        QCalendarWidget* calendar = calendarWidget();
        return calendar ? calendar->window() : nullptr;
    }

  protected:
    // Watching the window's own events catches an opening or closing by button, key, outside click
    // or ShowCalendar alike. The event is then passed on to the base class.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = static_cast<CDateTimeCtrl*>(Owner());
        if (control && watched == Calendar()) {
            if (event->type() == QEvent::Show) {
                control->Notify(DTN_DROPDOWN);
            } else if (event->type() == QEvent::Hide) {
                control->Notify(DTN_CLOSEUP);
            }
        }
        return WindowWidget::eventFilter(watched, event);
    }

  private:
    bool quiet_ = false;
};

vexa::ui::WindowWidgetBase* CDateTimeCtrl::CreateWidget(QWidget* parent) {
    return new DateEditWidget(this, parent);
}

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::CreateEx(0, L"SysDateTimePick32", L"", style & ~WS_VISIBLE, rect,
                        parent ? parent->GetSafeHwnd() : nullptr, id)) {
        return FALSE;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(SW_SHOWNA);
    }
    return TRUE;
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME& time) {
    // The message carries a pointer to this copy, so a handler cannot alter the caller's value;
    // SendMessage returns before the copy goes away.
    SYSTEMTIME copy = time;
    return ::SendMessage(GetSafeHwnd(), DTM_SETSYSTEMTIME, GDT_VALID,
                         reinterpret_cast<LPARAM>(&copy))
               ? TRUE
               : FALSE;
}

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* time) const {
    if (!GetSafeHwnd() || !time) {
        return GDT_ERROR;
    }
    return static_cast<DWORD>(
        ::SendMessage(GetSafeHwnd(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* first, const SYSTEMTIME* last) {
    auto* edit = dynamic_cast<DateEditWidget*>(GetWidget());
    if (!edit) {
        return FALSE;
    }
    // A null end takes the present limit, and the check below then covers the pair. With a range
    // ending 2020-12-31, a lone new start of 2021-01-01 fails and changes nothing.
    const QDate from = first ? ToQDate(*first) : edit->minimumDate();
    const QDate to = last ? ToQDate(*last) : edit->maximumDate();
    if (!from.isValid() || !to.isValid() || from < kFirstDate || to > kLastDate || to < from) {
        return FALSE;
    }
    // Worked out from the old date before the range changes: 2024-05-20 with a new end of
    // 2024-03-31 becomes 2024-03-31. The clamp needs from <= to, which the check above ensures.
    const QDate shown = std::clamp(edit->date(), from, to);
    edit->setDateRange(from, to);
    edit->SetDateQuietly(shown);
    return TRUE;
}

BOOL CDateTimeCtrl::IsCalendarOpen() const {
    auto* edit = dynamic_cast<DateEditWidget*>(GetWidget());
    QWidget* calendar = edit ? edit->Calendar() : nullptr;
    return calendar && calendar->isVisible() ? TRUE : FALSE;
}

void CDateTimeCtrl::ShowCalendar(BOOL show) {
    auto* edit = dynamic_cast<DateEditWidget*>(GetWidget());
    QWidget* calendar = edit ? edit->Calendar() : nullptr;
    // Asking for the state the calendar is already in does nothing; the comparison with FALSE lets
    // any nonzero value count as open.
    if (!calendar || calendar->isVisible() == (show != FALSE)) {
        return;
    }
    if (show) {
        // The calendar opens below the field, as its button opens it.
        calendar->move(edit->mapToGlobal(QPoint(0, edit->height())));
        // Opened this way, the calendar does not pass through the editor's button handling, so it
        // is given the current date here.
        edit->calendarWidget()->setSelectedDate(edit->date());
        // No Notify call is needed: the Show event reaches the editor's event filter, which sends
        // DTN_DROPDOWN. Hiding works the same way.
        calendar->show();
    } else {
        calendar->hide();
    }
}

void CDateTimeCtrl::Notify(UINT code) {
    CWnd* parent = GetParent();
    if (!parent) {
        return;
    }
    if (code == DTN_DATETIMECHANGE) {
        // hdr is the first member, so the parent can read lParam as an NMHDR, look at the code and
        // then cast to the full structure. The structure lives on the stack and is valid only
        // during the send.
        NMDATETIMECHANGE change;
        change.hdr = NMHDR{GetSafeHwnd(), GetDlgCtrlID(), code};
        GetTime(&change.st);
        parent->SendMessage(WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&change));
        return;
    }
    NMHDR header{GetSafeHwnd(), GetDlgCtrlID(), code};
    parent->SendMessage(WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&header));
}

LRESULT CDateTimeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* edit = dynamic_cast<DateEditWidget*>(GetWidget());
    switch (message) {
        case DTM_SETSYSTEMTIME: {
            const auto* time = reinterpret_cast<const SYSTEMTIME*>(lParam);
            // GDT_NONE is refused along with a null pointer, as the control has no state without a
            // date.
            if (!edit || wParam != GDT_VALID || !time) {
                return 0;
            }
            const QDate date = ToQDate(*time);
            // A date outside the present range is refused, not moved to the nearest end: with a
            // range ending 2024-12-31, 2025-01-01 returns 0 and the old date stays.
            if (!date.isValid() || date < edit->minimumDate() || date > edit->maximumDate()) {
                return 0;
            }
            edit->SetDateQuietly(date);
            return 1;
        }
        case DTM_GETSYSTEMTIME: {
            auto* time = reinterpret_cast<SYSTEMTIME*>(lParam);
            if (!edit || !time) {
                return static_cast<LRESULT>(GDT_ERROR);
            }
            *time = ToSystemTime(edit->date());
            return GDT_VALID;
        }
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
