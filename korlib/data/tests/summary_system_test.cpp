// The summary against the phone simulator: the totals of the sample phone's own records,
// totals counted by another module of the simulator, and replies that change some totals or
// none.
#include "korlib/data/summary_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "korlib/data/tests/simulated_phone_test.h"
#include "outside/apsis/tools/companion_apk.h"
#include "phonesim/modules/app_section.h"
#include "phonesim/modules/call_log_section.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/photo_section.h"
#include "phonesim/modules/sms_section.h"
#include "phonesim/modules/summary_counts.h"

namespace {

using vexa::phonesim::AppSection;
using vexa::phonesim::CallLogSection;
using vexa::phonesim::ContactsSection;
using vexa::phonesim::PhoneApp;
using vexa::phonesim::PhoneStore;
using vexa::phonesim::PhotoSection;
using vexa::phonesim::Reply;
using vexa::phonesim::SmsSection;
using vexa::phonesim::WireWriter;
using vexa::test::kUntouchedError;

// The operation under which the tests replace the simulator's own summary reply.
constexpr std::uint8_t kTotals = 1;

// Runs the summary system against the simulated phone. The system keeps using the base fixture's
// target, so it is made after the base SetUp has created that target and, as a member of the
// derived class, is destroyed before it.
class SummarySystemTest : public vexa::test::SimulatedPhoneTest {
  protected:
    SummarySystemTest() : SimulatedPhoneTest("127.0.0.167") {}
    void SetUp() override {
        SimulatedPhoneTest::SetUp();
        system_ = std::make_unique<TSummarySystemImpl>(*target_);
    }
    // Totals of 1, 2, 3 and 4 to see which ones a reply changes.
    void KnownTotals() {
        // Each pair is a one-byte code and a count: 3 stands for contacts, 5 for messages, 2 for
        // apps and 13 for photos. The reply's second number says how many pairs follow.
        Answer(module_summary, kTotals,
               Reply{1, 4,
                     WireWriter()
                         .Byte(3)
                         .Int32(1)
                         .Byte(5)
                         .Int32(2)
                         .Byte(2)
                         .Int32(3)
                         .Byte(13)
                         .Int32(4)
                         .Take()});
        ASSERT_TRUE(system_->Refresh());
    }
    std::unique_ptr<TSummarySystemImpl> system_;
};

// Each total is what the phone keeps, as its lists answer: the home page's counts agree with
// the pages.
TEST_F(SummarySystemTest, TotalsOfTheSamplePhonesOwnRecords) {
    // Totals are zero until a first Refresh succeeds; the getters return what the last reply left
    // and ask the phone nothing.
    EXPECT_EQ(system_->GetContactTotal(), 0);
    ASSERT_TRUE(system_->Refresh());
    // The expected number is read from the store itself, under its lock, so the test needs no
    // fixed sample size.
    EXPECT_EQ(system_->GetContactTotal(), WithSection<ContactsSection>([](ContactsSection& book) {
                  return static_cast<std::int32_t>(book.Contacts().size());
              }));
    EXPECT_EQ(system_->GetShortMsgTotal(), WithSection<SmsSection>([](SmsSection& box) {
                  return static_cast<std::int32_t>(box.Messages().size());
              }));
    // The user's apps and the companion app, which the simulator stands in for whether or not
    // its package is listed.
    const auto userApps = [this] {
        return WithSection<AppSection>([](AppSection& section) {
            return static_cast<std::int32_t>(
                std::count_if(section.apps.begin(), section.apps.end(),
                              [](const PhoneApp& app) { return app.type == PhoneApp::kUser; }));
        });
    };
    // The companion is not in the sample's list yet, so it adds one to the listed user apps.
    EXPECT_EQ(system_->GetAppTotal(), userApps() + 1);
    WithSection<AppSection>([](AppSection& section) {
        PhoneApp companion;
        companion.package = vexa::apsis::kCompanionPackage;
        section.Install(companion);
        return 0;
    });
    // The installation reaches the totals only through a new request. The lambda then counts the
    // list again, this time with the companion in it, so no extra one is added.
    ASSERT_TRUE(system_->Refresh());
    EXPECT_EQ(system_->GetAppTotal(), userApps()) << "the listed companion counted once";
    // The photo library counts its own pictures.
    EXPECT_EQ(system_->GetPhotoTotal(), WithSection<PhotoSection>([](PhotoSection& library) {
                  return static_cast<std::int32_t>(library.photos.size());
              }));
}

TEST_F(SummarySystemTest, AModuleThatKeepsItsRecordsCountsThem) {
    // The counter registered for photos returns the number of calls instead, so the total can
    // match only if the simulator asked this counter.
    vexa::phonesim::RegisterSummaryCounter(module_photo, [](PhoneStore& store) {
        return static_cast<std::int32_t>(store.Section<CallLogSection>().calls.size());
    });
    const bool refreshed = system_->Refresh();
    // The counter is registered through a free function, outside the fixture's own simulator. It
    // is removed before the first assertion, since a failing ASSERT_TRUE returns at once and would
    // leave it in place for later tests.
    vexa::phonesim::RegisterSummaryCounter(module_photo, nullptr);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(system_->GetPhotoTotal(), WithSection<CallLogSection>([](CallLogSection& log) {
                  return static_cast<std::int32_t>(log.calls.size());
              }));
}

TEST_F(SummarySystemTest, RepliesChangeOnlyTheTotalsTheyName) {
    struct Case {
        const char* name;
        Reply reply;
        bool refreshed;
        int lastError;
        std::int32_t contacts, messages, apps, photos;
    };
    // The first case puts messages before contacts, so pairs must be matched by code and not by
    // position. The last one announces two pairs but carries one: contacts must stay 1 and not
    // become 9, so nothing may be stored until the whole reply has been read.
    for (const Case& c : {
             Case{"two pairs",
                  Reply{1, 2, WireWriter().Byte(5).Int32(120).Byte(3).Int32(48).Take()}, true,
                  kUntouchedError, 48, 120, 3, 4},
             Case{"call log pair skipped", Reply{1, 1, WireWriter().Byte(7).Int32(9).Take()}, true,
                  kUntouchedError, 1, 2, 3, 4},
             Case{"no pairs", Reply{1, 0, {}}, true, kUntouchedError, 1, 2, 3, 4},
             Case{"count beyond the body", Reply{1, 2, WireWriter().Byte(3).Int32(9).Take()}, false,
                  err_protocol_decode_failed, 1, 2, 3, 4},
         }) {
        SCOPED_TRACE(c.name);
        // Every case starts again from 1, 2, 3 and 4, otherwise the 48 and 120 of the first would
        // carry over into the next.
        KnownTotals();
        korSetLastError(kUntouchedError);
        // Replaces the reply that KnownTotals registered for the same module and operation.
        Answer(module_summary, kTotals, c.reply);
        EXPECT_EQ(system_->Refresh(), c.refreshed);
        EXPECT_EQ(korGetLastError(), c.lastError);
        EXPECT_EQ(system_->GetContactTotal(), c.contacts);
        EXPECT_EQ(system_->GetShortMsgTotal(), c.messages);
        EXPECT_EQ(system_->GetAppTotal(), c.apps);
        EXPECT_EQ(system_->GetPhotoTotal(), c.photos);
    }
}

TEST_F(SummarySystemTest, AReplyOfAnotherModuleIsRefused) {
    KnownTotals();
    vexa::phonesim::FaultSwitches wrongModule;
    wrongModule.wrongModule = true;
    SetFaults(wrongModule);
    EXPECT_FALSE(system_->Refresh());
    EXPECT_EQ(korGetLastError(), err_invalid_state);
    // The refused reply leaves the totals of the last good one.
    EXPECT_EQ(system_->GetContactTotal(), 1);

    // The refusal above left its own code, so the marker is set again. With the faults cleared,
    // the link is the only cause of the next failure, which must set no error.
    korSetLastError(kUntouchedError);
    SetFaults({});
    linkUp_ = false;
    EXPECT_FALSE(system_->Refresh());
    EXPECT_EQ(korGetLastError(), kUntouchedError);
}

}  // namespace
