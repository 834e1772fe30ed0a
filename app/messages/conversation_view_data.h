// The data files of the conversation views: before a view loads its page it writes the
// messages it shows as one line of script that builds `groups` (group objects holding their
// messages) and sets `version_major` and `nLoadNumLimit`. Four writers: one conversation,
// the drafts, and all conversations grouped by number or by day.
//
// Each file is UTF-8 with a byte-order mark: the definitions, the variables, every group
// statement, then the message statements, which are gathered in a scratch file while the
// entries are walked (last to first) and copied after the rest in 1024-byte pieces. The
// scratch file is removed afterwards, as it holds the message texts.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "common/msg_info.h"

namespace vexa::messages {

struct ViewDataInput {
    const MsgInfoList* entries = nullptr;
    // Empty: no search. Otherwise entries whose name and text lack it are left out and every
    // hit is marked red.
    std::wstring searchText;
    int versionMajor = 0;
    int loadLimit = 50;
    // The name shown for a number (the number itself when no contact has it).
    std::function<std::wstring(const std::wstring& number)> nameOf;
    // "Now", for the labels of today and yesterday.
    std::time_t now = 0;
};

struct ViewDataFiles {
    std::string dataFile;
    std::string scratchFile;
};

// The messages of one number. False when a file cannot be written.
bool WriteConversationViewData(const ViewDataInput& input, const std::wstring& number,
                               const ViewDataFiles& files);
bool WriteDraftViewData(const ViewDataInput& input, const ViewDataFiles& files);
// All conversations: number groups holding day groups, or (over entries ordered by day)
// day groups holding number groups.
bool WriteTotalViewDataByNumber(const ViewDataInput& input, const ViewDataFiles& files);
bool WriteTotalViewDataByDay(const ViewDataInput& input, const ViewDataFiles& files);

// "今天", "昨天" or the date, five blanks and the weekday name.
std::wstring DayLabel(int year, int month, int day, int dayOfWeek, std::time_t now);
// The weekday name of 0 (Sunday) to 6; empty for other values.
std::wstring WeekdayName(int dayOfWeek);
// Wraps every hit of the keyword in an already escaped text in a red span; a one-character
// keyword that escaping changes is looked for in its escaped form.
std::wstring HighlightKeyword(const std::wstring& keyword, const std::wstring& text);

}  // namespace vexa::messages
