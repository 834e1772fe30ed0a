// The short-message system against the phone simulator: loading, storing, sending, writing
// back and deleting, the lists kept beside the cache, failures, and messages the phone pushes
// while other threads read.
#include "korlib/data/short_msg_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/data/message_systems.h"
#include "korlib/data/module_table.h"
#include "korlib/data/tests/message_test_phone.h"
#include "platform/base/text_convert.h"

namespace {

using namespace std::chrono_literals;
using vexa::ShortMsg;
using vexa::phonesim::FaultSwitches;
using vexa::phonesim::PhoneStore;
using vexa::phonesim::Reply;
using vexa::phonesim::Request;
using vexa::phonesim::SmsSection;
using vexa::phonesim::StoredSms;
using vexa::phonesim::WireReader;
using vexa::phonesim::WireWriter;
using vexa::test::kUntouchedError;
using vexa::test::MessageTestPhone;
using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf8;

constexpr std::int64_t kMay20Noon = 1716206400000;  // 2024-05-20 12:00 UTC

// Builds a message for the phone's store. The id stays unset because Store assigns it. Tests rely
// on status 3 being the draft, which goes to the draft list while the other statuses go to the
// conversations.
StoredSms Sms(std::uint8_t status, std::string number, std::string text, bool read = true,
              std::int64_t date = kMay20Noon) {
    StoredSms message;
    message.status = status;
    message.number = std::move(number);
    message.text = std::move(text);
    message.read = read;
    message.date = date;
    return message;
}

// A message as the phone pushes it: unread, in the inbox.
PushedShortMessage Pushed(std::int64_t id, std::int64_t date, std::wstring number,
                          std::wstring text) {
    // The id is the caller's choice here, since such a message need not exist in the simulator's
    // store.
    PushedShortMessage message;
    message.id = id;
    message.date = date;
    message.read = false;
    message.status = ShortMsg::kInbox;
    message.number = std::move(number);
    message.text = std::move(text);
    return message;
}

// The records a request carried, as the phone reads them.
std::vector<StoredSms> RecordsOf(const Request& request) {
    WireReader reader(request.body);
    // The number of records comes from the request's header, not from its body. A count too high
    // fails in decoding, and one too low leaves bytes behind for the AtEnd check below.
    std::vector<StoredSms> records(request.header.count);
    for (StoredSms& record : records) {
        EXPECT_TRUE(vexa::phonesim::DecodeSmsRecord(reader, record));
    }
    EXPECT_TRUE(reader.AtEnd());
    return records;
}

// Tests change messages through system_ and then look at both sides: OnPhone shows what the
// simulator stores, while Conversations, Drafts and the lookups by id show what the system keeps.
class ShortMsgSystemTest : public ::testing::Test {
  protected:
    // Plants a known error code, so a test can tell a call that left the last error alone from one
    // that set it.
    void SetUp() override { korSetLastError(kUntouchedError); }

    // Puts the messages on the phone and loads them.
    std::vector<std::int64_t> Load(const std::vector<StoredSms>& messages) {
        std::vector<std::int64_t> ids;
        phone_.With<SmsSection>([&](SmsSection& sms) {
            for (const StoredSms& message : messages) {
                // The ids keep the order of the messages, so ids[i] belongs to messages[i] in each
                // test.
                ids.push_back(sms.Store(message).id);
            }
        });
        EXPECT_EQ(system_.ListAll(), kListLoaded);
        return ids;
    }
    // Null when the phone has no such message. The pointer comes out of the simulator's section,
    // so use it before the next call that may change that message.
    const StoredSms* OnPhone(std::int64_t id) {
        return phone_.With<SmsSection>([&](SmsSection& sms) { return sms.Find(id); });
    }
    MsgInfoList Conversations() {
        MsgInfoList entries;
        system_.GetConversationList(entries);
        return entries;
    }
    MsgInfoList Drafts() {
        MsgInfoList entries;
        system_.GetDraftList(entries);
        return entries;
    }
    // Returns a copy rather than a pointer because callers pass the temporary list from
    // Conversations(), which is gone at the end of the expression.
    static std::optional<MSGINFO> Entry(const MsgInfoList& entries, std::uint64_t id) {
        for (const MSGINFO& entry : entries) {
            if (entry.id == id) {
                return entry;
            }
        }
        return std::nullopt;
    }
    // Keeps the list's order, so comparing two results checks the sorting as well as the members.
    static std::vector<std::uint64_t> Ids(const MsgInfoList& entries) {
        std::vector<std::uint64_t> ids;
        for (const MSGINFO& entry : entries) {
            ids.push_back(entry.id);
        }
        return ids;
    }
    // The message has no id and is not in the cache yet. It joins through AddShortMsg,
    // AddShortMsgs or SendShortMsg, and a test that expects those to refuse has to free it itself.
    ShortMsg* NewMessage(ShortMsg::Status status, const wchar_t* number, const wchar_t* text) {
        ShortMsg* message = system_.NewShortMsg();
        message->SetStatus(status);
        message->SetNumber(number);
        message->SetMessage(text);
        message->SetDateLong(kMay20Noon);
        return message;
    }

    // Must be declared before system_, which is built from its target. Members are destroyed in
    // reverse order, so the system also goes before the phone it talks to.
    MessageTestPhone phone_{"127.0.0.91"};
    TShortMsgSystemImpl system_{phone_.Target()};
};

TEST_F(ShortMsgSystemTest, ListAllLoadsTheSamplePhoneIntoCacheAndLists) {
    phone_.Simulator().Store().UseSamplePhone(7);
    // A copy taken before the load, to compare the cache with.
    const std::map<std::int64_t, StoredSms> onPhone =
        phone_.With<SmsSection>([](SmsSection& sms) { return sms.Messages(); });
    ASSERT_GE(onPhone.size(), 2000u);

    ASSERT_EQ(system_.ListAll(), kListLoaded);
    EXPECT_TRUE(system_.IsLoaded());
    ASSERT_EQ(system_.GetCount(), static_cast<int>(onPhone.size()));
    int drafts = 0;
    for (int i = 0; i < system_.GetCount(); ++i) {
        const ShortMsg* message = system_.GetAt(i);
        const StoredSms& stored = onPhone.at(static_cast<std::int64_t>(message->GetId()));
        EXPECT_EQ(WideToUtf8(message->GetNumber()), stored.number);
        EXPECT_EQ(WideToUtf8(message->GetMessageW()), stored.text);
        EXPECT_EQ(message->GetDateLong(), static_cast<std::uint64_t>(stored.date));
        EXPECT_EQ(message->IsReaded(), stored.read);
        EXPECT_EQ(message->GetStorage(), stored.storage);
        drafts += message->GetStatus() == ShortMsg::kDraft;
    }
    EXPECT_EQ(system_.GetAt(system_.GetCount()), nullptr);
    EXPECT_EQ(system_.GetDraftEntryCount(), drafts);
    // The two lists split the cache between them: a message is either a draft or part of a
    // conversation, so the counts add up to GetCount().
    EXPECT_EQ(system_.GetConversationEntryCount(), system_.GetCount() - drafts);

    // Each number's entries stand together, newest first, without carrier prefix.
    const MsgInfoList conversations = Conversations();
    // Finds a number whose entries are split. When the number changes, the new one must not have
    // been seen before: 10086, 10086, 10010, 10086 would fail at the fourth entry, because the
    // insert finds 10086 already there.
    std::set<std::wstring> numbersSeen;
    const MSGINFO* previous = nullptr;
    for (const MSGINFO& entry : conversations) {
        // Searching backwards from position 0 can match at the very start alone, so a result of 0
        // means that the entry still has the prefix.
        EXPECT_NE(entry.number.rfind(L"+86", 0), 0u);
        EXPECT_EQ(entry.type, kMsgInfoShortMessage);
        if (previous && previous->number == entry.number) {
            // The dates are looked up in the cache by id. Equal dates are allowed, since messages
            // of one number can share a time.
            const std::uint64_t earlier = system_.FindShortMsgById(previous->id)->GetDateLong();
            EXPECT_GE(earlier, system_.FindShortMsgById(entry.id)->GetDateLong());
        } else {
            EXPECT_TRUE(numbersSeen.insert(entry.number).second) << "number split";
        }
        previous = &entry;
    }
    // Guards the test itself: with few numbers in the sample the grouping check would prove
    // little.
    EXPECT_GE(numbersSeen.size(), 100u);
}

TEST_F(ShortMsgSystemTest, FailedLoadsReportTheirFailureAndKeepTheCache) {
    // A system of its own that has never loaded, so the failure shows that IsLoaded stays false.
    // The cases below show the opposite, a loaded system that stays loaded.
    TShortMsgSystemImpl unreachable(phone_.LinkDown());
    EXPECT_EQ(unreachable.ListAll(), kListNoPhone);
    EXPECT_FALSE(unreachable.IsLoaded());

    const auto ids = Load({Sms(1, "10086", "one"), Sms(2, "10086", "two")});
    struct Case {
        const char* what;
        FaultSwitches faults;
        int result;
        int lastError;
    };
    // The three faults differ in how far the reply gets. With no reply at all there is no phone; a
    // body that cannot be decoded is a bad reply with an error code; a frame announcing 2^40 bytes
    // is a bad reply too, but leaves the last error alone.
    FaultSwitches closes;
    closes.end = vexa::phonesim::ConnectionEnd::kCloseBeforeReply;
    FaultSwitches garbage;
    garbage.garbageBody = true;
    FaultSwitches tooLong;
    tooLong.announcedLength = 1ULL << 40;
    for (const Case& c : {Case{"closed", closes, kListNoPhone, kUntouchedError},
                          Case{"undecodable", garbage, kListBadReply, err_protocol_decode_failed},
                          Case{"broken framing", tooLong, kListBadReply, kUntouchedError}}) {
        SCOPED_TRACE(c.what);
        phone_.Simulator().SetFaults(c.faults);
        // Reset for each case, or the decode error of the second would still be there when the
        // third expects none.
        korSetLastError(kUntouchedError);
        EXPECT_EQ(system_.ListAll(), c.result);
        EXPECT_EQ(korGetLastError(), c.lastError);
        EXPECT_TRUE(system_.IsLoaded());
        ASSERT_EQ(system_.GetCount(), 2);
        EXPECT_EQ(system_.GetAt(0)->GetId(), static_cast<std::uint64_t>(ids[0]));
        EXPECT_EQ(system_.GetConversationEntryCount(), 2);
    }
}

TEST_F(ShortMsgSystemTest, CancelEndsAWaitingLoadAtOnce) {
    Load({Sms(1, "10086", "kept")});
    FaultSwitches silent;
    silent.noReply = true;
    phone_.Simulator().SetFaults(silent);
    system_.CancelListAll();  // nothing pending: nothing happens

    const std::size_t before = phone_.RequestCount();
    auto loading = std::async(std::launch::async, [&] { return system_.ListAll(); });
    // Waits until the phone has received the request, so that the cancelling meets a load under
    // way and not one that has yet to start.
    ASSERT_TRUE(phone_.Simulator().Requests().WaitForCount(before + 1, 60s));
    const auto start = std::chrono::steady_clock::now();
    // The request is on its way; cancel until the wait has taken it.
    while (loading.wait_for(10ms) != std::future_status::ready) {
        // One call might come before the load has begun to wait and would then be lost, as with
        // the call above that had nothing to cancel. It is therefore repeated every 10 ms until
        // the load returns.
        system_.CancelListAll();
    }
    EXPECT_EQ(loading.get(), kListCancelled);
    // Ten seconds leaves room for a slow machine and is still half the reply wait, so a load that
    // ran into its timeout would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "not the reply wait of 20 s";
    EXPECT_EQ(system_.GetCount(), 1);
}

TEST_F(ShortMsgSystemTest, StoringKeepsTheMessageAndAnOutboxMessageIsStoredAsFailed) {
    Load({});
    ShortMsg* waiting = NewMessage(ShortMsg::kOutbox, L"+8613800000001", L"later");
    waiting->SetSendUseSim(3);
    ASSERT_TRUE(system_.AddShortMsg(waiting));

    const auto stores = phone_.Received(module_sms, sms_store);
    ASSERT_EQ(stores.size(), 1u);
    // The record differs from the message on three points: the status goes out as failed, the
    // storage is 1 although SIM 3 was chosen, and the id is 0 because the phone assigns it.
    const StoredSms sent = RecordsOf(stores[0]).at(0);
    EXPECT_EQ(sent.status, ShortMsg::kFailed);
    EXPECT_EQ(sent.storage, 1);
    EXPECT_EQ(sent.id, 0);

    EXPECT_EQ(waiting->GetStatus(), ShortMsg::kFailed);
    EXPECT_EQ(waiting->GetStorage(), 3);  // the message's own byte stays
    // The same object is now in the cache under the id the phone gave it, so the system holds the
    // pointer and the test must not delete it.
    EXPECT_EQ(system_.FindShortMsgById(waiting->GetId()), waiting);
    ASSERT_NE(OnPhone(static_cast<std::int64_t>(waiting->GetId())), nullptr);
    const std::optional<MSGINFO> entry = Entry(Conversations(), waiting->GetId());
    ASSERT_TRUE(entry);
    // The entry shows the number without +86, while the message was written with it.
    EXPECT_EQ(entry->number, L"13800000001");
    EXPECT_EQ(entry->status, kMsgInfoWaitingOrFailed);

    ShortMsg* draft = NewMessage(ShortMsg::kDraft, L"10086", L"draft");
    ASSERT_TRUE(system_.AddShortMsg(draft));
    EXPECT_EQ(system_.GetDraftEntryCount(), 1);
}

TEST_F(ShortMsgSystemTest, MessagesWithAnIdAreNeitherStoredNorSent) {
    Load({});
    // Owned by the test because the calls below refuse it and the cache does not take it.
    std::unique_ptr<ShortMsg> stored(NewMessage(ShortMsg::kDraft, L"10086", L"x"));
    stored->SetId(5);
    const std::size_t before = phone_.RequestCount();
    EXPECT_FALSE(system_.AddShortMsg(stored.get()));
    EXPECT_EQ(korGetLastError(), err_item_has_id);
    // Without this reset the error of AddShortMsg would remain, and the check after SendShortMsg
    // would pass even if that call set nothing.
    korSetLastError(kUntouchedError);
    EXPECT_FALSE(system_.SendShortMsg(stored.get()));
    EXPECT_EQ(korGetLastError(), err_item_has_id);
    EXPECT_FALSE(system_.AddShortMsgs({stored.get()}));
    // The refusals come before any traffic, for the single message as for the batch.
    EXPECT_EQ(phone_.RequestCount(), before);
    EXPECT_EQ(system_.GetCount(), 0);
}

TEST_F(ShortMsgSystemTest, SendingToOneAndToManyRecipientsDeliversAndCaches) {
    Load({});
    const std::vector<std::wstring> recipients = {L"13800000001", L"13800000002",
                                                  L"+8613800000003"};
    for (const std::wstring& number : recipients) {
        ShortMsg* message = NewMessage(ShortMsg::kOutbox, number.c_str(), L"见面再说");
        message->SetSendUseSim(2);
        ASSERT_TRUE(system_.SendShortMsg(message));
        EXPECT_EQ(message->GetStatus(), ShortMsg::kSent);
        // Looked up by the id the message received in sending, which shows that the phone's id was
        // written back into it.
        const StoredSms* delivered = OnPhone(static_cast<std::int64_t>(message->GetId()));
        ASSERT_NE(delivered, nullptr);
        EXPECT_EQ(delivered->status, ShortMsg::kSent);
        EXPECT_EQ(delivered->storage, 2);  // the SIM chosen
        EXPECT_EQ(Utf8ToWide(delivered->text), L"见面再说");
    }
    EXPECT_EQ(system_.GetCount(), 3);
    const MsgInfoList conversations = Conversations();
    ASSERT_EQ(conversations.size(), 3u);
    for (const MSGINFO& entry : conversations) {
        EXPECT_EQ(entry.status, kMsgInfoSent);
    }
    // The recipient written to first stands last in the list.
    EXPECT_EQ(conversations.back().number, L"13800000001");
}

TEST_F(ShortMsgSystemTest, AMessageThePhoneCouldNotSendIsCachedAsFailed) {
    Load({});
    ShortMsg* message = NewMessage(ShortMsg::kOutbox, L"nobody", L"lost");
    // A false result does not mean that the message was left alone: it now has an id, is marked
    // failed and belongs to the cache, so the caller must not free it.
    EXPECT_FALSE(system_.SendShortMsg(message));
    EXPECT_EQ(message->GetStatus(), ShortMsg::kFailed);
    ASSERT_EQ(system_.FindShortMsgById(message->GetId()), message);
    const MsgInfoList conversations = Conversations();
    ASSERT_EQ(conversations.size(), 1u);
    EXPECT_EQ(conversations.front().status, kMsgInfoWaitingOrFailed);

    // Sent again, it goes out as a new message and the failed one goes.
    const std::uint64_t failedId = message->GetId();
    message->SetNumber(L"13800000009");
    ASSERT_TRUE(system_.ResendShortMsg(message));
    EXPECT_EQ(system_.FindShortMsgById(failedId), nullptr);
    EXPECT_EQ(OnPhone(static_cast<std::int64_t>(failedId)), nullptr);
    // The new message replaces the failed one, so the count stays at 1.
    ASSERT_EQ(system_.GetCount(), 1);
    EXPECT_EQ(system_.GetAt(0)->GetStatus(), ShortMsg::kSent);
    EXPECT_NE(OnPhone(static_cast<std::int64_t>(system_.GetAt(0)->GetId())), nullptr);
}

TEST_F(ShortMsgSystemTest, WriteBacksReachThePhoneAndRefreshTheEntries) {
    const auto ids = Load({Sms(1, "10086", "unread", false), Sms(3, "10010", "draft")});
    ASSERT_TRUE(system_.SetReadStatus(static_cast<std::uint64_t>(ids[0]), true));
    EXPECT_TRUE(OnPhone(ids[0])->read);
    EXPECT_EQ(Entry(Conversations(), static_cast<std::uint64_t>(ids[0]))->read, 1u);

    // This is the cached object itself, so the setters change the cache at once. The phone and the
    // lists are checked after UpdateShortMsg.
    ShortMsg* draft = system_.FindShortMsgById(static_cast<std::uint64_t>(ids[1]));
    draft->SetMessage(L"now sent");
    draft->SetStatus(ShortMsg::kSent);
    ASSERT_TRUE(system_.UpdateShortMsg(draft));
    EXPECT_EQ(OnPhone(ids[1])->text, "now sent");
    // The new status moves the entry from the draft list to the conversations.
    EXPECT_EQ(system_.GetDraftEntryCount(), 0);
    const std::optional<MSGINFO> entry = Entry(Conversations(), static_cast<std::uint64_t>(ids[1]));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text, L"now sent");
    EXPECT_EQ(entry->status, kMsgInfoSent);

    // Only cached messages and ids are written back.
    ShortMsg loose;
    // It has the id of a cached message but is a different object, and the update is refused: for
    // UpdateShortMsg a matching id is not enough.
    loose.SetId(static_cast<std::uint64_t>(ids[0]));
    const std::size_t before = phone_.RequestCount();
    EXPECT_FALSE(system_.UpdateShortMsg(&loose));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    EXPECT_FALSE(system_.SetReadStatus(424242, true));
    EXPECT_EQ(phone_.RequestCount(), before);
}

TEST_F(ShortMsgSystemTest, DeletesRemoveMessagesFromPhoneCacheAndLists) {
    // One message for each index used below. The third is the draft, so the deletes touch both
    // lists, and the sixth is the one that must survive.
    const auto ids = Load({Sms(1, "1", "a"), Sms(2, "2", "b"), Sms(3, "3", "c"), Sms(1, "4", "d"),
                           Sms(5, "5", "e"), Sms(1, "6", "f")});
    const auto id = [&](int i) { return static_cast<std::uint64_t>(ids[i]); };

    // Four ways to delete, by pointer and by id, single and in a batch. Together they take indexes
    // 0 to 4.
    ASSERT_TRUE(system_.DeleteShortMsg(system_.FindShortMsgById(id(0))));
    ASSERT_TRUE(system_.DeleteShortMsgById(id(2)));
    ASSERT_TRUE(system_.DeleteShortMsgsById({id(1), id(3)}));
    ASSERT_TRUE(system_.DeleteShortMsgs({system_.FindShortMsgById(id(4))}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(OnPhone(ids[i]), nullptr) << i;
        EXPECT_EQ(system_.FindShortMsgById(id(i)), nullptr) << i;
    }
    EXPECT_EQ(system_.GetCount(), 1);
    EXPECT_EQ(system_.GetDraftEntryCount(), 0);
    EXPECT_EQ(Ids(Conversations()), std::vector<std::uint64_t>{id(5)});

    // One id that is not cached: nothing is sent.
    const std::size_t before = phone_.RequestCount();
    // The first id is cached and could be deleted, but a batch goes through whole or not at all,
    // so message 5 stays as well.
    EXPECT_FALSE(system_.DeleteShortMsgsById({id(5), 999}));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    EXPECT_FALSE(system_.DeleteShortMsgById(0));
    EXPECT_EQ(phone_.RequestCount(), before);
    EXPECT_EQ(system_.GetCount(), 1);
}

TEST_F(ShortMsgSystemTest, DeletingAScatteredHalfLeavesWhatAFreshLoadOfTheRestGives) {
    std::vector<StoredSms> messages;
    for (int i = 0; i < 10000; ++i) {
        // Numbers and dates repeat on purpose. There are 97 * 41 = 3977 pairs of number and minute
        // for 10000 messages, so many share both, and the order among such equals must match a
        // fresh load too. One message in five is a draft.
        messages.push_back(Sms(static_cast<std::uint8_t>(1 + i % 5), std::to_string(i % 97),
                               "text " + std::to_string(i % 13), i % 3 == 0,
                               kMay20Noon + (i % 41) * 60000));
    }
    Load(messages);
    std::vector<ShortMsg*> doomed;
    for (int i = 0; i < system_.GetCount(); ++i) {
        // Spreads the deletes instead of taking a block. 7919 ends in 9, so the last digit of the
        // product runs 0, 9, 8, 7 and so on: indexes ending in 0, 6, 7, 8 or 9 are chosen, five in
        // each ten, 5000 in all.
        if ((i * 7919) % 10 < 5) {
            doomed.push_back(system_.GetAt(i));
        }
    }
    // The pointers were all collected first, since deleting during the loop would shift the
    // indexes it reads by.
    ASSERT_TRUE(system_.DeleteShortMsgs(doomed));

    // A second system that loads what the phone has left is the yardstick: deleting in place must
    // give the same cache and the same lists, in the same order.
    TShortMsgSystemImpl fresh(phone_.Target());
    ASSERT_EQ(fresh.ListAll(), kListLoaded);
    ASSERT_EQ(system_.GetCount(), fresh.GetCount());
    ASSERT_EQ(system_.GetCount(), 5000);
    for (int i = 0; i < fresh.GetCount(); ++i) {
        ASSERT_EQ(system_.GetAt(i)->GetId(), fresh.GetAt(i)->GetId()) << i;
    }
    MsgInfoList conversations;
    fresh.GetConversationList(conversations);
    EXPECT_EQ(Ids(Conversations()), Ids(conversations));
    MsgInfoList drafts;
    fresh.GetDraftList(drafts);
    EXPECT_EQ(Ids(Drafts()), Ids(drafts));
}

TEST_F(ShortMsgSystemTest, ABatchReplyShortOfARecordChangesNothing) {
    const auto ids = Load({Sms(1, "1", "a"), Sms(1, "2", "b")});
    phone_.Simulator().Handlers().Register(
        module_sms, sms_delete, [](const Request& request, PhoneStore&) {
            // Answers a request for two messages with the first record alone. The reply is well
            // formed and its count of 1 fits its body, so the one thing wrong is that a record is
            // missing.
            const std::vector<StoredSms> records = RecordsOf(request);
            return Reply{1, 1, vexa::phonesim::EncodeSmsRecord(records.at(0))};
        });
    EXPECT_FALSE(system_.DeleteShortMsgsById(
        {static_cast<std::uint64_t>(ids[0]), static_cast<std::uint64_t>(ids[1])}));
    // Even the message that the reply did confirm stays: the cache changes for the full batch or
    // not at all.
    EXPECT_EQ(system_.GetCount(), 2);
    EXPECT_EQ(system_.GetConversationEntryCount(), 2);
}

TEST_F(ShortMsgSystemTest, DeleteAllTakesOkInAnyCase) {
    Load({Sms(1, "1", "a")});
    // "OKAY" checks that the whole word is compared and not just its start. "ok" has to come last
    // because it empties the cache that the refusals must leave at 1.
    for (const char* answer : {"no", "OKAY", "ok"}) {
        phone_.Simulator().Handlers().Register(
            module_sms, sms_delete_all, [answer](const Request&, PhoneStore&) {
                return Reply{1, 1, WireWriter().Text(answer).Take()};
            });
        const bool emptied = std::string(answer) == "ok";
        EXPECT_EQ(system_.DeleteAllShortMsgs(), emptied) << answer;
        EXPECT_EQ(system_.GetCount(), emptied ? 0 : 1) << answer;
    }
    // The cache is empty after a successful delete, and it also no longer counts as loaded.
    EXPECT_FALSE(system_.IsLoaded());
}

TEST_F(ShortMsgSystemTest, MarkingAConversationReadWritesItsMessagesBackInOneRequest) {
    // Three messages belong to 10086, the first of them written with +86. The third is read
    // already, so two need writing back, and the one from 10010 must stay unread.
    const auto ids = Load({Sms(1, "+8610086", "a", false), Sms(1, "10086", "b", false),
                           Sms(1, "10086", "c", true), Sms(1, "10010", "d", false)});
    system_.SetConversationRead(L"10086", true);
    const auto updates = phone_.Received(module_sms, sms_update);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].header.count, 2u);
    EXPECT_TRUE(OnPhone(ids[0])->read);
    EXPECT_TRUE(OnPhone(ids[1])->read);
    EXPECT_FALSE(OnPhone(ids[3])->read);
    for (const MSGINFO& entry : Conversations()) {
        EXPECT_EQ(entry.read, entry.number == L"10086" ? 1u : 0u);
    }
    // All read already: nothing is sent.
    system_.SetConversationRead(L"10086", true);
    EXPECT_EQ(phone_.Received(module_sms, sms_update).size(), 1u);
}

TEST_F(ShortMsgSystemTest, BatchStoreGivesEveryMessageItsIdAndCachesItOnceInOrder) {
    // Two messages are there first, so the batch must follow them at indexes 2, 3 and 4.
    Load({Sms(1, "1", "a"), Sms(3, "2", "b")});
    std::vector<ShortMsg*> batch;
    for (const wchar_t* text : {L"one", L"two", L"three"}) {
        batch.push_back(NewMessage(ShortMsg::kInbox, L"95555", text));
    }
    ASSERT_TRUE(system_.AddShortMsgs(batch));
    ASSERT_EQ(phone_.Received(module_sms, sms_store).size(), 1u);
    ASSERT_EQ(system_.GetCount(), 5);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        ShortMsg* message = batch[i];
        // Compares pointers: the cache holds the very objects passed in, in the order of the
        // batch.
        EXPECT_EQ(system_.GetAt(static_cast<int>(2 + i)), message);
        EXPECT_FALSE(message->IsTransient());
        EXPECT_EQ(system_.FindShortMsgById(message->GetId()), message);
        EXPECT_EQ(Utf8ToWide(OnPhone(static_cast<std::int64_t>(message->GetId()))->text),
                  message->GetMessageW());
    }
    // The loaded inbox message and the three of the batch make 4; the loaded draft stays in its
    // own list.
    EXPECT_EQ(system_.GetConversationEntryCount(), 4);
    EXPECT_EQ(system_.GetDraftEntryCount(), 1);
}

TEST_F(ShortMsgSystemTest, PushedMessagesJoinWhileOtherThreadsRead) {
    Load({Sms(1, "0", "a")});
    constexpr int kPushes = 400;
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    auto reader = std::async(std::launch::async, [&] {
        std::size_t rounds = 0;
        // The step sets reading after a full round, so the pushes begin once the reader has been
        // through the lists at least once. That is also why the round count below must be above 0.
        for (; !done; ++rounds, reading = true) {
            MsgInfoList entries;
            system_.GetConversationList(entries);
            // The list is fetched before the count. Messages are only added during this test, so
            // the count can be equal or higher by then, but not lower.
            EXPECT_LE(entries.size(),
                      static_cast<std::size_t>(system_.GetConversationEntryCount()));
            // A push may fall between GetCount and GetAt. The index then no longer names the last
            // message, but it still names a valid one.
            if (const ShortMsg* last = system_.GetAt(system_.GetCount() - 1)) {
                EXPECT_NE(last->GetId(), 0u);
            }
        }
        return rounds;
    });
    while (!reading) {
        std::this_thread::yield();
    }
    for (int i = 0; i < kPushes; ++i) {
        // The dates rise by one millisecond, so each push is newer than those before it and must
        // go to the front of its conversation.
        const ShortMsg* kept = TakePushedShortMessage(
            system_, Pushed(1000 + i, kMay20Noon + i, L"+8610086", L"pushed"));
        ASSERT_EQ(kept->GetId(), 1000u + i);
    }
    // Must be set before reader.get(), which waits for the loop to end.
    done = true;
    EXPECT_GT(reader.get(), 0u);
    EXPECT_EQ(system_.GetCount(), kPushes + 1);
    const MsgInfoList conversations = Conversations();
    ASSERT_EQ(conversations.size(), kPushes + 1u);
    EXPECT_EQ(conversations.front().number, L"10086");
    // The last push has i = 399, so its id is 1399.
    EXPECT_EQ(conversations.front().id, 1000u + kPushes - 1);  // the newest
    EXPECT_EQ(conversations.front().read, 0u);
}

TEST_F(ShortMsgSystemTest, MessagesPushedWhileALoadWaitsStayOnceEach) {
    Load({Sms(1, "1", "old")});
    // The phone holds its list back until the test has pushed.
    std::mutex mutex;
    std::condition_variable changed;
    // Two signals under one mutex: listing tells the test that the request has arrived, and pushed
    // tells the handler that it may answer.
    bool listing = false;
    bool pushed = false;
    phone_.Simulator().Handlers().Register(
        module_sms, sms_list, [&](const Request&, PhoneStore& store) {
            {
                // The inner block releases this mutex before the store is locked further down, so
                // the handler does not hold both at once.
                std::unique_lock lock(mutex);
                listing = true;
                changed.notify_all();
                // The wait is limited to 2 s, so a test that fails before it pushes does not leave
                // the handler waiting for good. The condition also covers a push that came before
                // the wait.
                changed.wait_for(lock, 2s, [&] { return pushed; });
            }
            Reply reply;
            // The store is read after the wait, so the list includes the message received in the
            // meantime.
            auto lock = store.Lock();
            for (const auto& [id, message] : store.Section<SmsSection>().Messages()) {
                reply.body += vexa::phonesim::EncodeSmsRecord(message);
                ++reply.count;
            }
            return reply;
        });
    auto loading = std::async(std::launch::async, [&] { return system_.ListAll(); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 2s, [&] { return listing; }));
    }
    // One message the phone's list will hold, one it will not.
    const StoredSms received = phone_.With<SmsSection>(
        [](SmsSection& sms) { return sms.Receive("10086", "in the list", kMay20Noon); });
    // This one reaches the system twice, as a push and in the list, and must be cached once. The
    // next arrives as a push alone, and the load must not drop it when it replaces the cache.
    TakePushedShortMessage(system_, Pushed(received.id, received.date, L"10086", L"in the list"));
    TakePushedShortMessage(system_, Pushed(777777, kMay20Noon, L"10010", L"not listed"));
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the change cannot slip in between the handler's check of the
        // flag and its going to sleep.
        pushed = true;
    }
    changed.notify_all();
    ASSERT_EQ(loading.get(), kListLoaded);
    // The old message, the one in both places and the one that was only pushed. A duplicate would
    // give 4 and a lost push 2.
    EXPECT_EQ(system_.GetCount(), 3);
    EXPECT_NE(system_.FindShortMsgById(static_cast<std::uint64_t>(received.id)), nullptr);
    EXPECT_NE(system_.FindShortMsgById(777777), nullptr);
    EXPECT_EQ(system_.GetConversationEntryCount(), 3);
}

}  // namespace
