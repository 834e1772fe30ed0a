/*
 * Translates between the cell texts of an SMS CSV file and the values the messages use: column
 * kinds, box statuses and local times. Reading is wider than writing: several header and box names
 * and several time forms are accepted, while one form of each is written. A time is tried as
 * separated fields first and as a fixed-width digit run second, and each result has to pass the
 * same range check. The functions keep no state, so they can be called in any order.
 */
#include "app/messages/files/sms_csv_cells.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/base/win_time.h"

namespace vexa::messages {
namespace {

// The index of a row is the column kind it stands for. The bars at both ends of each name let a
// search for "|name|" find whole names and not parts of them.
constexpr std::wstring_view kHeaderAliases[4] = {
    L"|Message box|Box|Message Box|",
    L"|Phone number|Phone Number|Number|移动电话|",
    L"|Time|",
    L"|Message content|Msg|Message|",
};

bool IsTimeSeparator(wchar_t c) {
    return c == L'-' || c == L'/' || c == L'\\' || c == L':' || c == L' ';
}

// Reads a run of decimal digits; nothing when it is empty or holds anything else.
std::optional<int> ReadDigits(std::wstring_view digits) {
    // At most four digits keep the value at 9999 or below, so it fits the 16-bit fields of
    // SYSTEMTIME without being cut.
    if (digits.empty() || digits.size() > 4) {
        return std::nullopt;
    }
    int value = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - L'0');
    }
    return value;
}

// Month and day must be at least 1, which also refuses digit runs that end too early: "2012" gives
// month 0 and day 0.
bool IsValidSmsTime(const SYSTEMTIME& t) {
    return t.wYear >= 1900 && t.wYear <= 9999 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= 31 && t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59;
}

SYSTEMTIME FromFields(const int (&fields)[6]) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(fields[0]);
    time.wMonth = static_cast<WORD>(fields[1]);
    time.wDay = static_cast<WORD>(fields[2]);
    time.wHour = static_cast<WORD>(fields[3]);
    time.wMinute = static_cast<WORD>(fields[4]);
    time.wSecond = static_cast<WORD>(fields[5]);
    return time;
}

// The suite's own form and bare digit runs: fixed widths after the separators are gone.
std::optional<SYSTEMTIME> ReadFixedWidths(std::wstring_view text) {
    std::wstring digits;
    for (wchar_t c : text) {
        if (!IsTimeSeparator(c)) {
            digits.push_back(c);
        }
    }
    // Fields past the end of the digits read 0, and digits past the sixth field are ignored,
    // as this suite's files have always been read.
    constexpr std::size_t kWidths[6] = {4, 2, 2, 2, 2, 2};
    // Example: "2023-05-06" leaves 20230506, which reads as 2023, 5, 6 and three zeros, so a date
    // alone means midnight.
    int fields[6] = {};
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        // substr throws when its start lies behind the end, so the start is held at the size. With
        // 8 digits the start would be 10 at the fifth field; it becomes 8 and the piece is empty.
        const std::wstring_view piece =
            std::wstring_view(digits).substr(std::min(at, digits.size()), kWidths[i]);
        at += kWidths[i];
        if (piece.empty()) {
            continue;
        }
        const std::optional<int> value = ReadDigits(piece);
        if (!value) {
            return std::nullopt;
        }
        fields[i] = *value;
    }
    return FromFields(fields);
}

// Date and time fields of any width between separators, as other programs write them.
std::optional<SYSTEMTIME> ReadSeparatedFields(std::wstring_view text) {
    std::vector<std::wstring_view> pieces;
    std::size_t start = 0;
    // The loop runs one step past the last character to close the last piece. Neighbouring
    // separators give no empty piece, so two blanks between date and time do no harm.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsTimeSeparator(text[i])) {
            if (i > start) {
                pieces.push_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    // A date alone has three pieces and goes on to the fixed widths, where month and day need two
    // digits: "2012/1/1" leaves 201211, which is month 11 and day 0, and is refused.
    if (pieces.size() != 6 && pieces.size() != 5) {
        return std::nullopt;  // a date with hours and minutes, seconds optional
    }
    int fields[6] = {};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::optional<int> value = ReadDigits(pieces[i]);
        if (!value) {
            return std::nullopt;
        }
        fields[i] = *value;
    }
    return FromFields(fields);
}

}  // namespace

int MatchSmsCsvHeader(std::wstring_view cell) {
    // Wrapped in bars, "Message" matches the content names and not the start of "Message box". An
    // empty cell becomes "||", which none of the rows contains.
    const std::wstring wrapped = L"|" + std::wstring(cell) + L"|";
    for (int kind = 0; kind < 4; ++kind) {
        if (kHeaderAliases[kind].find(wrapped) != std::wstring_view::npos) {
            return kind;
        }
    }
    return kSmsCsvNone;
}

vexa::ShortMsg::Status SmsStatusFromBoxText(std::wstring_view box) {
    if (box == L"收件箱" || box == L"Inbox") {
        return vexa::ShortMsg::kInbox;
    }
    // Sent and outbox names both give kSent, so a message written from the phone's outbox comes
    // back as a sent one.
    if (box == L"已发信息" || box == L"Sentbox" || box == L"Send box" || box == L"发件箱" ||
        box == L"Outbox") {
        return vexa::ShortMsg::kSent;
    }
    return vexa::ShortMsg::kDraft;
}

std::wstring SmsBoxTextForFile(int status) {
    switch (status) {
        case vexa::ShortMsg::kInbox:
            return L"Inbox";
        case vexa::ShortMsg::kSent:
        case vexa::ShortMsg::kOutbox:
            return L"Outbox";
        case vexa::ShortMsg::kDraft:
            return L"Drafts";
        default:
            return {};
    }
}

std::optional<std::wstring> SmsBoxTextForExport(int status) {
    // Handled before the range check because SmsBoxTextForFile has no text for kFailed and would
    // give an empty cell.
    if (status == vexa::ShortMsg::kFailed) {
        return std::wstring(L"Drafts");
    }
    if (status < vexa::ShortMsg::kInbox || status > vexa::ShortMsg::kFailed) {
        return std::nullopt;
    }
    return SmsBoxTextForFile(status);
}

std::wstring FormatSmsTime(const SYSTEMTIME& local) {
    wchar_t text[32];
    // A time with a four-digit year takes 19 characters and the terminator, well within the 32.
    std::swprintf(text, 32, L"%04d-%02d-%02d %02d:%02d:%02d", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    return text;
}

std::optional<SYSTEMTIME> ParseSmsTime(std::wstring_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // Separated fields first: "2012/1/1 1:05:00" must not read as the digit run 201211 0500.
    std::optional<SYSTEMTIME> time = ReadSeparatedFields(text);
    // The second attempt also runs when the fields were found but are out of range. "2023 05 06
    // 0708 09" splits into five pieces with hour 708, while its digits read as 07:08:09.
    if (!time || !IsValidSmsTime(*time)) {
        time = ReadFixedWidths(text);
    }
    if (!time || !IsValidSmsTime(*time)) {
        return std::nullopt;
    }
    return time;
}

SYSTEMTIME ReadSmsTimeOrNow(std::wstring_view text) {
    if (std::optional<SYSTEMTIME> time = ParseSmsTime(text)) {
        return *time;
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

std::wstring TrimTrailingSpace(std::wstring_view text) {
    std::size_t end = text.size();
    while (end > 0 && std::iswspace(static_cast<wint_t>(text[end - 1]))) {
        --end;
    }
    return std::wstring(text.substr(0, end));
}

}  // namespace vexa::messages
