// MessageListModel: the messages page's view of the phone's messages. It copies the
// conversation and draft lists of the session's short-message and media-message systems,
// merges the SMS and MMS entries of each into one list in a fixed order, and condenses the
// conversation list into one summary per phone number (runs of adjacent entries whose
// numbers are equal, ignoring case).
//
// Orders come from packed key texts: each record is printed into a text of "|"-separated
// fields and the records are sorted by these texts as plain strings (code unit order). The
// records travel beside their keys and come back unchanged, so that a number or a name
// holding "|" cannot shift the fields of the record that is shown, deleted or marked read.
//
// Used on the user-interface thread, and by the delete worker while the user-interface
// thread waits for it.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "common/msg_info.h"

namespace vexa {
class TContactSystem;
class TMediaMsgSystem;
class TShortMsgSystem;
}  // namespace vexa

// One conversation summary, copied by value.
struct typCONFERINFO {
    // The contact name found for the number, else the number itself.
    std::wstring displayName;
    std::wstring number;
    std::int32_t messageCount = 0;
    // The date of the run's first entry (the newest after a merge); no day of the week.
    SYSTEMTIME lastTime{};
    std::int32_t unreadCount = 0;
};

using ConferInfoList = std::list<typCONFERINFO>;

namespace vexa::messages {

// The key texts, as the sorts print them.
std::wstring ConversationKey(const MSGINFO& message);
std::wstring DraftKey(const MSGINFO& message);
std::wstring DayKey(const MSGINFO& message);
std::wstring SummaryTimeKey(const typCONFERINFO& summary);
std::wstring SummaryCountKey(const typCONFERINFO& summary);
std::wstring SummaryNameKey(const typCONFERINFO& summary);

// Both lists' entries (SMS first) ordered by their conversation key, greatest first: by
// number, and within a number newest first.
void MergeConversationLists(const MsgInfoList& sms, const MsgInfoList& mms, MsgInfoList& target);
// Both lists' drafts ordered by their draft key, greatest first: newest first.
void MergeDraftLists(const MsgInfoList& sms, const MsgInfoList& mms, MsgInfoList& target);
// One summary per run of adjacent entries with the same number (ignoring case), appended to
// `summaries`; names through DisplayNameForNumber with the contact system (may be null).
void BuildConversationSummaries(const MsgInfoList& conversations, TContactSystem* contacts,
                                ConferInfoList& summaries);

// The text the user-interface thread shows when a message type is neither SMS nor MMS.
inline constexpr wchar_t kUnknownMessageTypeText[] = L"Please enter suited message box type.";

}  // namespace vexa::messages

// Reorder the summaries by their time, count or name key; descending unless `ascending`.
void SortSummariesByTime(ConferInfoList& summaries, bool ascending);
void SortSummariesByCount(ConferInfoList& summaries, bool ascending);
void SortSummariesByName(ConferInfoList& summaries, bool ascending);
// Appends the source's entries to the target grouped by day (newest day first), within a
// day by number (descending as text), within a number newest first.
void SortMessagesByDay(const MsgInfoList& source, MsgInfoList& target);

class MessageListModel {
  public:
    // Takes the systems of the current session (null without one).
    MessageListModel();
    // Takes the given systems (tests and benchmarks).
    MessageListModel(vexa::TShortMsgSystem* shortMsgs, vexa::TMediaMsgSystem* mediaMsgs);

    // Takes both systems again from the current session; on every connect.
    void AttachSystems();
    // The contact system whose names the summaries show (the page's; may be null).
    void SetContactSystem(vexa::TContactSystem* contacts) { contactSystem = contacts; }

    // Empties the four lists, then builds the conversations (with summaries) and drafts.
    void ReloadAll();
    void ReloadDrafts();
    // Fill the lists from the systems; callers empty them first.
    void BuildConversationList();
    void BuildDraftList();
    // Empties the four lists.
    void Clear();

    // Type 0 an SMS, 1 an MMS: the system's result, false without the system. Any other
    // type is refused (false); the caller's user-interface thread tells the user with
    // kUnknownMessageTypeText.
    bool DeleteMessageById(int type, std::uint64_t id);
    static bool IsKnownMessageType(int type) { return type == 0 || type == 1; }
    bool DeleteShortMsgsById(const std::vector<std::uint64_t>& ids);
    // Marks the number's messages read on the phone, SMS then MMS.
    void SetConversationRead(const std::wstring& number);

    vexa::TShortMsgSystem* shortMsgSystem = nullptr;
    vexa::TMediaMsgSystem* mediaMsgSystem = nullptr;
    vexa::TContactSystem* contactSystem = nullptr;
    MsgInfoList conversationList;
    MsgInfoList draftList;
    ConferInfoList conversationSummaries;
    // Filled only by the all-conversations view when it groups by day.
    MsgInfoList dayOrderedList;
};
