// The message systems as a session hands them out: a Wi-Fi session straight to the
// simulated phone, the systems' requests reaching it, and a short message the phone pushes
// arriving in the cache and the lists and at the new-message callback.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "phonesim/modules/mms_section.h"
#include "phonesim/modules/sms_section.h"
#include "phonesim/simulator.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

using namespace std::chrono_literals;
using vexa::phonesim::SmsSection;

constexpr const char* kPhoneAddress = "127.0.0.94";

// What the new-message callback was given, for the test thread to wait for.
std::mutex pushMutex;
std::condition_variable pushArrived;
vexa::ShortMsg* pushedMessage = nullptr;

int OnPush(int event, void* data) {
    if (event == 3) {
        std::lock_guard lock(pushMutex);
        pushedMessage = static_cast<vexa::ShortMsg*>(data);
        pushArrived.notify_all();
    }
    return 0;
}

class MessageSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    MessageSessionTest() : SimulatedWifiSessionTest(kPhoneAddress, 4) {}
};

TEST_F(MessageSessionTest, TheSessionsSystemsReachThePhoneAndPushedMessagesJoinThem) {
    vexa::TShortMsgSystem* sms = session_->GetShortMsgSystem();
    ASSERT_NE(sms, nullptr);
    EXPECT_EQ(session_->GetShortMsgSystem(), sms);
    ASSERT_EQ(sms->ListAll(), kListLoaded);
    const std::size_t onPhone = [&] {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<SmsSection>().Messages().size();
    }();
    EXPECT_EQ(sms->GetCount(), static_cast<int>(onPhone));

    session_->SetPushCallback(vexa::kPushNewMessages, OnPush);
    const vexa::phonesim::StoredSms received = [&] {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<SmsSection>().Receive("+8613800000001", "到了吗");
    }();
    ASSERT_TRUE(phone_.PushShortMessage(
        {received.id, received.date, 0, received.status, received.number, received.text}));
    {
        std::unique_lock lock(pushMutex);
        ASSERT_TRUE(pushArrived.wait_for(lock, 2s, [] { return pushedMessage != nullptr; }));
    }
    EXPECT_EQ(sms->FindShortMsgById(static_cast<std::uint64_t>(received.id)), pushedMessage);
    EXPECT_STREQ(pushedMessage->GetMessageW(), L"到了吗");
    EXPECT_FALSE(pushedMessage->IsReaded());
    MsgInfoList conversations;
    sms->GetConversationList(conversations);
    const auto entry =
        std::find_if(conversations.begin(), conversations.end(),
                     [&](const MSGINFO& e) { return e.id == pushedMessage->GetId(); });
    ASSERT_NE(entry, conversations.end());
    EXPECT_EQ(entry->number, L"13800000001");
    EXPECT_EQ(entry->read, 0u);

    vexa::TMediaMsgSystem* mms = session_->GetMediaMsgSystem();
    ASSERT_NE(mms, nullptr);
    ASSERT_EQ(mms->ListAll(), kListLoaded);
    ASSERT_GT(mms->GetCount(), 0);
    EXPECT_EQ(mms->LoadContent(mms->GetAt(0)), 1);

    // Once the link is down, loads fail and keep what was loaded.
    const int cached = sms->GetCount();
    session_->Close();
    EXPECT_EQ(sms->ListAll(), kListNoPhone);
    EXPECT_EQ(sms->GetCount(), cached);
    EXPECT_TRUE(sms->IsLoaded());
    EXPECT_EQ(mms->ListAll(), kListNoPhone);
}

}  // namespace
