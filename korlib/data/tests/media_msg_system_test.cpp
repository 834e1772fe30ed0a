// The multimedia-message system against the phone simulator: header lists, bodies fetched
// and decoded through the MMS library, storing, writing back, deleting and sending, and the
// temporary files that decoding passes through.
#include "korlib/data/media_msg_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/time_convert.h"
#include "korlib/data/module_table.h"
#include "korlib/data/tests/message_test_phone.h"
#include "korlib/data/tests/scoped_temp_folder.h"
#include "outside/mirel/mirel.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using namespace std::chrono_literals;
using vexa::MMS;
using vexa::phonesim::EncodeTextMms;
using vexa::phonesim::FaultSwitches;
using vexa::phonesim::MmsHeaders;
using vexa::phonesim::MmsSection;
using vexa::phonesim::StoredMms;
using vexa::test::kUntouchedError;
using vexa::test::MessageTestPhone;
using vexa::test::ScopedTempFolder;
using vexa::text::Utf8ToWide;

constexpr std::int64_t kMay20Noon = 1716206400;  // 2024-05-20 12:00 UTC, in seconds

// Messages from MMS_NewMediaMsg go back through the library's own free function rather than
// through delete.
struct MediaMsgFree {
    void operator()(MediaMsg* message) const { MMS_FreeMediaMsg(message); }
};
using OwnedMediaMsg = std::unique_ptr<MediaMsg, MediaMsgFree>;

// A composed message with one slide of text.
OwnedMediaMsg Composed(const wchar_t* to, const wchar_t* subject, const wchar_t* text) {
    // The owner is in place before anything else is built. The slide is handed over by AddSlide
    // and is not released here.
    OwnedMediaMsg message(MMS_NewMediaMsg());
    message->SetTo(to);
    message->SetSubject(subject);
    message->SetDate(kMay20Noon);
    MmsSlide* slide = MMS_NewSlide();
    slide->text = text;
    slide->textKind = MMS_SLIDE_TEXT;
    message->AddSlide(slide);
    return message;
}

// The sender, subject and date go only into the encoded body; the headers member of the stored
// message is left unset here. Box 1 holds received messages, and the status is read unless a test
// asks otherwise.
StoredMms Received(std::string from, std::string subject, std::string text,
                   std::uint8_t status = vexa::phonesim::kMmsRead) {
    MmsHeaders headers;
    headers.from = std::move(from);
    headers.subject = std::move(subject);
    headers.date = kMay20Noon;
    StoredMms message;
    message.box = 1;
    message.status = status;
    message.body = EncodeTextMms(headers, text);
    return message;
}

// The fixture pairs one simulated phone with one system under test. Tests put messages straight
// into the phone's section, act through system_, and then look at the phone again to see what
// really arrived.
class MediaMsgSystemTest : public ::testing::Test {
  protected:
    // Sets a known last error before each test, so an error left by an earlier test cannot be
    // mistaken for a new one.
    void SetUp() override { korSetLastError(kUntouchedError); }

    // Returns the ids in the order of the given messages and leaves system_ with a fresh list. An
    // empty argument still lists, which gives the sending and storing tests a loaded but empty
    // cache.
    std::vector<std::int64_t> Load(const std::vector<StoredMms>& messages) {
        std::vector<std::int64_t> ids;
        phone_.With<MmsSection>([&](MmsSection& mms) {
            for (const StoredMms& message : messages) {
                ids.push_back(mms.Store(message).id);
            }
        });
        EXPECT_EQ(system_.ListAll(), kListLoaded);
        return ids;
    }
    // Hands out a copy, so the result can be checked after the callback has ended; a deleted or
    // unknown id gives nothing.
    std::optional<StoredMms> OnPhone(std::int64_t id) {
        return phone_.With<MmsSection>([&](MmsSection& mms) -> std::optional<StoredMms> {
            const StoredMms* stored = mms.Find(id);
            return stored ? std::optional<StoredMms>(*stored) : std::nullopt;
        });
    }
    MMS* Cached(std::int64_t id) { return system_.FindMMSById(static_cast<std::uint64_t>(id)); }
    MsgInfoList Conversations() {
        MsgInfoList entries;
        system_.GetConversationList(entries);
        return entries;
    }
    MMS* NewComposed(const wchar_t* to, const wchar_t* subject, const wchar_t* text) {
        MMS* message = system_.NewMMS();
        // The composed MediaMsg is freed as soon as this check ends, so callers go on with the
        // returned MMS and never with the MediaMsg passed in.
        EXPECT_TRUE(message->SetInnerObject(Composed(to, subject, text).get()));
        return message;
    }

    // The members depend on their order: temp_ needs the root of folders_, and system_ needs the
    // target of phone_. Destruction runs backwards, so the system goes before its phone and the
    // temporary folder before its parent.
    vexa::test::TempFolders folders_;
    ScopedTempFolder temp_{folders_.root() + "/temp"};
    MessageTestPhone phone_{"127.0.0.92"};
    TMediaMsgSystemImpl system_{phone_.Target()};
};

TEST_F(MediaMsgSystemTest, ListAllLoadsTheHeadersOfTheSamplePhone) {
    phone_.Simulator().Store().UseSamplePhone(3);
    const auto onPhone = phone_.With<MmsSection>([](MmsSection& mms) { return mms.Messages(); });
    // Keeps the loop below from passing on an empty or tiny list.
    ASSERT_GE(onPhone.size(), 20u);

    ASSERT_EQ(system_.ListAll(), kListLoaded);
    ASSERT_EQ(system_.GetCount(), static_cast<int>(onPhone.size()));
    int drafts = 0;
    for (int i = 0; i < system_.GetCount(); ++i) {
        const MMS* message = system_.GetAt(i);
        // The map is keyed by message id, and at() throws for an id the phone does not hold, so an
        // invented message fails the test.
        const StoredMms& stored = onPhone.at(static_cast<std::int64_t>(message->GetId()));
        EXPECT_EQ(message->GetBox(), stored.box);
        EXPECT_EQ(message->GetStatus(), stored.status);
        EXPECT_EQ(message->GetSubject(), Utf8ToWide(stored.headers.subject));
        EXPECT_EQ(message->GetFromAddress(), Utf8ToWide(stored.headers.from));
        EXPECT_EQ(message->GetToAddress(), Utf8ToWide(stored.headers.to));
        EXPECT_EQ(message->GetAffixSize(), 0u);  // headers only
        // The date in seconds is the same instant as the header's milliseconds.
        SYSTEMTIME expected;
        MillisecondsToSystemTime(stored.headers.date * 1000, &expected);
        const SYSTEMTIME date = message->GetDate();
        EXPECT_EQ(date.wYear, expected.wYear);
        EXPECT_EQ(date.wDay, expected.wDay);
        EXPECT_EQ(date.wHour, expected.wHour);
        EXPECT_EQ(date.wSecond, expected.wSecond);
        // Adds one for each message in box 3, the drafts box.
        drafts += message->GetBox() == 3;
    }
    EXPECT_EQ(system_.GetDraftEntryCount(), drafts);
    // Drafts are kept out of the conversations, so the two counts add up to the whole list: 20
    // messages with 4 drafts would leave 16 entries.
    EXPECT_EQ(system_.GetConversationEntryCount(), system_.GetCount() - drafts);
    for (const MSGINFO& entry : Conversations()) {
        EXPECT_EQ(entry.type, kMsgInfoMediaMessage);
        // rfind with position 0 is a starts-with check: the conversation entries carry numbers
        // without the country prefix.
        EXPECT_NE(entry.number.rfind(L"+86", 0), 0u);
    }
}

TEST_F(MediaMsgSystemTest, LoadContentFetchesAndDecodesTheBody) {
    const auto ids = Load({Received("+8613800000001", "周末", "一起去爬山")});
    // What the list said, until the body is decoded.
    phone_.With<MmsSection>([&](MmsSection& mms) { mms.Find(ids[0])->headers.subject = "listed"; });
    // Load has already listed the old subject, so a second list is needed to pick up the changed
    // one. The message is looked up only afterwards.
    ASSERT_EQ(system_.ListAll(), kListLoaded);
    MMS* message = Cached(ids[0]);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->GetSubject(), L"listed");
    // The time comes from the decoded body and stays 0 while only the headers are known; after
    // LoadContent it is the date that Received encoded.
    EXPECT_EQ(message->GetTime(), 0);

    ASSERT_EQ(system_.LoadContent(message), 1);
    ASSERT_NE(message->GetInnerObject(), nullptr);
    // The body's own subject replaces the listed one, which shows that the values now come from
    // decoding.
    EXPECT_STREQ(message->GetSubject(), L"周末");
    EXPECT_STREQ(message->GetFromAddress(), L"+8613800000001");
    EXPECT_EQ(message->GetTime(), kMay20Noon);
    MediaMsg* decoded = message->GetInnerObject();
    ASSERT_EQ(decoded->GetSlideCount(), 1);
    EXPECT_EQ(decoded->GetSlide(0)->text, L"一起去爬山");
    EXPECT_GT(message->GetAffixSize(), 0u);
    // Decoding passes through the temporary folder and must leave nothing there.
    EXPECT_TRUE(temp_.IsEmpty());
}

TEST_F(MediaMsgSystemTest, ABodyThatDoesNotDecodeIsKeptAndReportedAsAFailure) {
    for (const std::size_t size : {500u, 1500u}) {
        StoredMms broken = Received("10086", "x", "y");
        broken.body = std::string(size, '\x8C');
        // Each pass stores one more message and lists again, so the id and the pointer are taken
        // anew.
        const auto ids = Load({broken});
        MMS* message = Cached(ids[0]);
        EXPECT_EQ(system_.LoadContent(message), 0) << size;
        // The fetch itself worked, so the size is that of the raw body, 500 or 1500 bytes,
        // although LoadContent returned 0 and there is no decoded object.
        EXPECT_EQ(message->GetAffixSize(), size);
        EXPECT_EQ(message->GetInnerObject(), nullptr);
        EXPECT_FALSE(message->Unpack());  // still not decoded
        EXPECT_TRUE(temp_.IsEmpty());
    }
}

TEST_F(MediaMsgSystemTest, LoadContentFailsWithoutPhoneOrWhenCancelled) {
    const auto ids = Load({Received("10086", "x", "y")});
    // A second system with its own target; it is given a message cached by system_, so only the
    // missing link can make the load fail.
    TMediaMsgSystemImpl unreachable(phone_.LinkDown());
    EXPECT_EQ(unreachable.LoadContent(Cached(ids[0])), 0);
    EXPECT_EQ(unreachable.ListAll(), kListNoPhone);

    FaultSwitches silent;
    // The phone takes the request but never answers, which keeps LoadContent waiting. It therefore
    // has to run on another thread while this one cancels.
    silent.noReply = true;
    phone_.Simulator().SetFaults(silent);
    // Counted before the thread starts; otherwise its request could already be included and the
    // wait below would look for one too many.
    const std::size_t before = phone_.RequestCount();
    auto loading =
        std::async(std::launch::async, [&] { return system_.LoadContent(Cached(ids[0])); });
    ASSERT_TRUE(phone_.Simulator().Requests().WaitForCount(before + 1, 60s));
    // Waits until the request has reached the phone and then cancels every 10 ms until the load
    // returns, so the test does not hang on one cancel hitting the right moment.
    while (loading.wait_for(10ms) != std::future_status::ready) {
        system_.CancelRequest();
    }
    EXPECT_EQ(loading.get(), 0);
    EXPECT_EQ(Cached(ids[0])->GetInnerObject(), nullptr);
}

TEST_F(MediaMsgSystemTest, AComposedMessageIsStoredWithTheHeadersThePhoneReadsFromIt) {
    Load({});
    MMS* draft = NewComposed(L"13800000001;13800000002", L"照片", L"看看这个");
    // Setting the inner object must not leave temporary files behind either.
    EXPECT_TRUE(temp_.IsEmpty());
    ASSERT_TRUE(system_.AddMMS(draft));
    ASSERT_NE(draft->GetId(), 0u);
    // The cache holds the very object that was added, now with the id it was given, and not a
    // second one.
    EXPECT_EQ(Cached(static_cast<std::int64_t>(draft->GetId())), draft);

    const std::optional<StoredMms> stored = OnPhone(static_cast<std::int64_t>(draft->GetId()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->headers.subject, "照片");
    EXPECT_EQ(stored->headers.to, "13800000001;13800000002");
    // The test never chose a box: a new composed message is stored as a draft.
    EXPECT_EQ(stored->box, 3);
    MsgInfoList drafts;
    system_.GetDraftList(drafts);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts.front().number, L"13800000001;13800000002");
    EXPECT_EQ(drafts.front().text, L"照片");

    // A message with an id is not stored again.
    const std::size_t before = phone_.RequestCount();
    // This message is refused and never enters the cache, so the test has to free it itself.
    std::unique_ptr<MMS> stray(system_.NewMMS());
    stray->SetId(9);
    EXPECT_FALSE(system_.AddMMS(stray.get()));
    EXPECT_EQ(korGetLastError(), err_item_has_id);
    // The refusal comes before any request is made.
    EXPECT_EQ(phone_.RequestCount(), before);
}

TEST_F(MediaMsgSystemTest, WriteBacksAndDeletesReachThePhone) {
    const auto ids = Load(
        {Received("10086", "a", "1"), Received("10010", "b", "2"), Received("10000", "c", "3")});
    MMS* first = Cached(ids[0]);
    // Received stored it as read, so unread is a real change for the phone to record.
    first->SetStatus(vexa::phonesim::kMmsUnread);
    ASSERT_TRUE(system_.UpdateMMS(first));
    EXPECT_EQ(OnPhone(ids[0])->status, vexa::phonesim::kMmsUnread);
    EXPECT_FALSE(OnPhone(ids[0])->body.empty());  // the header-only write-back keeps it

    // One delete goes by object and one by id; both must remove the message from the phone and
    // from the cache. The pointer is not used after this.
    ASSERT_TRUE(system_.DeleteMMS(first));
    ASSERT_TRUE(system_.DeleteMMSById(static_cast<std::uint64_t>(ids[1])));
    EXPECT_FALSE(OnPhone(ids[0]));
    EXPECT_FALSE(OnPhone(ids[1]));
    EXPECT_EQ(system_.GetCount(), 1);
    EXPECT_EQ(system_.GetConversationEntryCount(), 1);

    const std::size_t before = phone_.RequestCount();
    // Neither this message nor the id 12345 is in the cache, so all three calls fail locally,
    // without a request.
    MMS loose;
    EXPECT_FALSE(system_.UpdateMMS(&loose));
    EXPECT_FALSE(system_.DeleteMMS(&loose));
    EXPECT_FALSE(system_.DeleteMMSById(12345));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    EXPECT_EQ(phone_.RequestCount(), before);
}

TEST_F(MediaMsgSystemTest, SendingDeliversAndTheSimChoiceTravelsWithIt) {
    Load({});
    MMS* message = NewComposed(L"13800000001", L"hi", L"there");
    EXPECT_EQ(message->GetStorage(), 1u);
    // The choice is kept in the storage value, which starts at 1 for a new message.
    system_.SetSendUseSim(3, message);
    EXPECT_EQ(message->GetStorage(), 3u);
    EXPECT_EQ(message->GetBox(), 3);  // nothing else changed
    ASSERT_TRUE(system_.SendMMS(message));
    EXPECT_EQ(message->GetBox(), 2);
    // Sending also takes the message into the cache, so no AddMMS is needed first. It moves from
    // box 3 to box 2.
    EXPECT_EQ(Cached(static_cast<std::int64_t>(message->GetId())), message);
    const auto sends = phone_.Received(module_mms, mms_send);
    ASSERT_EQ(sends.size(), 1u);
    // The last byte of the send request carries the storage value, here 3; the message sent below
    // without a choice ends in 1.
    EXPECT_EQ(sends[0].body.back(), '\x03');
    EXPECT_EQ(OnPhone(static_cast<std::int64_t>(message->GetId()))->box, 2);
    EXPECT_EQ(Conversations().front().status, kMsgInfoSent);

    // A new message that was never given a SIM goes out with the default byte.
    MMS* plain = NewComposed(L"13800000002", L"", L"x");
    ASSERT_TRUE(system_.SendMMS(plain));
    EXPECT_EQ(phone_.Received(module_mms, mms_send).back().body.back(), '\x01');
}

TEST_F(MediaMsgSystemTest, AFailedSendKeepsTheMessageOnceAsFailed) {
    Load({});
    MMS* message = NewComposed(L"nobody", L"", L"x");
    // The link works here; it is the send to this recipient that fails. The message still enters
    // the cache, in box 5 instead of box 2.
    EXPECT_FALSE(system_.SendMMS(message));
    EXPECT_EQ(message->GetBox(), 5);
    EXPECT_EQ(system_.GetCount(), 1);
    EXPECT_EQ(Conversations().front().status, kMsgInfoWaitingOrFailed);

    // No answer at all: the message is kept as failed, and sending it again from the cache
    // does not take it in twice.
    FaultSwitches closes;
    closes.end = vexa::phonesim::ConnectionEnd::kCloseBeforeReply;
    phone_.Simulator().SetFaults(closes);
    MMS* unanswered = NewComposed(L"13800000001", L"", L"y");
    EXPECT_FALSE(system_.SendMMS(unanswered));
    EXPECT_EQ(unanswered->GetBox(), 5);
    EXPECT_EQ(system_.GetCount(), 2);
    // The message is already cached from the first try, so the count stays at 2 and does not
    // become 3.
    EXPECT_FALSE(system_.SendMMS(unanswered));
    EXPECT_EQ(system_.GetCount(), 2);
    EXPECT_EQ(system_.GetConversationEntryCount(), 2);

    phone_.Simulator().SetFaults({});
    // A failed message can be sent again as the same object once the phone answers; it keeps its
    // one place in the list.
    ASSERT_TRUE(system_.SendMMS(unanswered));
    EXPECT_EQ(system_.GetCount(), 2);
    EXPECT_EQ(system_.GetConversationEntryCount(), 2);
}

TEST_F(MediaMsgSystemTest, MarkingAConversationWritesBackItsReceivedMessages) {
    // The first two senders are one number with and without the prefix, so they form one
    // conversation; the third must stay untouched.
    const auto ids = Load({Received("+8613800000001", "a", "1"), Received("13800000001", "b", "2"),
                           Received("13900000009", "c", "3")});
    system_.SetConversationRead(L"13800000001", false);
    EXPECT_EQ(OnPhone(ids[0])->status, vexa::phonesim::kMmsUnread);
    EXPECT_EQ(OnPhone(ids[1])->status, vexa::phonesim::kMmsUnread);
    EXPECT_EQ(OnPhone(ids[2])->status, vexa::phonesim::kMmsRead);
    // One write-back for each message that changed: two of the three.
    EXPECT_EQ(phone_.Received(module_mms, mms_update).size(), 2u);
    for (const MSGINFO& entry : Conversations()) {
        // Read is 0 for the marked conversation and 1 for the other, so the cached entries agree
        // with the phone.
        EXPECT_EQ(entry.read, entry.number == L"13800000001" ? 0u : 1u);
    }
    system_.SetConversationRead(L"13800000001", false);  // nothing left to change
    EXPECT_EQ(phone_.Received(module_mms, mms_update).size(), 2u);
}

}  // namespace
