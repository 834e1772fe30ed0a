// The conversation and draft lists: the order their key texts give, what the entries keep,
// and how single changes, copy-outs and marking a conversation read behave.
#include "korlib/data/message_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Minutes, seconds and milliseconds default to zero, so two dates in a test differ only in the
// parts it names.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute = 0, WORD second = 0,
              WORD milliseconds = 0) {
    SYSTEMTIME time;
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = milliseconds;
    return time;
}

// Messages made without a date share this one, so their keys tie on the date and the later fields
// decide.
const SYSTEMTIME kNoon = At(2024, 5, 20, 12);

// The defaults give a message that is already read, with the text "hi" at noon. A test spells out
// only the fields it is about.
MessageSummary Message(std::uint8_t box, std::wstring number, std::uint64_t id,
                       SYSTEMTIME date = kNoon, std::wstring text = L"hi", std::uint32_t read = 1) {
    MessageSummary message;
    message.box = box;
    message.number = SharedText(number);
    message.id = id;
    message.text = SharedText(text);
    message.read = read;
    message.date = date;
    return message;
}

std::vector<std::uint64_t> Ids(const MsgInfoList& entries) {
    std::vector<std::uint64_t> ids;
    for (const MSGINFO& entry : entries) {
        ids.push_back(entry.id);
    }
    return ids;
}

// The copy-out appends to the list it is given, so each call starts from a fresh one and returns
// the conversations alone.
std::vector<std::uint64_t> ConversationIds(MessageLists& lists) {
    MsgInfoList entries;
    lists.CopyConversations(entries);
    return Ids(entries);
}

using IdList = std::vector<std::uint64_t>;

TEST(MessageLists, ConversationsGroupByNumberNewestFirstAndDraftsNewestFirst) {
    MessageLists lists(kMsgInfoShortMessage);
    lists.Build({
        Message(1, L"13800000001", 1, At(2024, 5, 20, 10)),
        Message(2, L"13800000001", 2, At(2024, 5, 20, 9)),
        Message(1, L"13800000001", 3, At(2024, 5, 20, 11)),
        Message(1, L"13900000002", 4, At(2024, 5, 19, 8)),
        Message(3, L"13900000002", 5, At(2024, 5, 1, 8)),
        Message(3, L"13800000001", 6, At(2024, 5, 2, 8)),
        Message(9, L"13800000001", 7),  // no box: no entry
    });
    // The number is compared before the date, both descending. Entry 4 leads with the greater
    // number although its date is the oldest here, then the other number's entries follow from 11
    // to 10 to 9 o'clock.
    EXPECT_EQ(ConversationIds(lists), (IdList{4, 3, 1, 2}));
    MsgInfoList drafts;
    lists.CopyDrafts(drafts);
    // Drafts go by date before number: 6 of 2 May precedes 5 of 1 May, although 5 has the greater
    // number.
    EXPECT_EQ(Ids(drafts), (IdList{6, 5}));
    EXPECT_EQ(lists.ConversationCount(), 4);
    EXPECT_EQ(lists.DraftCount(), 2);
}

// Each case: two conversation entries, the first of which the key order puts first.
struct OrderCase {
    // Printed when a check fails, since all cases run through the same loop.
    const char* what;
    MessageSummary first;
    MessageSummary second;
};

TEST(MessageLists, KeyTextsDecideTheOrder) {
    // The greater key text comes first, so numbers compare as text: id "9" goes before "10".
    // Padding corrects this for dates, as " 9" is less than "10" because a space is below any
    // digit. For the numbers "138;" and "1380;" the separator meets '0', and ';' is the greater
    // character. U+FF01 goes before U+1F600 because the latter starts with the unit 0xD83D.
    const OrderCase cases[] = {
        {"equal dates: id text in descending order", Message(1, L"1", 9), Message(1, L"1", 10)},
        {"a month below 10 is padded with a space", Message(1, L"1", 1, At(2024, 10, 1, 0)),
         Message(1, L"1", 2, At(2024, 9, 30, 0))},
        {"an hour below 10 is padded with a space", Message(1, L"1", 1, At(2024, 5, 1, 10)),
         Message(1, L"1", 2, At(2024, 5, 1, 9))},
        {"milliseconds take part", Message(1, L"1", 1, At(2024, 5, 1, 9, 0, 0, 120)),
         Message(1, L"1", 2, At(2024, 5, 1, 9, 0, 0, 90))},
        {"a number ends at its separator", Message(1, L"138", 1), Message(1, L"1380", 2)},
        {"texts compare as UTF-16 code units", Message(1, L"1", 1, kNoon, L"\uFF01"),
         Message(1, L"1", 1, kNoon, L"\U0001F600")},
        {"the status code follows the id", Message(4, L"1", 1), Message(1, L"1", 1)},
    };
    for (const OrderCase& c : cases) {
        // Each pair is built in both arrival orders, so a list that merely kept the order it was
        // given would fail one of the two runs.
        for (const bool reversed : {false, true}) {
            MessageLists lists(kMsgInfoShortMessage);
            lists.Build(reversed ? std::vector{c.second, c.first} : std::vector{c.first, c.second});
            MsgInfoList entries;
            lists.CopyConversations(entries);
            ASSERT_EQ(entries.size(), 2u);
            // No single field tells the entries apart in all cases: some share the id, others the
            // hour, the text or the status. The four checks together identify the first entry.
            EXPECT_EQ(entries.front().date.wHour, c.first.date.wHour) << c.what;
            EXPECT_EQ(entries.front().id, c.first.id) << c.what;
            EXPECT_EQ(entries.front().text, c.first.text.View()) << c.what;
            EXPECT_EQ(entries.front().status, MsgInfoStatusOf(c.first.box)) << c.what;
        }
    }
}

// The conversation key of an entry as the UTF-16 text it stands for, made the plain way.
std::u16string ConversationKey(const MSGINFO& entry) {
    std::wstring key;
    // Pads on the left with spaces up to the width and closes with the separator: "5" at width 2
    // gives " 5;". A value longer than the width is kept whole, and width 0 means no padding.
    const auto field = [&key](std::wstring value, std::size_t width = 0) {
        key.append(width > value.size() ? width - value.size() : 0, L' ').append(value) += L';';
    };
    const SYSTEMTIME& date = entry.date;
    field(entry.number);
    field(std::to_wstring(date.wYear), 4);
    field(std::to_wstring(date.wMonth), 2);
    field(std::to_wstring(date.wDay), 2);
    field(std::to_wstring(date.wHour), 2);
    field(std::to_wstring(date.wMinute), 2);
    field(std::to_wstring(date.wSecond), 2);
    field(std::to_wstring(date.wMilliseconds), 5);
    field(std::to_wstring(date.wDayOfWeek));
    field(std::to_wstring(entry.id));
    field(std::to_wstring(entry.status));
    field(std::to_wstring(entry.read));
    // The text comes last and takes no separator. A number may itself hold ';' and run on into
    // what looks like the year, so the keys are compared as whole strings and not field by field.
    key += entry.text;
    std::u16string units;
    for (const wchar_t c : key) {
        // Where wchar_t is wider than 16 bits, a supplementary character is one element and must
        // be split into its surrogate pair to sort as UTF-16. For U+1F600, v is 0xF600, which
        // gives 0xD83D and 0xDE00. With a 16-bit wchar_t the branch is not taken and the units
        // pass through unchanged.
        if (c > 0xFFFF) {
            const auto v = static_cast<std::uint32_t>(c) - 0x10000;
            units += static_cast<char16_t>(0xD800 + (v >> 10));
            units += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    return units;
}

TEST(MessageLists, ConversationsFollowTheirKeyTextsForAnyNumbersAndTexts) {
    // Numbers and texts from a small alphabet, separators and supplementary characters
    // included, so that heads are often equal or the start of another.
    const std::wstring alphabet = L"1;2 \uFF01\U0001F600a";
    // A fixed seed makes the same build produce the same messages on each run, so a failure can be
    // repeated.
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t bound) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The lowest eight
        // bits are dropped below because the low bits of such a generator repeat after short
        // periods. The bound must not be zero.
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    const auto text = [&](std::size_t length) {
        std::wstring value;
        // The length is drawn from 0 up to and including the limit, so empty numbers and texts
        // occur too.
        for (std::size_t i = next(static_cast<std::uint32_t>(length + 1)); i > 0; --i) {
            value += alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
        }
        return value;
    };
    std::vector<MessageSummary> messages;
    for (std::uint64_t id = 1; id <= 3000; ++id) {
        // Only the month and the milliseconds vary, the latter among 0, 400 and 800. Equal dates
        // are therefore frequent, and months of one and two digits both occur.
        const SYSTEMTIME date =
            At(2024, static_cast<WORD>(1 + next(12)), 1, 0, 0, 0, static_cast<WORD>(next(3) * 400));
        // Boxes 1 and 4 both belong to the conversations, so no message drops out and the sizes
        // can be compared below. About one message in four gets id 1, which makes repeated ids
        // common.
        messages.push_back(Message(static_cast<std::uint8_t>(next(2) == 0 ? 1 : 4), text(4),
                                   next(4) == 0 ? 1 : id, date, text(3),
                                   static_cast<std::uint32_t>(next(2))));
    }
    MessageLists lists(kMsgInfoShortMessage);
    lists.Build(messages);
    MsgInfoList sorted;
    lists.CopyConversations(sorted);

    std::vector<MSGINFO> expected;
    for (const MessageSummary& message : messages) {
        MSGINFO entry;
        entry.number = message.number.View();
        entry.id = message.id;
        entry.text = message.text.View();
        entry.read = message.read;
        entry.status = MsgInfoStatusOf(message.box);
        entry.date = message.date;
        expected.push_back(entry);
    }
    // Descending by key, with the strict comparison that the sort requires.
    std::stable_sort(expected.begin(), expected.end(), [](const MSGINFO& a, const MSGINFO& b) {
        return ConversationKey(a) > ConversationKey(b);
    });
    ASSERT_EQ(sorted.size(), expected.size());
    auto entry = sorted.begin();
    for (std::size_t i = 0; i < expected.size(); ++i, ++entry) {
        // Keys are compared instead of positions in the input, so entries with equal keys may
        // stand in either order. As the key holds the number, date, id, status, read mark and
        // text, a field altered on the way through the lists shows up here as well.
        ASSERT_EQ(ConversationKey(*entry), ConversationKey(expected[i])) << i;
    }
}

TEST(MessageLists, EntriesKeepTheirFieldsWhateverTheyHold) {
    MessageLists lists(kMsgInfoMediaMessage);
    const SYSTEMTIME date = At(2024, 2, 29, 23, 59, 58, 999);
    // The separators inside numbers and texts must not split an entry. The first id needs more
    // than 32 bits, and the second is beyond the range of a signed 64-bit integer.
    lists.Build({
        Message(1, L"10086;2", 5000000000ULL, date, L"a;b;c", 0),
        Message(3, L"13800000001;13900000002", 0xFFFFFFFFFFFFFFF0ULL, date, L"x;y"),
    });
    MsgInfoList entries;
    lists.CopyConversations(entries);
    // Appended to the same list, so the conversation entry is at the front and the draft at the
    // back.
    lists.CopyDrafts(entries);
    ASSERT_EQ(entries.size(), 2u);
    const MSGINFO& received = entries.front();
    EXPECT_EQ(received.type, kMsgInfoMediaMessage);
    EXPECT_EQ(received.number, L"10086;2");
    EXPECT_EQ(received.id, 5000000000ULL);
    EXPECT_EQ(received.text, L"a;b;c");
    EXPECT_EQ(received.read, 0u);
    EXPECT_EQ(received.status, kMsgInfoReceived);
    EXPECT_EQ(received.date.wMilliseconds, 999);
    const MSGINFO& draft = entries.back();
    EXPECT_EQ(draft.number, L"13800000001;13900000002");
    EXPECT_EQ(draft.id, 0xFFFFFFFFFFFFFFF0ULL);
    EXPECT_EQ(draft.text, L"x;y");
}

TEST(MessageLists, StatusOfEachBox) {
    // Boxes 4 and 5 share one status, so the box can't be told from the status of an entry.
    EXPECT_EQ(MsgInfoStatusOf(1), kMsgInfoReceived);
    EXPECT_EQ(MsgInfoStatusOf(2), kMsgInfoSent);
    EXPECT_EQ(MsgInfoStatusOf(4), kMsgInfoWaitingOrFailed);
    EXPECT_EQ(MsgInfoStatusOf(5), kMsgInfoWaitingOrFailed);
}

TEST(MessageLists, CopyOutAppendsToWhatTheCallerHolds) {
    MessageLists lists(kMsgInfoShortMessage);
    lists.Build({Message(1, L"1", 1), Message(2, L"2", 2)});
    // The list starts with one entry of the caller's own, which has to stay in front of both
    // copies.
    MsgInfoList entries(1);
    entries.front().id = 99;
    lists.CopyConversations(entries);
    lists.CopyConversations(entries);
    EXPECT_EQ(Ids(entries), (IdList{99, 2, 1, 2, 1}));
}

TEST(MessageLists, AddedEntriesCountAtOnceAndTakeTheirPlaceOnTheNextCopy) {
    MessageLists lists(kMsgInfoShortMessage);
    lists.Build({Message(1, L"1", 1, At(2024, 5, 1, 9)), Message(1, L"1", 2, At(2024, 5, 1, 7))});
    lists.Add(Message(1, L"1", 3, At(2024, 5, 1, 8)));
    lists.Add(Message(3, L"1", 4));
    // The counts are read before any copy-out, so they must include added entries that haven't
    // been put in order yet.
    EXPECT_EQ(lists.ConversationCount(), 3);
    EXPECT_EQ(lists.DraftCount(), 1);
    EXPECT_EQ(ConversationIds(lists), (IdList{1, 3, 2}));
}

TEST(MessageLists, WriteBacksRefreshMoveAndRemoveEntries) {
    MessageLists lists(kMsgInfoShortMessage);
    lists.Build({Message(1, L"1", 1), Message(3, L"2", 2), Message(2, L"3", 3)});

    // A received message written back with a new text and id.
    lists.Refresh(1, Message(1, L"1", 10, kNoon, L"changed", 0));
    // A draft that was sent leaves the drafts.
    lists.Refresh(2, Message(2, L"2", 2));
    // No entry with that id: nothing changes.
    lists.Refresh(77, Message(1, L"7", 77));

    MsgInfoList conversations;
    lists.CopyConversations(conversations);
    EXPECT_EQ(Ids(conversations), (IdList{3, 2, 10}));
    EXPECT_EQ(conversations.back().text, L"changed");
    EXPECT_EQ(conversations.back().read, 0u);
    EXPECT_EQ(conversations.back().status, kMsgInfoReceived);
    EXPECT_EQ(lists.DraftCount(), 0);

    // The box selects the list to search. Id 3 exists, but among the conversations, so naming box
    // 3 leaves it there.
    lists.Remove(3, 3);  // not in the drafts
    EXPECT_EQ(lists.ConversationCount(), 3);
    lists.Remove(3, 2);
    EXPECT_EQ(ConversationIds(lists), (IdList{2, 10}));
}

TEST(MessageLists, RemovingManyTakesTheFirstEntriesOfEachIdFromTheListOfItsBox) {
    MessageLists lists(kMsgInfoShortMessage);
    lists.Build({Message(1, L"1", 7, At(2024, 5, 1, 9)), Message(1, L"1", 8, At(2024, 5, 1, 8)),
                 Message(2, L"1", 7, At(2024, 5, 1, 7)), Message(1, L"1", 7, At(2024, 5, 1, 6)),
                 Message(3, L"1", 7), Message(3, L"1", 9)});
    // Removing one by one and all at once give the same lists.
    const std::vector<std::pair<std::uint64_t, std::uint8_t>> removed = {
        {7, 1}, {9, 3}, {7, 2}, {5, 1}, {9, 3}};
    // Copied before anything is removed, so both ways start from the same entries. The copy must
    // be independent, or the removals below would reach the other lists too.
    MessageLists oneByOne = lists;
    for (const auto& [id, box] : removed) {
        oneByOne.Remove(id, box);
    }
    lists.RemoveAll(removed);
    // Two of the three conversation entries with id 7 go, one for each pair naming it. The one
    // left stands after 8, so the 9 o'clock entry was among those removed. Id 5 matches nothing,
    // and the second {9, 3} finds its draft already gone; neither has an effect.
    EXPECT_EQ(ConversationIds(lists), (IdList{8, 7}));
    EXPECT_EQ(ConversationIds(lists), ConversationIds(oneByOne));
    MsgInfoList drafts;
    lists.CopyDrafts(drafts);
    EXPECT_EQ(Ids(drafts), (IdList{7}));
}

TEST(MessageLists, MarkingAConversationChangesEveryEntryOfTheNumberOnly) {
    MessageLists lists(kMsgInfoShortMessage);
    // The numbers "4" and "6" sort on either side of "5", and "+865" merely ends in it, so only an
    // exact match of the whole number passes.
    lists.Build({
        Message(1, L"5", 1, At(2024, 5, 1, 9), L"", 0),
        Message(1, L"5", 2, At(2024, 5, 1, 8), L"", 1),
        Message(1, L"5", 3, At(2024, 5, 1, 7), L"", 0),
        Message(1, L"4", 4, kNoon, L"", 0),
        Message(1, L"6", 5, kNoon, L"", 0),
        Message(1, L"+865", 6, kNoon, L"", 0),
    });
    // Only the ids of entries that really changed come back. Entry 2 was read already and is left
    // out, and for the same reason the repeated call returns nothing.
    EXPECT_EQ(lists.MarkConversationRead(L"5", true), (IdList{1, 3}));
    EXPECT_TRUE(lists.MarkConversationRead(L"5", true).empty());
    // Arrival order, after an addition: the walk goes on to the end.
    lists.Add(Message(1, L"5", 7, kNoon, L"", 0));
    EXPECT_EQ(lists.MarkConversationRead(L"5", true), (IdList{7}));

    MsgInfoList entries;
    lists.CopyConversations(entries);
    for (const MSGINFO& entry : entries) {
        EXPECT_EQ(entry.read, entry.number == L"5" ? 1u : 0u) << entry.id;
    }
}

TEST(MessageLists, ClearEmptiesBoth) {
    MessageLists lists(kMsgInfoShortMessage);
    // One message for each list, so that both have something to clear. The copies below go into a
    // single list, which stays empty only if neither adds an entry.
    lists.Build({Message(1, L"1", 1), Message(3, L"1", 2)});
    lists.Clear();
    MsgInfoList entries;
    lists.CopyConversations(entries);
    lists.CopyDrafts(entries);
    EXPECT_TRUE(entries.empty());
}

}  // namespace
