#include "common/calendar.h"
#include "korlib/data/ole_date.h"

namespace {

// The weekday of the month's first day (0 Sunday ... 6 Saturday), found through the
// automation date; -2 when year and month do not make a date.
int FirstWeekdayOfMonth(int year, int month) {
    if (year < 0 || year > 0xFFFF || month < 0 || month > 0xFFFF) {
        return -2;
    }
    SYSTEMTIME first;
    first.wYear = static_cast<WORD>(year);
    first.wMonth = static_cast<WORD>(month);
    first.wDay = 1;
    first.wHour = 8;
    double date = 0;
    SYSTEMTIME back;
    if (!SystemTimeToOleDate(first, &date) || !OleDateToSystemTime(date, &back) ||
        back.wYear != first.wYear || back.wMonth != first.wMonth || back.wDay != first.wDay ||
        back.wHour != first.wHour || back.wMinute != 0 || back.wSecond != 0) {
        return -2;
    }
    return back.wDayOfWeek;
}

}  // namespace

extern "C" int korCalendarGetWeekOrderInMonth(int year, int month, int day) {
    if (day == 1) {
        return 1;
    }
    const long long cells = static_cast<long long>(day) + FirstWeekdayOfMonth(year, month);
    // The smallest whole number not below cells / 7.
    return static_cast<int>(cells > 0 ? (cells + 6) / 7 : -(-cells / 7));
}
