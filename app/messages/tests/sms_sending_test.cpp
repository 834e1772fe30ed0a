// The compose box's rules and phone operations without its window: the counter, the list of
// failed numbers, and sending and storing drafts against the simulated phone.
#include "app/messages/sms_sending.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/messages/quick_reply_wnd.h"
#include "app/messages/sms_counter.h"
#include "app/messages/tests/messages_phone.h"
#include "common/short_msg.h"

namespace vexa::messages::test {
namespace {

std::wstring Repeat(wchar_t c, int n) {
    return std::wstring(static_cast<std::size_t>(n), c);
}

TEST(SmsCounter, RemainingAndPartsByRule) {
    struct Case {
        std::wstring text;
        int remaining, parts;
    };
    const std::vector<Case> cases = {
        {L"", 160, 0},
        {L"a", 159, 1},
        {Repeat(L'a', 160), 0, 1},
        {Repeat(L'a', 161), 145, 2},
        {L"中", 69, 1},
        {Repeat(L'中', 70), 0, 1},
        {Repeat(L'中', 71), 63, 2},
        // One CJK character turns a Latin text to the wide rule at once.
        {Repeat(L'a', 100), 60, 1},
        {Repeat(L'a', 100) + L"中", 33, 2},
        // A character above U+FFFF is two UTF-16 units, as the phone counts it, under
        // either rule; the ANSI code page holds neither of its units.
        {L"\U0001F600", 158, 1},
        {Repeat(L'\U0001F600', 80), 0, 1},
        {Repeat(L'\U0001F600', 81), 144, 2},
        {L"中\U0001F600", 67, 1},
        {Repeat(L'中', 69) + L"\U0001F600", 63, 2},
    };
    for (const Case& c : cases) {
        const SmsCount count = CountSms(c.text);
        EXPECT_EQ(count.remaining, c.remaining) << c.text.size();
        EXPECT_EQ(count.parts, c.parts) << c.text.size();
        EXPECT_FALSE(count.atLimit);
    }
    EXPECT_TRUE(CountSms(Repeat(L'a', kSmsMaxChars)).atLimit);
    EXPECT_TRUE(CountSms(Repeat(L'中', kSmsMaxChars)).atLimit);
}

TEST(FailedNumbers, BreakAfterFirstAndEveryThirdFollowing) {
    const std::vector<std::pair<std::vector<std::wstring>, std::wstring>> cases = {
        {{L"1"}, L"1"},
        {{L"1", L"2"}, L"1,\n2"},
        {{L"1", L"2", L"3", L"4"}, L"1,\n2,3,4"},
        {{L"1", L"2", L"3", L"4", L"5"}, L"1,\n2,3,4,\n5"},
    };
    for (const auto& [numbers, expected] : cases) {
        std::wstring list;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            AppendFailedNumber(list, numbers[i], static_cast<int>(i));
        }
        FinishFailedNumbers(list);
        EXPECT_EQ(list, expected);
    }
}

TEST(ComposeTexts, FormatsAndContactInsertion) {
    EXPECT_EQ(FillFormat(L"剩余%d字，共%d条短信", {L"159", L"1"}), L"剩余159字，共1条短信");
    EXPECT_EQ(FillFormat(L"正在发送短信(To %s)", {L"10086"}), L"正在发送短信(To 10086)");
    EXPECT_EQ(FillFormat(L"100%% %d", {L"3"}), L"100%% 3");
    EXPECT_EQ(ContactInsertText({{L"张三", L"138"}, {L"李四", L"139"}}), L"李四<139>;张三<138>;");
    EXPECT_EQ(ContactInsertText({}), L"");
}

class SmsSendingTest : public MessagesPhoneTest {
  protected:
    SmsSendingTest() : MessagesPhoneTest("127.0.0.146") {}

    void SetUp() override {
        MessagesPhoneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        RemoveAllSms();
        ASSERT_EQ(session_->GetShortMsgSystem()->ListAll(), 0);
        messages_ = session_->GetShortMsgSystem();
    }
    std::vector<phonesim::StoredSms> Stored() {
        auto lock = phone_.Store().Lock();
        std::vector<phonesim::StoredSms> all;
        for (const auto& [id, message] :
             phone_.Store().Section<phonesim::SmsSection>().Messages()) {
            all.push_back(message);
        }
        return all;
    }

    TShortMsgSystem* messages_ = nullptr;
};

TEST_F(SmsSendingTest, ManyRecipientsSendAsSentWithTheSimAndListTheFailedOne) {
    std::vector<std::wstring> reported;
    ManySendHooks hooks;
    hooks.pauseMs = 0;
    // The phone's reply to the second message is broken, so that send counts as failed.
    hooks.beforeSend = [&](const std::wstring& number) {
        reported.push_back(number);
        phonesim::FaultSwitches faults;
        faults.garbageBody = reported.size() == 2;
        phone_.SetFaults(faults);
    };
    const ManySendResult result = SendSmsToMany(*messages_, {L"10086", L"10010", L"+8613800000000"},
                                                L"hello", kSendSim2, hooks);
    phone_.SetFaults({});
    EXPECT_FALSE(result.allOk);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.attempted, 3);
    EXPECT_EQ(result.sent, 2);
    EXPECT_EQ(result.failedNumbers, L"10010");
    EXPECT_EQ(reported, (std::vector<std::wstring>{L"10086", L"10010", L"+8613800000000"}));
    // The phone filed every message it got (the broken reply came after the filing) as sent,
    // on the second SIM card.
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 3u);
    for (const auto& message : stored) {
        EXPECT_EQ(message.status, phonesim::kSmsSent);
        EXPECT_EQ(message.storage, 3);
        EXPECT_EQ(message.text, "hello");
    }
}

TEST_F(SmsSendingTest, StopBeforeTheNextRecipient) {
    int asked = 0;
    ManySendHooks hooks;
    hooks.pauseMs = 0;
    hooks.shouldStop = [&] { return ++asked > 1; };
    const ManySendResult result =
        SendSmsToMany(*messages_, {L"10086", L"10010", L"10000"}, L"hi", kSendDefault, hooks);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.sent, 1);
    EXPECT_EQ(result.attempted, 1);
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_EQ(Stored()[0].storage, 1);
}

TEST_F(SmsSendingTest, DraftsAreAddedUpdatedOrStoredAnewWhenGone) {
    ASSERT_TRUE(AddDraft(*messages_, L"", L"no number"));
    auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, phonesim::kSmsDraft);
    EXPECT_EQ(stored[0].number, "");
    const std::uint64_t id = static_cast<std::uint64_t>(stored[0].id);

    ASSERT_TRUE(UpdateDraft(*messages_, id, L"10086", L"edited"));
    stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].number, "10086");
    EXPECT_EQ(stored[0].text, "edited");
    EXPECT_EQ(stored[0].status, phonesim::kSmsDraft);

    // A draft that is gone is stored anew rather than lost.
    ASSERT_TRUE(UpdateDraft(*messages_, 987654, L"10010", L"kept"));
    stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].text, "kept");
    EXPECT_EQ(stored[1].status, phonesim::kSmsDraft);
}

}  // namespace
}  // namespace vexa::messages::test
