// The call log, calendar, bookmark, clock, setting, summary and capture systems as a real
// Wi-Fi session hands them out, against the simulated phone: each is made on first use,
// reaches the phone through the session, and fails once the session is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/bookmark_system.h"
#include "common/calendar_system.h"
#include "common/call_record_system.h"
#include "common/capture_system.h"
#include "common/clock_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/setting_system.h"
#include "common/summary_system.h"
#include "phonesim/modules/sms_section.h"
#include "phonesim/simulator.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

using namespace std::chrono_literals;

// Takes the systems from one open session and makes a first request through each, comparing with
// the simulator's store where a number is at hand. Capture differs from the rest: it delivers
// frames to a callback until it is stopped. The last test closes the session while still holding a
// system, and uses the simulator's request count to show that later calls stay off the wire.
constexpr const char* kPhoneAddress = "127.0.0.168";

class PhoneRecordsSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    PhoneRecordsSessionTest() : SimulatedWifiSessionTest(kPhoneAddress) {}
};

void CountFrame(const unsigned char* bytes, int, void* user) {
    // Calls without frame data are not counted. The counter is atomic because the test reads it
    // while capture is running.
    if (bytes) {
        ++*static_cast<std::atomic<int>*>(user);
    }
}

TEST_F(PhoneRecordsSessionTest, EverySystemReachesThePhoneThroughTheSession) {
    vexa::TCallRecordSystem* calls = session_->GetCallRecordSystem();
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(session_->GetCallRecordSystem(), calls);
    // The call log reports success as 0, while the other lists here return true.
    EXPECT_EQ(calls->ListAll(), 0);
    EXPECT_GT(calls->GetCount(), 0);

    vexa::TCalendarSystem* calendar = session_->GetCalendarSystem();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->ListAll());
    EXPECT_GT(calendar->GetCount(), 0);

    vexa::TBookmarkSystem* bookmarks = session_->GetBookmarkSystem();
    ASSERT_NE(bookmarks, nullptr);
    EXPECT_TRUE(bookmarks->ListAll());
    vexa::TClockSystem* clocks = session_->GetClockSystem();
    ASSERT_NE(clocks, nullptr);
    EXPECT_TRUE(clocks->ListAll());
    vexa::TSettingSystem* settings = session_->GetSettingSystem();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->ListAll());

    vexa::TSummarySystem* summary = session_->GetSummarySystem();
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(summary->Refresh());
    // Taken only after Refresh has returned, so the test does not hold the store while the phone
    // is answering.
    const auto lock = phone_.Store().Lock();
    EXPECT_EQ(
        summary->GetShortMsgTotal(),
        static_cast<int>(phone_.Store().Section<vexa::phonesim::SmsSection>().Messages().size()));
}

TEST_F(PhoneRecordsSessionTest, CaptureRunsOnTheSession) {
    vexa::TCaptureSystem* capture = session_->GetCaptureSystem();
    ASSERT_NE(capture, nullptr);
    std::atomic<int> frames{0};
    ASSERT_TRUE(capture->StartCapture(&CountFrame, &frames));
    // Waits at most 400 times 5 ms, about two seconds, and stops early once two frames are in.
    for (int i = 0; i < 400 && frames < 2; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    // Capture holds the address of the local counter, so it has to be stopped before the test
    // returns.
    EXPECT_TRUE(capture->StopCapture());
    EXPECT_GE(frames.load(), 2);
}

TEST_F(PhoneRecordsSessionTest, WithoutTheSessionNothingIsSent) {
    vexa::TCallRecordSystem* calls = session_->GetCallRecordSystem();
    ASSERT_EQ(calls->ListAll(), 0);
    const int listed = calls->GetCount();
    session_->Close();
    // Read after Close, so requests made up to that point do not count against the calls below.
    const std::size_t sent = phone_.Requests().Count();
    korSetLastError(12345);
    // 1 is the failure result here, and the records listed earlier stay in the cache.
    EXPECT_EQ(calls->ListAll(), 1);
    EXPECT_EQ(calls->GetCount(), listed);
    // These two systems are first asked for after the session has closed: they are still handed
    // out, and their requests fail.
    EXPECT_FALSE(session_->GetCalendarSystem()->ListAll());
    EXPECT_FALSE(session_->GetSummarySystem()->Refresh());
    // Failing for want of a session leaves the last error as it was, so callers must go by the
    // return value.
    EXPECT_EQ(korGetLastError(), 12345);
    EXPECT_EQ(phone_.Requests().Count(), sent);
}

}  // namespace
