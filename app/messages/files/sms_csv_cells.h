// The cell texts of an SMS CSV file: header names, box texts and time texts, both ways.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/short_msg.h"
#include "platform/base/win_types.h"

namespace vexa::messages {

// The column kinds of an SMS CSV header.
enum SmsCsvColumnKind : int {
    kSmsCsvNone = -1,
    kSmsCsvBox = 0,
    kSmsCsvNumber = 1,
    kSmsCsvTime = 2,
    kSmsCsvContent = 3,
};

// The four header cells this suite writes, in order.
inline constexpr const wchar_t* kSmsCsvHeader[4] = {L"Message box", L"Phone number", L"Time",
                                                    L"Message content"};

// The column kind of one header cell (case matters), kSmsCsvNone when it names none.
int MatchSmsCsvHeader(std::wstring_view cell);

// The status a box text stands for: the inbox and outbox names, else a draft (the empty text
// included).
vexa::ShortMsg::Status SmsStatusFromBoxText(std::wstring_view box);

// The box text of "msg.csv": statuses 1 to 4 have one, any other none (an empty cell).
std::wstring SmsBoxTextForFile(int status);
// The box text of a message export: failed messages go with the drafts; no text for a status
// outside 1 to 5, whose message the export skips.
std::optional<std::wstring> SmsBoxTextForExport(int status);

// "YYYY-MM-DD hh:mm:ss" of a local time.
std::wstring FormatSmsTime(const SYSTEMTIME& local);
// Reads a time text: the suite's own form, a bare digit run of widths 4, 2, 2, 2, 2, 2, or
// fields split by "-", "/", "\", ":" and blanks ("2012/12/5 9:05:00"). Nothing when the text
// is empty or holds no valid date (years 1900 to 9999).
std::optional<SYSTEMTIME> ParseSmsTime(std::wstring_view text);
// ParseSmsTime, or the current local time when it reads nothing.
SYSTEMTIME ReadSmsTimeOrNow(std::wstring_view text);

// The text without its trailing white space; leading white space stays.
std::wstring TrimTrailingSpace(std::wstring_view text);

}  // namespace vexa::messages
