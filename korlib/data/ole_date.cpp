/*
 * Converts between calendar times and OLE dates by arithmetic alone, without time zones or shared
 * state. Both directions pass through a linear day count, in which time grows evenly even before
 * 1899-12-30. Linear and FromLinear translate to and from the reversed fractions, and the two
 * civil-date functions translate between day numbers and year, month and day.
 */
#include "korlib/data/ole_date.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kSecondsPerDay = 86400.0;
// 0100-01-01 and 9999-12-31 as day numbers of the OLE automation date.
constexpr double kFirstDay = -657434.0;
// An exclusive bound: 9999-12-31 is day 2958465, so every time on that day lies below it.
constexpr double kLastDayEnd = 2958466.0;

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar.
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days before the month, counted from March: April is month 1, and (153 * 1 + 2) / 5 gives 31.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the right year even at
    // the end of a leap year.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kOleEpochDays = DaysFromCivil(1899, 12, 30);

unsigned DaysInMonth(std::int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The date as a number that grows evenly with time: day number plus the day's fraction.
double Linear(double date) {
    if (date >= 0) {
        return date;
    }
    const double day = std::trunc(date);
    return day + (day - date);
}

// The reverse of Linear: -0.75 has floor -1 and fraction 0.25, which gives -1.25 again.
double FromLinear(double linear) {
    const double day = std::floor(linear);
    const double fraction = linear - day;
    return day >= 0 ? linear : day - fraction;
}

}  // namespace

bool SystemTimeToOleDate(const SYSTEMTIME& time, double* date) {
    // The month is tested before DaysInMonth uses it as a table index, so the order of these tests
    // matters.
    if (!date || time.wYear < 100 || time.wYear > 9999 || time.wMonth < 1 || time.wMonth > 12 ||
        time.wDay < 1 || time.wDay > DaysInMonth(time.wYear, time.wMonth) || time.wHour > 23 ||
        time.wMinute > 59 || time.wSecond > 59) {
        return false;
    }
    const double day =
        static_cast<double>(DaysFromCivil(time.wYear, time.wMonth, time.wDay) - kOleEpochDays);
    const double fraction =
        (time.wHour * 3600.0 + time.wMinute * 60.0 + time.wSecond) / kSecondsPerDay;
    *date = FromLinear(day + fraction);
    return true;
}

bool OleDateToSystemTime(double date, SYSTEMTIME* time) {
    if (!time || !std::isfinite(date)) {
        return false;
    }
    const double linear = Linear(date);
    if (linear < kFirstDay || linear >= kLastDayEnd) {
        return false;
    }
    auto day = static_cast<std::int64_t>(std::floor(linear));
    auto seconds =
        static_cast<std::int64_t>(std::llround((linear - std::floor(linear)) * kSecondsPerDay));
    // Rounding can reach a full day: 23:59:59.6 becomes midnight of the next day. After the last
    // second of 9999 that day is out of range.
    if (seconds >= static_cast<std::int64_t>(kSecondsPerDay)) {
        seconds = 0;
        ++day;
        if (day >= static_cast<std::int64_t>(kLastDayEnd)) {
            return false;
        }
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned dayOfMonth = 0;
    CivilFromDays(day + kOleEpochDays, year, month, dayOfMonth);
    SYSTEMTIME out;
    out.wYear = static_cast<WORD>(year);
    out.wMonth = static_cast<WORD>(month);
    out.wDay = static_cast<WORD>(dayOfMonth);
    // 1899-12-30 was a Saturday.
    out.wDayOfWeek = static_cast<WORD>(((day + 6) % 7 + 7) % 7);
    out.wHour = static_cast<WORD>(seconds / 3600);
    out.wMinute = static_cast<WORD>(seconds / 60 % 60);
    out.wSecond = static_cast<WORD>(seconds % 60);
    *time = out;
    return true;
}

// Plain addition would move the time of day backwards before 1899-12-30. Half a day after -1.25 is
// -1.75, which is 18:00 on the same day. The result is not checked against the range.
double AddToOleDate(double date, double days) {
    return FromLinear(Linear(date) + days);
}
