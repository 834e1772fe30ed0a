/*
 * Turns a message list into script statements that build nested group arrays, and writes them to a
 * data file. Each public writer walks the entries backwards, lets Show filter and escape them, and
 * opens or closes groups as the day or number changes. Message statements go straight to
 * ViewDataWriter's scratch file, while group statements wait in memory because their array sizes
 * are known only when a group closes. Finish then writes header, groups and messages in that
 * order, so that each array exists before the script assigns into it.
 */
#include "app/messages/conversation_view_data.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "app/messages/message_text_helpers.h"
#include "app/ui/string_table.h"
#include "platform/base/text_convert.h"

namespace vexa::messages {

namespace {

constexpr UINT kSelfName = 261;
constexpr UINT kYesterday = 567;
constexpr UINT kToday = 568;
// Indexed by day of week with 0 for Sunday, which is why the highest id comes first.
constexpr UINT kWeekdays[] = {224, 218, 219, 220, 221, 222, 223};

constexpr wchar_t kD1[] =
    L"function SmsGroup(_gid, _name) {this.gid = _gid;this.name = _name;this.data = null;};";
constexpr wchar_t kD2[] =
    L"function Sms(_id, _name, _time, _msg,_msgType,_iStatus) {this.id = _id;this.name = "
    L"_name;this.msg = _msg;this.time = _time;this.selected = "
    L"false;this.msgType=_msgType;this.iStatus=_iStatus;};";
constexpr wchar_t kD3[] =
    L"function Sms(_id, _name, _time, _msg,_msgType) {this.id = _id;this.name = _name;this.msg "
    L"= _msg;this.time = _time;this.selected = false;this.msgType=_msgType;};";
constexpr wchar_t kD4[] =
    L"function SmsTelGroup(_TelNum,_Name) {this.TelNum = _TelNum;this.Name = "
    L"_Name;this.Checked = false;this.data=null;};";
constexpr wchar_t kD5[] =
    L"function SmsDayGroup(_gid, _name) {this.gid = _gid;\tthis.name = _name;this.data = null;};";
constexpr wchar_t kD6[] =
    L"function Sms(_id, _name, _time, _msg,_msgType,_iStatus) {\tthis.id = _id;this.name = "
    L"_name;this.msg = _msg;this.time = _time;this.selected = "
    L"false;this.msgType=_msgType;this.iStatus=_iStatus;};";

std::wstring Num(long long value) {
    return std::to_wstring(value);
}

// Adds the quotes and escapes nothing; names and message texts have to pass through Escaped before
// they get here.
std::wstring Quoted(const std::wstring& text) {
    return L"'" + text + L"'";
}

std::wstring Variables(int groups, const ViewDataInput& input) {
    return L"var groups = new Array(" + Num(groups) + L");var version_major=" +
           Num(input.versionMajor) + L";var nLoadNumLimit=" + Num(input.loadLimit) + L";";
}

// groups[a] / groups[a].data[b] / groups[a].data[b].data[c]
std::wstring Slot(std::initializer_list<int> path) {
    std::wstring slot = L"groups";
    bool first = true;
    for (int index : path) {
        slot += (first ? L"[" : L".data[") + Num(index) + L"]";
        first = false;
    }
    return slot;
}

// Must run before statements that fill the slots, and needs the final count, so callers emit it
// when the group closes.
std::wstring ArrayOf(std::initializer_list<int> path, int count) {
    return Slot(path) + L".data = new Array(" + Num(count) + L");";
}

std::wstring Escaped(std::wstring text) {
    EscapeScriptText(text);
    return text;
}

// A text of nothing but blanks comes back empty, which the by-day writer uses to drop entries
// without a visible name.
std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) {
        return std::wstring();
    }
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// The hour is not padded but the minute is: five past nine gives 9:05.
std::wstring TimeText(const SYSTEMTIME& date) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%d:%02d", date.wHour, date.wMinute);
    return text;
}

std::wstring DayLabelOf(const SYSTEMTIME& date, std::time_t now) {
    return DayLabel(date.wYear, date.wMonth, date.wDay, date.wDayOfWeek, now);
}

// One entry as the statements show it; nothing when the search leaves it out.
struct ShownEntry {
    std::wstring name;
    std::wstring text;
};

// Takes the name unescaped. The search runs on the raw name and text, so the keyword is compared
// as typed; escaping comes next, and highlighting last, because its span tags must not be escaped
// themselves. One hit in either the name or the text keeps the entry. When it returns false, shown
// is left untouched.
bool Show(const MSGINFO& entry, std::wstring name, const ViewDataInput& input, ShownEntry& shown) {
    if (!input.searchText.empty() && name.find(input.searchText) == std::wstring::npos &&
        entry.text.find(input.searchText) == std::wstring::npos) {
        return false;
    }
    shown.name = Escaped(std::move(name));
    shown.text = Escaped(entry.text);
    if (!input.searchText.empty()) {
        shown.name = HighlightKeyword(input.searchText, shown.name);
        shown.text = HighlightKeyword(input.searchText, shown.text);
    }
    return true;
}

// Sent entries carry the user's own label instead of the other side's name, so a search by name
// tests that label for them.
std::wstring NameOf(const MSGINFO& entry, const ViewDataInput& input) {
    if (entry.status == kMsgInfoSent) {
        return LoadResString(kSelfName);
    }
    return input.nameOf ? input.nameOf(entry.number) : entry.number;
}

// The argument order has to match the Sms constructor in the header. withStatus adds the seventh
// piece of data, _iStatus, and so must be true with kD2 and kD6 and false with kD3.
std::wstring NewSms(std::initializer_list<int> path, const MSGINFO& entry, const ShownEntry& shown,
                    bool withStatus) {
    std::wstring statement = Slot(path) + L" = new Sms(" + Num(static_cast<long long>(entry.id)) +
                             L"," + Quoted(shown.name) + L"," + Quoted(TimeText(entry.date)) +
                             L"," + Quoted(shown.text) + L"," + Num(static_cast<int>(entry.type));
    if (withStatus) {
        statement += L"," + Num(static_cast<int>(entry.status));
    }
    return statement + L");";
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The frame every writer shares: message statements go to the scratch file as they come,
// group statements stay in memory, and Finish puts it all together.
class ViewDataWriter {
  public:
    // Opening truncates both files. The scratch file is opened for reading too, as Finish reads it
    // back through the same handle. A failed open shows only in IsOpen, which callers check before
    // adding messages.
    explicit ViewDataWriter(const ViewDataFiles& files) : files_(files) {
        data_.reset(std::fopen(files.dataFile.c_str(), "w+b"));
        scratch_.reset(std::fopen(files.scratchFile.c_str(), "w+b"));
    }
    // The scratch file is closed before its removal, and this happens on each way out of a writer,
    // including an early return after a failed open.
    ~ViewDataWriter() {
        scratch_.reset();
        std::remove(files_.scratchFile.c_str());
    }

    bool IsOpen() const { return data_ && scratch_; }

    // After one failed write ok_ stays false and later statements are dropped; the caller learns
    // of it from Finish.
    void AddMessage(const std::wstring& statement) {
        const std::string bytes = vexa::text::WideToUtf8(statement);
        ok_ = ok_ && std::fwrite(bytes.data(), 1, bytes.size(), scratch_.get()) == bytes.size();
    }

    // Call it once, after the last AddMessage: it gives up data_, and a second call would write to
    // a null stream.
    bool Finish(const std::wstring& header, const std::wstring& groups) {
        static const char kBom[] = "\xEF\xBB\xBF";
        const std::string text = vexa::text::WideToUtf8(header + groups);
        bool ok = ok_ && std::fwrite(kBom, 1, 3, data_.get()) == 3 &&
                  std::fwrite(text.data(), 1, text.size(), data_.get()) == text.size();
        // Switching a stream from writing to reading needs a repositioning call in between. It
        // also clears the stream's error flag, which is why write errors are kept in ok_.
        std::rewind(scratch_.get());
        char chunk[1024];
        std::size_t read = 0;
        while (ok && (read = std::fread(chunk, 1, sizeof chunk, scratch_.get())) > 0) {
            ok = std::fwrite(chunk, 1, read, data_.get()) == read;
        }
        ok = ok && !std::ferror(scratch_.get());
        // Closing flushes the last buffered bytes and can fail, so its result counts. It stands
        // left of the && so that the file is closed even after an earlier error.
        ok = std::fclose(data_.release()) == 0 && ok;
        return ok;
    }

  private:
    // Only a reference: the caller's ViewDataFiles must outlive the writer, whose destructor still
    // reads the scratch path.
    const ViewDataFiles& files_;
    File data_;
    File scratch_;
    bool ok_ = true;
};

// The conversation and drafts views: day groups holding messages.
bool WriteDayGroupedMessages(const ViewDataInput& input, const ViewDataFiles& files,
                             const std::wstring* onlyNumber, bool withStatus,
                             const wchar_t* smsDefinition) {
    ViewDataWriter writer(files);
    if (!writer.IsOpen()) {
        return false;
    }
    std::wstring groups;
    int groupCount = 0;
    int messageCount = 0;
    bool open = false;
    bool matched = false;
    SYSTEMTIME openDay{};
    std::wstring openLabel;
    // Reads the current counters and label, so it has to run before they are changed for the next
    // group. With groupCount 2 and messageCount 5 it defines groups[1] with an array of 5.
    const auto closeGroup = [&] {
        const int index = groupCount - 1;
        groups += Slot({index}) + L" = new SmsGroup(1," + Quoted(openLabel) + L");";
        groups += ArrayOf({index}, messageCount);
    };
    for (auto it = input.entries->rbegin(); it != input.entries->rend(); ++it) {
        const MSGINFO& entry = *it;
        if (onlyNumber) {
            if (entry.number != *onlyNumber) {
                // The entries of one number are expected side by side, so the first other number
                // after a match ends the walk.
                if (matched) {
                    break;
                }
                continue;
            }
            // Set before the search filter, so an entry that the search leaves out still marks the
            // number as reached.
            matched = true;
        }
        ShownEntry shown;
        if (!Show(entry, NameOf(entry, input), input, shown)) {
            continue;
        }
        // Only the open day is compared. A day that returns after another one gets a second group.
        if (!open || !SameDay(entry.date, openDay)) {
            if (open) {
                closeGroup();
            }
            open = true;
            ++groupCount;
            messageCount = 0;
            openDay = entry.date;
            openLabel = DayLabelOf(entry.date, input.now);
        }
        writer.AddMessage(NewSms({groupCount - 1, messageCount}, entry, shown, withStatus));
        ++messageCount;
    }
    if (open) {
        closeGroup();
    }
    // The header is built last because the size of the groups array is known only after the walk.
    return writer.Finish(std::wstring(kD1) + smsDefinition + Variables(groupCount, input), groups);
}

// The all-conversations view: top groups holding sub-groups holding messages. The top
// groups' statements are put in front as each group closes, the sub-groups' appended.
class ThreeLevelGroups {
  public:
    void CloseSub() {
        if (!subOpen_) {
            return;
        }
        tail_ += Slot({topCount_ - 1, subCount_ - 1}) + L" = new SmsDayGroup(1," +
                 Quoted(subLabel_) + L");";
        tail_ += ArrayOf({topCount_ - 1, subCount_ - 1}, subMessages_);
        subOpen_ = false;
    }
    // Does nothing when no top group is open, so callers may call it before the first group and
    // after an empty walk.
    void CloseTop(const std::wstring& numberText, const std::wstring& name) {
        CloseSub();
        if (!topOpen_ || topMessages_ < 1 || subCount_ < 1) {
            topOpen_ = false;
            return;
        }
        const int index = topCount_ - 1;
        // The size of a top group is known only after its sub-groups are closed, yet its array
        // must exist before they are assigned. Putting it in front solves that. The top groups end
        // up in reverse order, which is harmless as each fills its own slot. The shown name
        // carries the message total, as in Ann(3).
        front_ = Slot({index}) + L" = new SmsTelGroup(" + Quoted(numberText) + L"," +
                 Quoted(name + L"(" + Num(topMessages_) + L")") + L");" +
                 ArrayOf({index}, subCount_) + front_;
        topOpen_ = false;
    }
    void OpenTop() {
        topOpen_ = true;
        ++topCount_;
        // Sub-group indices start again at 0 within each top group.
        subCount_ = 0;
        topMessages_ = 0;
    }
    void OpenSub(const std::wstring& label) {
        CloseSub();
        subOpen_ = true;
        ++subCount_;
        subMessages_ = 0;
        subLabel_ = label;
    }
    // Returns the statement for the caller to hand to the writer. The indices are taken before the
    // counters grow, so the first message of a sub-group gets 0.
    std::wstring AddMessage(const MSGINFO& entry, const ShownEntry& shown) {
        std::wstring statement =
            NewSms({topCount_ - 1, subCount_ - 1, subMessages_}, entry, shown, true);
        ++subMessages_;
        ++topMessages_;
        return statement;
    }
    bool TopOpen() const { return topOpen_; }
    int TopCount() const { return topCount_; }
    std::wstring Statements() const { return front_ + tail_; }

  private:
    std::wstring front_;
    std::wstring tail_;
    bool topOpen_ = false;
    bool subOpen_ = false;
    // Counts of groups opened so far; the open group's index is one less.
    int topCount_ = 0;
    int subCount_ = 0;
    int topMessages_ = 0;
    int subMessages_ = 0;
    std::wstring subLabel_;
};

std::wstring TotalHeader(int groups, const ViewDataInput& input) {
    return std::wstring(kD4) + kD5 + kD6 + Variables(groups, input);
}

std::wstring NumberName(const std::wstring& number, const ViewDataInput& input) {
    return input.nameOf ? input.nameOf(number) : number;
}

}  // namespace

std::wstring WeekdayName(int dayOfWeek) {
    if (dayOfWeek < 0 || dayOfWeek > 6) {
        return std::wstring();
    }
    return LoadResString(kWeekdays[dayOfWeek]);
}

std::wstring DayLabel(int year, int month, int day, int dayOfWeek, std::time_t now) {
    std::tm dayStart{};
    dayStart.tm_year = year - 1900;
    dayStart.tm_mon = month - 1;
    dayStart.tm_mday = day;
    // Standard time is forced here and for today below, so the two midnights differ by whole days
    // of 24 hours even across a daylight-saving change.
    dayStart.tm_isdst = 0;
    const std::time_t t = std::mktime(&dayStart);
    wchar_t text[96];
    // When mktime cannot represent the day, the label is made from the numbers as given.
    if (t == static_cast<std::time_t>(-1)) {
        std::swprintf(text, 96, L"%d-%02d-%02d     %ls", year, month, day,
                      WeekdayName(dayOfWeek).c_str());
        return text;
    }
    std::tm today{};
    localtime_r(&now, &today);
    today.tm_hour = today.tm_min = today.tm_sec = 0;
    today.tm_isdst = 0;
    // At 15:30 on 10 March, the message day 9 March gives 24 hours and so yesterday. A future day
    // gives a negative number and falls through to the date.
    const long long hours = static_cast<long long>(std::mktime(&today) - t) / 3600;
    std::wstring label;
    if (hours == 0) {
        label = LoadResString(kToday);
    } else if (hours == 24) {
        label = LoadResString(kYesterday);
    } else {
        std::tm local{};
        char date[32] = "";
        if (localtime_r(&t, &local) && std::strftime(date, sizeof date, "%Y-%m-%d", &local) > 0) {
            label = vexa::text::Utf8ToWide(date);
        }
    }
    return label + L"     " + WeekdayName(dayOfWeek);
}

std::wstring HighlightKeyword(const std::wstring& keyword, const std::wstring& text) {
    std::wstring key = keyword;
    if (key.size() == 1 && std::wstring_view(L"\"&'<>\\").find(key[0]) != std::wstring_view::npos) {
        EscapeScriptText(key);
    }
    // An empty key would be found at each position without moving forward, and the loop below
    // would insert spans without end.
    if (key.empty()) {
        return text;
    }
    // The quotes in the tag are backslashed because the result is placed inside a single-quoted
    // script string.
    static const std::wstring kOpen = L"<span style=\\'color:Red;\\'>";
    static const std::wstring kClose = L"</span>";
    std::wstring result = text;
    std::size_t pos = 0;
    while (pos < result.size()) {
        const std::size_t found = result.find(key, pos);
        if (found == std::wstring::npos) {
            break;
        }
        // The closing tag goes in first; inserting the opening one earlier would shift the end of
        // the hit.
        result.insert(found + key.size(), kClose);
        result.insert(found, kOpen);
        // Continues behind the inserted tags, so a keyword such as span does not match the markup.
        // A two-letter hit at 4 resumes at 4 + 27 + 2 + 7 = 40.
        pos = found + kOpen.size() + key.size() + kClose.size();
    }
    return result;
}

bool WriteConversationViewData(const ViewDataInput& input, const std::wstring& number,
                               const ViewDataFiles& files) {
    return WriteDayGroupedMessages(input, files, &number, true, kD2);
}

bool WriteDraftViewData(const ViewDataInput& input, const ViewDataFiles& files) {
    return WriteDayGroupedMessages(input, files, nullptr, false, kD3);
}

bool WriteTotalViewDataByNumber(const ViewDataInput& input, const ViewDataFiles& files) {
    ViewDataWriter writer(files);
    if (!writer.IsOpen()) {
        return false;
    }
    ThreeLevelGroups groups;
    std::wstring openNumber;
    SYSTEMTIME previousDay{};
    // Uses openNumber as it is at the time of the call, so it must run before openNumber takes the
    // next number.
    const auto closeNumber = [&] {
        groups.CloseTop(Escaped(openNumber), Escaped(NumberName(openNumber, input)));
    };
    for (auto it = input.entries->rbegin(); it != input.entries->rend(); ++it) {
        const MSGINFO& entry = *it;
        ShownEntry shown;
        if (!Show(entry, NameOf(entry, input), input, shown)) {
            continue;
        }
        const bool newNumber = !groups.TopOpen() || entry.number != openNumber;
        if (newNumber) {
            closeNumber();
            groups.OpenTop();
            openNumber = entry.number;
        }
        // A new number always opens a day group, even on the same day as the previous entry,
        // because OpenTop left the new top group without one.
        if (newNumber || !SameDay(entry.date, previousDay)) {
            groups.OpenSub(DayLabelOf(entry.date, input.now));
        }
        previousDay = entry.date;
        writer.AddMessage(groups.AddMessage(entry, shown));
    }
    closeNumber();
    return writer.Finish(TotalHeader(groups.TopCount(), input), groups.Statements());
}

bool WriteTotalViewDataByDay(const ViewDataInput& input, const ViewDataFiles& files) {
    ViewDataWriter writer(files);
    if (!writer.IsOpen()) {
        return false;
    }
    ThreeLevelGroups groups;
    SYSTEMTIME openDay{};
    std::wstring openDayLabel;
    std::wstring openNumber;
    for (auto it = input.entries->rbegin(); it != input.entries->rend(); ++it) {
        const MSGINFO& entry = *it;
        const std::wstring name = Trimmed(NameOf(entry, input));
        ShownEntry shown;
        // Entries whose trimmed name is empty are left out here, unlike in the by-number view.
        if (name.empty() || !Show(entry, name, input, shown)) {
            continue;
        }
        const bool newDay = !groups.TopOpen() || !SameDay(entry.date, openDay);
        if (newDay) {
            // Day groups have no number, so the first argument is empty and the label takes the
            // place of the name.
            groups.CloseTop(std::wstring(), openDayLabel);
            groups.OpenTop();
            openDay = entry.date;
            openDayLabel = DayLabelOf(entry.date, input.now);
        }
        if (newDay || entry.number != openNumber) {
            // Uses the name of the number, not NameOf, so sent messages stay in the group of the
            // other side instead of one under the user's own label.
            groups.OpenSub(Escaped(NumberName(entry.number, input)));
            openNumber = entry.number;
        }
        writer.AddMessage(groups.AddMessage(entry, shown));
    }
    groups.CloseTop(std::wstring(), openDayLabel);
    return writer.Finish(TotalHeader(groups.TopCount(), input), groups.Statements());
}

}  // namespace vexa::messages
