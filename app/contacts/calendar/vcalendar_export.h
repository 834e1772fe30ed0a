// vCalendar 1.0 files of phone events: one event per file, "calendar001.ics" and on in the
// order given, texts quoted-printable in UTF-8, times in local time without a zone. And the
// import side, which only reads the files it is given.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vexa {
class Calendar;
}

// The UTF-8 bytes of the text up to its first zero, every byte outside "!".."~" and every
// "=" written as "=XX"; a soft line break "=\r\n" follows every byte that takes the line
// past 56 characters.
std::string EncodeQuotedPrintable(const std::wstring& text);

// The event's repeat rule in the ANSI code page; empty without repetition.
std::string GetRepeatRuleAnsi(const vexa::Calendar* event);

// The whole file text of one event, CR LF after every line. None (logged) when a date of the
// event cannot be written: a start, or for a timed event an end, that is no valid local time.
std::optional<std::string> CalendarToVCalendar(const vexa::Calendar* event);

// Writes each text to "<folder>/calendar%03d.ics", the counter starting at 1; a file that
// cannot be created is skipped and its number goes to the next text. Returns how many files
// were written.
int WriteVCalendarFiles(const std::string& folder, const std::vector<std::string>& texts);

// Opens the file and reads it whole when it holds at most 1 MiB; nothing is made of the
// bytes. Always false.
bool ReadCalendarFile(const std::string& path);
