// The message list model: the merges, summaries and sorts on records made here, and the
// whole model over the simulated sample phone's messages.
#include "app/messages/message_list_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/messages/tests/messages_phone.h"
#include "platform/base/text_compare.h"

namespace vexa::messages::test {
namespace {

// Checks the message list model on two levels: first its merge, summary and sort functions on
// hand-made records, then a whole MessageListModel over the simulated phone. Small builders fill
// in the records, and lists are reduced to their ids or numbers so that one comparison proves both
// content and order. The phone tests load the phone's data first, build a model on the session's
// message systems, call ReloadAll and then read its public lists. Deletions are checked in the
// phone's own store, not just by the model's answer.
SYSTEMTIME Time(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

// The defaults describe a short message that was received and already read, so a test spells out
// just the fields it depends on. A media message has to pass its type, and an unread one has to
// pass 0 for read.
MSGINFO Message(const std::wstring& number, std::uint64_t id, SYSTEMTIME date,
                std::uint32_t type = kMsgInfoShortMessage, std::uint32_t read = 1,
                const std::wstring& text = L"你好", std::uint32_t status = kMsgInfoReceived) {
    MSGINFO m;
    m.type = type;
    m.number = number;
    m.id = id;
    m.text = text;
    m.read = read;
    m.status = status;
    m.date = date;
    return m;
}

typCONFERINFO Summary(const std::wstring& name, const std::wstring& number, int count,
                      SYSTEMTIME last, int unread = 0) {
    typCONFERINFO s;
    s.displayName = name;
    s.number = number;
    s.messageCount = count;
    s.lastTime = last;
    s.unreadCount = unread;
    return s;
}

// Keeps the list order, so comparing the result with a literal checks order, missing records and
// duplicates in one go.
std::vector<std::uint64_t> Ids(const MsgInfoList& list) {
    std::vector<std::uint64_t> ids;
    for (const MSGINFO& m : list) {
        ids.push_back(m.id);
    }
    return ids;
}

std::vector<std::wstring> Numbers(const ConferInfoList& list) {
    std::vector<std::wstring> numbers;
    for (const typCONFERINFO& s : list) {
        numbers.push_back(s.number);
    }
    return numbers;
}

// Compares the date part by part and leaves out the day of the week and the milliseconds, which
// Time() does not set.
bool SameRecord(const MSGINFO& a, const MSGINFO& b) {
    return a.type == b.type && a.number == b.number && a.id == b.id && a.text == b.text &&
           a.read == b.read && a.status == b.status && a.date.wYear == b.date.wYear &&
           a.date.wMonth == b.date.wMonth && a.date.wDay == b.date.wDay &&
           a.date.wHour == b.date.wHour && a.date.wMinute == b.date.wMinute &&
           a.date.wSecond == b.date.wSecond;
}

TEST(MergeLists, OrdersByNumberThenNewestFirstAndKeepsEveryField) {
    // The number 13800138000 occurs in both lists, so its two records must end up side by side
    // although they come from different systems. The id 5000000000 does not fit in 32 bits and
    // would show a narrowing on the way.
    const MsgInfoList sms = {
        Message(L"10086", 1, Time(2024, 3, 1, 9)),
        Message(L"13800138000", 5000000000ULL, Time(2024, 5, 2, 8), kMsgInfoShortMessage, 0,
                L"a|b|c"),
        Message(L"10086", 3, Time(2024, 4, 1, 9)),
    };
    const MsgInfoList mms = {
        Message(L"13800138000", 2, Time(2024, 5, 2, 10), kMsgInfoMediaMessage),
        Message(L"95|588", 4, Time(2024, 1, 1, 1), kMsgInfoMediaMessage, 1, L"x", kMsgInfoSent),
    };
    MsgInfoList merged;
    MergeConversationLists(sms, mms, merged);
    // Numbers compare as text, greatest first: "95|588", then "13800138000", then "10086". Inside
    // a number the newer record leads, so id 2 from 10:00 stands before 5000000000 from 8:00, and
    // April's 3 before March's 1.
    EXPECT_EQ(Ids(merged), (std::vector<std::uint64_t>{4, 2, 5000000000ULL, 3, 1}));
    // Every record comes back as it went in: a large id, a text or a number holding the
    // separator shift nothing.
    for (const MSGINFO& out : merged) {
        // The type tells which input a merged record came from, so a record that changed its type
        // on the way would be looked up in the wrong list and not be found.
        const auto& source = out.type == kMsgInfoShortMessage ? sms : mms;
        EXPECT_TRUE(std::any_of(source.begin(), source.end(), [&](const MSGINFO& in) {
            return SameRecord(in, out);
        })) << out.id;
    }

    MsgInfoList drafts;
    MergeDraftLists(sms, mms, drafts);
    // Drafts go by time alone, newest first. The record of "95|588", which led the conversations,
    // is from January and so comes last here.
    EXPECT_EQ(Ids(drafts), (std::vector<std::uint64_t>{2, 5000000000ULL, 3, 1, 4}));
}

TEST(MergeLists, ARecordWhoseNumberHoldsTheSeparatorKeepsItsIdAndStatus) {
    // With keys parsed back, "1|2" would have become number "1" and taken "2" as its year;
    // the id and status of the following fields would have been another message's.
    const MsgInfoList sms = {Message(L"1|2", 77, Time(2024, 2, 2, 2), kMsgInfoShortMessage, 0, L"t",
                                     kMsgInfoWaitingOrFailed)};
    // This record is an hour newer than the one of "1|2" and still has to come second, because the
    // number decides before the date does.
    const MsgInfoList mms = {Message(L"1", 78, Time(2024, 2, 2, 3), kMsgInfoMediaMessage)};
    MsgInfoList merged;
    MergeConversationLists(sms, mms, merged);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged.front().number, L"1|2");
    EXPECT_EQ(merged.front().id, 77u);
    EXPECT_EQ(merged.front().status, kMsgInfoWaitingOrFailed);
    EXPECT_EQ(merged.front().read, 0u);
    ConferInfoList summaries;
    BuildConversationSummaries(merged, nullptr, summaries);
    // Two summaries prove that "1|2" is not cut down to "1" when runs are formed; otherwise both
    // records would fall into one conversation.
    EXPECT_EQ(Numbers(summaries), (std::vector<std::wstring>{L"1|2", L"1"}));
}

TEST(ConversationSummaries, OneRunPerAdjacentNumberIgnoringCaseWithUnreadCounts) {
    // Three runs: ids 1 to 3 differ only in letter case, id 4 has another number, and id 5 repeats
    // the first number after the gap. The builder does not sort, so it depends on getting a list
    // in which equal numbers already stand together.
    const MsgInfoList list = {
        Message(L"VexaBank", 1, Time(2024, 5, 1, 9), kMsgInfoShortMessage, 0),
        Message(L"VEXABANK", 2, Time(2024, 4, 1, 9), kMsgInfoShortMessage, 1),
        Message(L"vexabank", 3, Time(2024, 3, 1, 9), kMsgInfoShortMessage, 0),
        Message(L"10086", 4, Time(2024, 2, 1, 9), kMsgInfoShortMessage, 1),
        Message(L"VexaBank", 5, Time(2024, 1, 1, 9), kMsgInfoShortMessage, 0),
    };
    ConferInfoList summaries;
    BuildConversationSummaries(list, nullptr, summaries);
    ASSERT_EQ(summaries.size(), 3u);
    const typCONFERINFO& first = summaries.front();
    // The run shows the spelling of its first record. Its unread count is 2 because ids 1 and 3
    // have read 0 while id 2 has 1.
    EXPECT_EQ(first.number, L"VexaBank");
    EXPECT_EQ(first.displayName, L"VexaBank") << "no contact system: the number";
    EXPECT_EQ(first.messageCount, 3);
    EXPECT_EQ(first.unreadCount, 2);
    EXPECT_EQ(first.lastTime.wMonth, 5);
    EXPECT_EQ(std::next(summaries.begin())->unreadCount, 0);
    EXPECT_EQ(summaries.back().messageCount, 1) << "not adjacent: a run of its own";
    EXPECT_EQ(summaries.back().unreadCount, 1) << "a lone unread entry counts";

    // An empty list gives no summaries, not one blank summary.
    ConferInfoList none;
    BuildConversationSummaries({}, nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST(SummarySorts, ByTimeCountAndNameInBothDirections) {
    // 139 and 137 share the count 5, which forces the count sort to use its second criterion. The
    // numbers are all different, so they identify the rows in the expected results.
    const ConferInfoList base = {
        Summary(L"张三", L"139", 5, Time(2024, 3, 1, 9)),
        Summary(L"10086", L"10086", 12, Time(2024, 5, 1, 9), 2),
        Summary(L"Alice", L"137", 5, Time(2024, 4, 1, 9)),
        Summary(L"阿姨", L"135", 1, Time(2023, 12, 1, 9)),
    };
    // Descending counts are 12, 5, 5, 1, and the tie puts April's 137 before March's 139.
    // Ascending turns the tie round as well, giving 135, 139, 137, 10086. By name, digits come
    // before Latin letters and those before Chinese, where 阿姨 precedes 张三.
    const struct {
        void (*sort)(ConferInfoList&, bool);
        bool ascending;
        std::vector<std::wstring> numbers;
    } cases[] = {
        {SortSummariesByTime, false, {L"10086", L"137", L"139", L"135"}},
        {SortSummariesByTime, true, {L"135", L"139", L"137", L"10086"}},
        // Equal counts: then by time.
        {SortSummariesByCount, false, {L"10086", L"137", L"139", L"135"}},
        {SortSummariesByCount, true, {L"135", L"139", L"137", L"10086"}},
        {SortSummariesByName, true, {L"10086", L"137", L"135", L"139"}},
        {SortSummariesByName, false, {L"139", L"135", L"137", L"10086"}},
    };
    // Done once before any of the sorts; if it fails, the test ends here and does not report
    // misleading name orders.
    ASSERT_EQ(LKW_Init(), 1);
    for (const auto& c : cases) {
        // The sorts work in place, so every case starts from a fresh copy and cannot profit from
        // the order the previous one left.
        ConferInfoList list = base;
        c.sort(list, c.ascending);
        EXPECT_EQ(Numbers(list), c.numbers) << (c.ascending ? "ascending" : "descending");
    }
    ConferInfoList empty;
    SortSummariesByTime(empty, true);
    SortSummariesByName(empty, false);
    EXPECT_TRUE(empty.empty());
}

TEST(SortMessagesByDay, GroupsByDayThenNumberThenNewestFirst) {
    const MsgInfoList source = {
        Message(L"10086", 1, Time(2024, 5, 1, 9)),  Message(L"13800", 2, Time(2024, 5, 2, 8)),
        Message(L"10086", 3, Time(2024, 5, 1, 18)), Message(L"13800", 4, Time(2024, 5, 1, 7)),
        Message(L"10086", 5, Time(2024, 5, 2, 23)),
    };
    // The target starts with a record of its own to show that the sorted messages are appended and
    // the list is not cleared.
    MsgInfoList target = {Message(L"kept", 9, Time(2020, 1, 1, 1))};
    SortMessagesByDay(source, target);
    // After the kept 9 comes 2 May: 13800 (id 2) precedes 10086 (id 5), although id 5 is fifteen
    // hours newer, because the number outranks the time within a day. Then 1 May gives 4, and for
    // 10086 the 18:00 message 3 before the 9:00 message 1.
    EXPECT_EQ(Ids(target), (std::vector<std::uint64_t>{9, 2, 5, 4, 3, 1}));
}

class ModelOnSamplePhone : public MessagesPhoneTest {
  protected:
    ModelOnSamplePhone() : MessagesPhoneTest("127.0.0.186") {}
};

TEST_F(ModelOnSamplePhone, MergesBothSystemsAndSummarisesEveryNumberOnce) {
    LoadPhoneData();
    TShortMsgSystem* sms = session_->GetShortMsgSystem();
    TMediaMsgSystem* mms = session_->GetMediaMsgSystem();
    // The default constructor takes its systems from the current session, which the two assertions
    // below confirm before anything is read through them.
    MessageListModel model;
    ASSERT_EQ(model.shortMsgSystem, sms) << "the current session's systems";
    ASSERT_EQ(model.mediaMsgSystem, mms);
    model.ReloadAll();

    // Without any media message the sums below would also hold for a model that ignored the second
    // system.
    ASSERT_GT(mms->GetConversationEntryCount(), 0) << "the sample phone has MMS too";
    EXPECT_EQ(static_cast<int>(model.conversationList.size()),
              sms->GetConversationEntryCount() + mms->GetConversationEntryCount());
    EXPECT_EQ(static_cast<int>(model.draftList.size()),
              sms->GetDraftEntryCount() + mms->GetDraftEntryCount());
    std::wstring previous;
    bool ordered = true;
    for (const MSGINFO& m : model.conversationList) {
        const std::wstring key = ConversationKey(m);
        // Equal neighbours are allowed. The empty start value lets the first record pass, as there
        // is nothing before it to compare with.
        ordered &= previous.empty() || previous >= key;
        previous = key;
    }
    EXPECT_TRUE(ordered) << "greatest key first";

    std::set<std::wstring> numbers;
    int messages = 0;
    int unread = 0;
    for (const typCONFERINFO& s : model.conversationSummaries) {
        // Inserting a number that is already there returns false, so a conversation split into two
        // summaries is caught here.
        EXPECT_TRUE(numbers.insert(s.number).second) << "one summary per number";
        messages += s.messageCount;
        unread += s.unreadCount;
    }
    // The summaries have to divide up the list completely: their message counts add up to its size
    // and their unread counts to its unread records.
    EXPECT_EQ(messages, static_cast<int>(model.conversationList.size()));
    EXPECT_EQ(unread, std::count_if(model.conversationList.begin(), model.conversationList.end(),
                                    [](const MSGINFO& m) { return m.read == 0; }));
    // Keeps the comparison above from passing as 0 equals 0.
    EXPECT_GT(unread, 0);

    // The reload does not fill this list, so an entry is put in by hand to see it disappear.
    model.dayOrderedList.push_back(model.conversationList.front());
    model.ReloadAll();
    EXPECT_TRUE(model.dayOrderedList.empty()) << "a reload empties the four lists";
}

TEST_F(ModelOnSamplePhone, WithOneSystemOnlyTheListIsThatSystemsOwn) {
    LoadPhoneData();
    MsgInfoList own;
    session_->GetShortMsgSystem()->GetConversationList(own);
    // A null system is allowed and contributes nothing. The order must then match what the short
    // message system itself delivers.
    MessageListModel model(session_->GetShortMsgSystem(), nullptr);
    model.ReloadAll();
    EXPECT_EQ(Ids(model.conversationList), Ids(own));
    EXPECT_FALSE(model.conversationSummaries.empty());
}

TEST_F(ModelOnSamplePhone, DeletesTheMessageOfARecordWhoseNumberHoldsTheSeparator) {
    // The second number, "95", is what "95|588" would become if it were cut at the separator. A
    // delete aimed at the wrong record would therefore most likely hit this neighbour, which is
    // checked at the end.
    const std::int64_t odd = AddSms("95|588", "账户变动", phonesim::kSampleEndMs - 1000);
    const std::int64_t plain = AddSms("95", "另一条", phonesim::kSampleEndMs - 2000);
    LoadPhoneData();
    MessageListModel model;
    model.ReloadAll();
    const auto record = std::find_if(model.conversationList.begin(), model.conversationList.end(),
                                     [](const MSGINFO& m) { return m.number == L"95|588"; });
    ASSERT_NE(record, model.conversationList.end());
    EXPECT_EQ(record->id, static_cast<std::uint64_t>(odd));
    EXPECT_EQ(record->text, L"账户变动");

    EXPECT_TRUE(model.DeleteMessageById(static_cast<int>(record->type), record->id));
    // Reads the phone's store under its lock, after the delete has returned, so the result does
    // not rest on the model's own lists.
    auto lock = phone_.Store().Lock();
    const auto& stored = phone_.Store().Section<phonesim::SmsSection>().Messages();
    EXPECT_EQ(stored.count(odd), 0u);
    EXPECT_EQ(stored.count(plain), 1u) << "the neighbour stays";
}

TEST_F(ModelOnSamplePhone, AnUnknownTypeOrAMissingSystemReportsFailure) {
    LoadPhoneData();
    MessageListModel model;
    model.ReloadAll();
    // A real id is used so that the refusal can come from the type alone.
    const std::uint64_t id = model.conversationList.front().id;
    EXPECT_FALSE(model.DeleteMessageById(2, id));
    EXPECT_FALSE(MessageListModel::IsKnownMessageType(2));
    EXPECT_TRUE(MessageListModel::IsKnownMessageType(1));
    // With no systems, type 0 is a known type but has nothing to carry out the delete, so the
    // answer is false. A reload is still allowed and leaves the lists empty.
    MessageListModel empty(nullptr, nullptr);
    EXPECT_FALSE(empty.DeleteMessageById(0, id));
    EXPECT_FALSE(empty.DeleteShortMsgsById({id}));
    empty.ReloadAll();
    EXPECT_TRUE(empty.conversationList.empty());
    EXPECT_TRUE(empty.conversationSummaries.empty());
}

}  // namespace
}  // namespace vexa::messages::test
