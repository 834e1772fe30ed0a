// A phone that stops answering in a USB session: the first request that waits out its time
// marks the phone as gone, and every request after it fails at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/korlib.h"
#include "common/short_msg.h"
#include "common/short_msg_system.h"
#include "korlib/connect/tests/phone_process_session.h"

namespace korlib_test {
namespace {

using namespace std::chrono_literals;

constexpr int kMessages = 3000;
// The messages page deletes this many per request.
constexpr std::size_t kPageBatch = 30;

using StoppedPhoneTest = PhoneProcessSessionTest;

TEST_F(StoppedPhoneTest, DeletingThreeThousandMessagesEndsWithAnErrorWithinAMinute) {
    vexa::TShortMsgSystem* messages = session_->GetShortMsgSystem();
    ASSERT_NE(messages, nullptr);
    for (int made = 0; made < kMessages;) {
        std::vector<std::unique_ptr<vexa::ShortMsg>> batch;
        for (; made < kMessages && batch.size() < 300; ++made) {
            batch.emplace_back(messages->NewShortMsg());
            batch.back()->SetNumber(L"13800138000");
            batch.back()->SetMessage((L"message " + std::to_wstring(made)).c_str());
        }
        std::vector<vexa::ShortMsg*> adding;
        for (const auto& message : batch) {
            adding.push_back(message.get());
        }
        ASSERT_TRUE(messages->AddShortMsgs(adding));
        for (auto& message : batch) {
            message.release();  // the cache keeps them
        }
    }
    ASSERT_EQ(messages->ListAll(), 0);
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < messages->GetCount(); ++i) {
        ids.push_back(messages->GetAt(i)->GetId());
    }
    ASSERT_GE(ids.size(), static_cast<std::size_t>(kMessages));

    ASSERT_TRUE(phone_.Pause());
    korSetLastError(0);
    std::size_t batches = 0;
    std::size_t deleted = 0;
    // As a caller that does not look at the session between its requests.
    ASSERT_TRUE(EndsWithin(
        [&] {
            for (std::size_t first = 0; first < ids.size(); first += kPageBatch) {
                const std::size_t end = std::min(ids.size(), first + kPageBatch);
                ++batches;
                deleted += messages->DeleteShortMsgsById({ids.begin() + first, ids.begin() + end})
                               ? end - first
                               : 0;
            }
        },
        60s))
        << "the delete still waited on the stopped phone after a minute";
    EXPECT_EQ(batches, (ids.size() + kPageBatch - 1) / kPageBatch);
    EXPECT_EQ(deleted, 0u);
    EXPECT_EQ(korGetLastError(), err_reply_timeout);
    // The session says the phone is gone, which the device check passes on to the pages.
    EXPECT_FALSE(session_->IsConnected());
    EXPECT_EQ(messages->GetCount(), static_cast<int>(ids.size()));  // nothing left the cache
}

// A phone that holds only what the test gives it.
class StoppedEmptyPhoneTest : public PhoneProcessSessionTest {
  protected:
    StoppedEmptyPhoneTest() : PhoneProcessSessionTest(false) {}
};

TEST_F(StoppedEmptyPhoneTest, ADeleteAllWaitsByWhatThePhoneHoldsNotAnHour) {
    vexa::TShortMsgSystem* messages = session_->GetShortMsgSystem();
    std::vector<vexa::ShortMsg*> adding;
    for (int i = 0; i < 100; ++i) {
        adding.push_back(messages->NewShortMsg());
        adding.back()->SetNumber(L"10086");
        adding.back()->SetMessage(L"balance");
    }
    ASSERT_TRUE(messages->AddShortMsgs(adding));
    ASSERT_EQ(messages->ListAll(), 0);
    ASSERT_EQ(messages->GetCount(), 100);
    ASSERT_TRUE(phone_.Pause());
    korSetLastError(0);
    bool deleted = true;
    ASSERT_TRUE(EndsWithin([&] { deleted = messages->DeleteAllShortMsgs(); }, 60s))
        << "the delete-all still waited on the stopped phone after a minute";
    EXPECT_FALSE(deleted);
    EXPECT_EQ(korGetLastError(), err_reply_timeout);
    EXPECT_FALSE(session_->IsConnected());
    EXPECT_EQ(messages->GetCount(), 100);
}

}  // namespace
}  // namespace korlib_test
