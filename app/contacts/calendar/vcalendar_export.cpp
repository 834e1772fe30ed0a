/*
 * Turns a phone event into the text of a vCalendar file and writes finished texts to numbered
 * files. CalendarToVCalendar checks the event's times first and then appends line after line to
 * one string; free texts pass through the quoted-printable encoder and the repeat rule through the
 * ANSI conversion. The end of an all-day event comes from the date helpers, which turn a date into
 * a day number, add one and turn it back. Writing is a separate step that knows nothing of events,
 * so a caller collects the texts first. No state is kept between calls.
 */
#include "app/contacts/calendar/vcalendar_export.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/calendar.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/base/win_time.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
// Checked after a byte has been added, so a line can pass it: at 56 an encoded byte still fits,
// which gives 59 characters before the "=" of the soft break.
constexpr int kQuotedPrintableLineLimit = 56;
constexpr long long kMaxImportFileBytes = 1048576;

// The format must use exactly three integers. Longer output would be cut to the buffer, never
// written past it.
std::string Formatted(const char* format, int a, int b, int c) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

std::string DateText(const SYSTEMTIME& date) {
    return Formatted("%04d%02d%02d", date.wYear, date.wMonth, date.wDay);
}

// For example 20130305T093000 for half past nine on 5 March 2013.
std::string DateTimeText(const SYSTEMTIME& time) {
    return DateText(time) + "T" + Formatted("%02d%02d%02d", time.wHour, time.wMinute, time.wSecond);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(int year, unsigned month, unsigned day) {
    // The year is counted from March, so January and February belong to the year before. The leap
    // day then falls at the very end and does not shift the months after it.
    year -= month <= 2 ? 1 : 0;
    // Eras are blocks of 400 years. The correction for negative years makes the division round
    // down instead of towards zero.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // 31 December is month 9 counted from March: (153 * 9 + 2) / 5 = 275, plus 30 gives day 305.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 moves day 0 to 1 January 1970. For 31 December 2013 this
    // is 5 * 146097 + 5053 - 719468 = 16070.
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

SYSTEMTIME CivilFromDays(long long days) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The three corrections take the leap days out before the division by 365. Day 5054 of an era
    // gives 5051 / 365 = 13.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthPart = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthPart + 2) / 5 + 1;
    const unsigned month = monthPart < 10 ? monthPart + 3 : monthPart - 9;
    SYSTEMTIME date;
    // January and February get back the year taken from them in DaysFromCivil. Day 16071 ends as
    // year 13 + 2000 + 1 = 2014, month 1, day 1.
    date.wYear = static_cast<WORD>(static_cast<long long>(yearOfEra) + era * 400 + (month <= 2));
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    return date;
}

// Going through the day number handles month ends, leap days and the turn of the year without
// special cases. Only year, month and day of the result are set.
SYSTEMTIME DayAfter(const SYSTEMTIME& date) {
    return CivilFromDays(DaysFromCivil(date.wYear, date.wMonth, date.wDay) + 1);
}

void AddEncodedLine(std::string& out, const char* name, const wchar_t* value) {
    // A null or empty text leaves the property out altogether instead of writing a name without a
    // value.
    if (value != nullptr && value[0] != L'\0') {
        out += name;
        out += ";ENCODING=QUOTED-PRINTABLE:";
        out += EncodeQuotedPrintable(value);
        out += kLineEnd;
    }
}

void AddLine(std::string& out, const std::string& line) {
    out += line;
    out += kLineEnd;
}

}  // namespace

std::string EncodeQuotedPrintable(const std::wstring& text) {
    const std::string bytes = vexa::text::WideToUtf8(text);
    std::string out;
    // Counts only the encoded value; the property name in front of it is not included.
    int column = 0;
    for (const char c : bytes) {
        // Plain char may be signed. Without the cast a byte such as 0xC3 would be negative and
        // would be printed with more than two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) {
            break;
        }
        if (byte < 0x21 || byte > 0x7E || byte == 0x3D) {
            char encoded[4];
            std::snprintf(encoded, sizeof encoded, "=%02X", byte);
            out += encoded;
            column += 3;
        } else {
            out += c;
            column += 1;
        }
        // The check works on bytes, so a break may fall between the bytes of one character. A
        // reader has to join the lines before it decodes the UTF-8.
        if (column > kQuotedPrintableLineLimit) {
            out += "=\r\n";
            column = 0;
        }
    }
    return out;
}

std::string GetRepeatRuleAnsi(const vexa::Calendar* event) {
    // A missing event and a missing rule both end as an empty string, which lets the caller test
    // just for emptiness.
    const wchar_t* rule = event ? event->GetRepeatRuleString() : nullptr;
    return rule ? vexa::text::WideToAnsi(rule) : std::string();
}

std::optional<std::string> CalendarToVCalendar(const vexa::Calendar* event) {
    if (event == nullptr) {
        return std::nullopt;
    }
    const SYSTEMTIME start = event->GetStartTime();
    const SYSTEMTIME end = event->GetEndTime();
    const bool allDay = event->IsAllDay();
    // Tested before any text is built, so a half-written file text is never returned. The end of
    // an all-day event is not tested because it is not used.
    if (!vexa::platform::IsValidSystemTime(start) ||
        (!allDay && !vexa::platform::IsValidSystemTime(end))) {
        LOG_Error("Calendar: event %llu skipped, its time cannot be converted.",
                  static_cast<unsigned long long>(event->GetId()));
        return std::nullopt;
    }
    std::string out;
    AddLine(out, "BEGIN:VCALENDAR");
    AddLine(out, "VERSION:1.0");
    AddLine(out, "PRODID:-//VEXA/Mobivane//2.2");
    AddLine(out, "BEGIN:VEVENT");
    // The golden files are compared byte for byte, so changing the order of these properties
    // changes the expected files as well.
    AddEncodedLine(out, "DESCRIPTION", event->GetDescr());
    if (allDay) {
        AddLine(out, "DTSTART;VALUE=DATE:" + DateText(start));
        // The end date is exclusive: an event on 31 December ends on 1 January. It is worked out
        // from the start, whatever end the event holds.
        AddLine(out, "DTEND;VALUE=DATE:" + DateText(DayAfter(start)));
    } else {
        AddLine(out, "DTSTART:" + DateTimeText(start));
        AddLine(out, "DTEND:" + DateTimeText(end));
    }
    AddEncodedLine(out, "LOCATION", event->GetLocation());
    const std::string rule = GetRepeatRuleAnsi(event);
    if (!rule.empty()) {
        AddLine(out, "RRULE:" + rule);
    }
    AddEncodedLine(out, "SUMMARY", event->GetTitle());
    // One line for each reminder, holding its offset as a plain number, in the event's own order.
    for (int i = 0; i < event->GetReminderCount(); ++i) {
        AddLine(out, "REMINDER:" + std::to_string(event->GetReminder(i).offset));
    }
    AddLine(out, "END:VEVENT");
    AddLine(out, "END:VCALENDAR");
    return out;
}

int WriteVCalendarFiles(const std::string& folder, const std::vector<std::string>& texts) {
    int number = 1;
    for (const std::string& text : texts) {
        char name[32];
        // The name brings its own slash, so the folder is passed without one. The number is padded
        // to three digits and simply grows longer from 1000 on.
        std::snprintf(name, sizeof name, "/calendar%03d.ics", number);
        // Binary mode keeps the CR LF pairs as they are on platforms that would otherwise
        // translate line ends.
        std::FILE* file = std::fopen((folder + name).c_str(), "wb");
        if (file == nullptr) {
            continue;
        }
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        ++number;
    }
    // The counter stands at the next free number, one more than the files opened.
    return number - 1;
}

bool ReadCalendarFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxImportFileBytes) {
        return false;
    }
    in.seekg(0);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return false;
}
