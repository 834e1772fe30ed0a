/*
 * Builds the message lists from the SMS and MMS systems of the current session. Lists from both
 * systems are merged by sorting on text keys, whose field order sets the order of the result, and
 * the conversations are then folded into one summary per run of the same number. The builders
 * append to their lists, so ReloadAll clears first and then fills conversations, summaries and
 * drafts. Either system may be null and then counts as having no messages. The sort functions
 * outside the class reorder summaries in place or append a copy sorted by day.
 */
#include "app/messages/message_list_model.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <utility>

#include "app/messages/message_text_helpers.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "platform/base/text_compare.h"

namespace vexa::messages {

namespace {

// The separator of the key fields.
const std::wstring& Separator() {
    static const std::wstring separator(1, L'|');
    return separator;
}

// printf-style formatting into a wide text.
template <class... Args>
std::wstring Format(const wchar_t* format, Args... args) {
    // A result that does not fit makes swprintf return a negative value, and the part becomes
    // empty. So only numbers are formatted here, while texts of any length are joined with +.
    wchar_t buffer[96];
    const int length = std::swprintf(buffer, std::size(buffer), format, args...);
    return length < 0 ? std::wstring() : std::wstring(buffer, static_cast<std::size_t>(length));
}

// year|month|day|hour|minute|second, padded.
std::wstring DateFields(const SYSTEMTIME& t) {
    // The padding makes text order agree with number order: March gives " 3", which sorts before
    // "10" because a space is less than a digit.
    return Format(L"%4d|%2d|%2d|%2d|%2d|%2d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
}

long long SignedId(std::uint64_t id) {
    return static_cast<long long>(id);
}

// Sorts the records by their keys with `before` (stable); the records come back unchanged.
template <class Record>
void SortByKey(std::list<Record>& records, const std::function<std::wstring(const Record&)>& key,
               const std::function<bool(const std::wstring&, const std::wstring&)>& before) {
    // Each key is built once per record, not once per comparison.
    std::vector<std::pair<std::wstring, Record>> keyed;
    keyed.reserve(records.size());
    for (Record& record : records) {
        // std::move is only a cast here; the record is moved from when the pair is built, after
        // its key has been read.
        keyed.emplace_back(key(record), std::move(record));
    }
    // Records with equal keys keep their order, which in a merge puts SMS before MMS.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&before](const auto& a, const auto& b) { return before(a.first, b.first); });
    records.clear();
    for (auto& entry : keyed) {
        records.push_back(std::move(entry.second));
    }
}

bool Greater(const std::wstring& a, const std::wstring& b) {
    return a > b;
}

bool Less(const std::wstring& a, const std::wstring& b) {
    return a < b;
}

// Both lists (SMS first) into the target, ordered by the key, greatest first.
void MergeByKey(const MsgInfoList& sms, const MsgInfoList& mms, MsgInfoList& target,
                std::wstring (*key)(const MSGINFO&)) {
    MsgInfoList merged(sms);
    merged.insert(merged.end(), mms.begin(), mms.end());
    SortByKey<MSGINFO>(merged, key, Greater);
    // Only the new entries are sorted. They go after whatever the target already holds.
    target.splice(target.end(), merged);
}

void SortSummaries(ConferInfoList& summaries, std::wstring (*key)(const typCONFERINFO&),
                   bool ascending) {
    if (!summaries.empty()) {
        SortByKey<typCONFERINFO>(summaries, key, ascending ? Less : Greater);
    }
}

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* manager = korGetBridge();
    return manager ? manager->GetSession() : nullptr;
}

// The wait cursor while the user-interface thread waits for the phone.
class WaitCursor {
  public:
    // The cursor is touched only on the user-interface thread of a running application. The answer
    // is kept in shown_ so that the destructor restores exactly what was set.
    WaitCursor()
        : shown_(QGuiApplication::instance() &&
                 QThread::currentThread() == QGuiApplication::instance()->thread()) {
        if (shown_) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        }
    }
    ~WaitCursor() {
        if (shown_) {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    // A copy would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool shown_;
};

}  // namespace

// The number comes first so that messages of one number stand together, which
// BuildConversationSummaries depends on. The date follows, so sorting greatest first puts the
// newest message of each number in front.
std::wstring ConversationKey(const MSGINFO& m) {
    const SYSTEMTIME& t = m.date;
    return m.number + Separator() + DateFields(t) +
           Format(L"|%5d|%d|%lld|%d|%d|%d|", t.wMilliseconds, t.wDayOfWeek, SignedId(m.id),
                  static_cast<int>(m.status), static_cast<int>(m.read), static_cast<int>(m.type)) +
           m.text;
}

// The date leads here, so drafts are ordered by time whatever their number.
std::wstring DraftKey(const MSGINFO& m) {
    const SYSTEMTIME& t = m.date;
    return DateFields(t) + Format(L"|%d|", t.wDayOfWeek) + m.number +
           Format(L"|%lld|%d|", SignedId(m.id), static_cast<int>(m.type)) + m.text;
}

// The number stands between the day and the time of day: within one day the messages of a number
// stay together, ordered by time among themselves.
std::wstring DayKey(const MSGINFO& m) {
    const SYSTEMTIME& t = m.date;
    return Format(L"%4d|%2d|%2d|", t.wYear, t.wMonth, t.wDay) + m.number +
           Format(L"|%2d|%2d|%2d|%5d|%d|%lld|%d|%d|%d|", t.wHour, t.wMinute, t.wSecond,
                  t.wMilliseconds, t.wDayOfWeek, SignedId(m.id), static_cast<int>(m.status),
                  static_cast<int>(m.read), static_cast<int>(m.type)) +
           m.text;
}

std::wstring SummaryTimeKey(const typCONFERINFO& s) {
    const SYSTEMTIME& t = s.lastTime;
    return DateFields(t) + Format(L"|%5d|", t.wMilliseconds) + s.number +
           Format(L"|%4d|%d|", s.messageCount, s.unreadCount) + s.displayName;
}

// With the count padded to four places, 5 sorts below 12. This holds for counts up to 9999.
std::wstring SummaryCountKey(const typCONFERINFO& s) {
    const SYSTEMTIME& t = s.lastTime;
    return Format(L"%4d|", s.messageCount) + DateFields(t) +
           Format(L"|%5d|%d|", t.wMilliseconds, s.unreadCount) + s.number + Separator() +
           s.displayName;
}

std::wstring SummaryNameKey(const typCONFERINFO& s) {
    const SYSTEMTIME& t = s.lastTime;
    return s.displayName + Separator() + s.number + Format(L"|%4d|", s.messageCount) +
           DateFields(t) + Format(L"|%5d|%d", t.wMilliseconds, s.unreadCount);
}

void MergeConversationLists(const MsgInfoList& sms, const MsgInfoList& mms, MsgInfoList& target) {
    MergeByKey(sms, mms, target, ConversationKey);
}

void MergeDraftLists(const MsgInfoList& sms, const MsgInfoList& mms, MsgInfoList& target) {
    MergeByKey(sms, mms, target, DraftKey);
}

// Walks the list once and makes a summary for each unbroken run of a number. The list must come
// grouped by number, as a number that returns after another one starts a second summary.
void BuildConversationSummaries(const MsgInfoList& conversations, TContactSystem* contacts,
                                ConferInfoList& summaries) {
    // Points to the first entry of the current run inside the list itself; null means that no run
    // has begun.
    const MSGINFO* runStart = nullptr;
    int count = 0;
    int unread = 0;
    const auto close = [&] {
        typCONFERINFO summary;
        summary.displayName = DisplayNameForNumber(runStart->number, contacts);
        summary.number = runStart->number;
        summary.messageCount = count;
        // The first entry of a run gives the time, which is the newest when the list is sorted
        // greatest first.
        summary.lastTime = runStart->date;
        summary.lastTime.wDayOfWeek = 0;
        summary.unreadCount = unread;
        summaries.push_back(std::move(summary));
    };
    for (const MSGINFO& entry : conversations) {
        // Numbers that differ only in letter case count as one. A run with read flags 0, 1, 0 ends
        // with a count of 3 and 2 unread.
        if (runStart && text::EqualsIgnoringCase(entry.number, runStart->number)) {
            ++count;
            unread += entry.read == 0 ? 1 : 0;
            continue;
        }
        if (runStart) {
            close();
        }
        runStart = &entry;
        count = 1;
        unread = entry.read == 0 ? 1 : 0;
    }
    // No entry follows the last run to close it, so it is closed here. An empty list has no run
    // and adds nothing.
    if (runStart) {
        close();
    }
}

}  // namespace vexa::messages

void SortSummariesByTime(ConferInfoList& summaries, bool ascending) {
    vexa::messages::SortSummaries(summaries, vexa::messages::SummaryTimeKey, ascending);
}

void SortSummariesByCount(ConferInfoList& summaries, bool ascending) {
    vexa::messages::SortSummaries(summaries, vexa::messages::SummaryCountKey, ascending);
}

// Names are compared in pinyin order, so this one passes its own comparison instead of going
// through SortSummaries.
void SortSummariesByName(ConferInfoList& summaries, bool ascending) {
    if (!summaries.empty()) {
        vexa::messages::SortByKey<typCONFERINFO>(
            summaries, vexa::messages::SummaryNameKey,
            ascending ? ComparePinyinAscending : ComparePinyinDescending);
    }
}

void SortMessagesByDay(const MsgInfoList& source, MsgInfoList& target) {
    // Sorts a copy, so the source keeps its order.
    MsgInfoList sorted(source);
    vexa::messages::SortByKey<MSGINFO>(sorted, vexa::messages::DayKey, vexa::messages::Greater);
    target.splice(target.end(), sorted);
}

// ---------------------------------------------------------------------------------------

MessageListModel::MessageListModel() {
    AttachSystems();
}

MessageListModel::MessageListModel(vexa::TShortMsgSystem* shortMsgs,
                                   vexa::TMediaMsgSystem* mediaMsgs)
    : shortMsgSystem(shortMsgs), mediaMsgSystem(mediaMsgs) {}

// Without a session both pointers become null, and the methods below check for that before each
// use. The lists already loaded are left as they are.
void MessageListModel::AttachSystems() {
    vexa::TSession* session = vexa::messages::CurrentSession();
    shortMsgSystem = session ? session->GetShortMsgSystem() : nullptr;
    mediaMsgSystem = session ? session->GetMediaMsgSystem() : nullptr;
}

// Also empties the list ordered by day, which ReloadAll does not fill again.
void MessageListModel::Clear() {
    conversationList.clear();
    draftList.clear();
    conversationSummaries.clear();
    dayOrderedList.clear();
}

void MessageListModel::ReloadAll() {
    Clear();
    BuildConversationList();
    BuildDraftList();
}

// Conversations and summaries stay as loaded.
void MessageListModel::ReloadDrafts() {
    draftList.clear();
    BuildDraftList();
}

void MessageListModel::BuildConversationList() {
    MsgInfoList sms;
    MsgInfoList mms;
    if (shortMsgSystem) {
        shortMsgSystem->GetConversationList(sms);
    }
    if (mediaMsgSystem) {
        mediaMsgSystem->GetConversationList(mms);
    }
    if (!sms.empty() && !mms.empty()) {
        vexa::messages::MergeConversationLists(sms, mms, conversationList);
    } else if (!mms.empty()) {
        // A list that comes alone is taken over in the order it arrived, without a sort, so the
        // summaries then rely on the system's own grouping by number.
        conversationList.splice(conversationList.end(), mms);
    } else if (!sms.empty()) {
        conversationList.splice(conversationList.end(), sms);
    } else {
        return;
    }
    // Covers all of conversationList, not just the entries added now. A second call without Clear
    // would therefore summarize the older entries again.
    vexa::messages::BuildConversationSummaries(conversationList, contactSystem,
                                               conversationSummaries);
}

void MessageListModel::BuildDraftList() {
    MsgInfoList sms;
    MsgInfoList mms;
    if (shortMsgSystem) {
        shortMsgSystem->GetDraftList(sms);
    }
    if (mediaMsgSystem) {
        mediaMsgSystem->GetDraftList(mms);
    }
    if (!sms.empty() && !mms.empty()) {
        vexa::messages::MergeDraftLists(sms, mms, draftList);
    } else if (!sms.empty()) {
        draftList.splice(draftList.end(), sms);
    } else {
        // Also reached when both lists are empty, where the splice does nothing.
        draftList.splice(draftList.end(), mms);
    }
}

// Type 0 goes to the SMS system and 1 to the MMS system; another type, or a missing system, gives
// false. The loaded lists keep the message until the next reload.
bool MessageListModel::DeleteMessageById(int type, std::uint64_t id) {
    switch (type) {
        case 0:
            return shortMsgSystem && shortMsgSystem->DeleteShortMsgById(id);
        case 1:
            return mediaMsgSystem && mediaMsgSystem->DeleteMMSById(id);
        default:
            return false;
    }
}

bool MessageListModel::DeleteShortMsgsById(const std::vector<std::uint64_t>& ids) {
    return shortMsgSystem && shortMsgSystem->DeleteShortMsgsById(ids);
}

// A number can have messages of both kinds, so both systems are told. The read flags and unread
// counts already loaded here do not change.
void MessageListModel::SetConversationRead(const std::wstring& number) {
    vexa::messages::WaitCursor wait;
    if (shortMsgSystem) {
        shortMsgSystem->SetConversationRead(number.c_str(), true);
    }
    if (mediaMsgSystem) {
        mediaMsgSystem->SetConversationRead(number.c_str(), true);
    }
}
