/*
 * Loads the data of single pages through CLoadDataHelper over a simulated Wi-Fi session and checks
 * what is fetched, what is reused and what is reported. The helper calls a sink with a page and a
 * result, Reports stores these pairs under a mutex, and the test thread waits there for a given
 * number of them. The phone's request log shows whether a load reached the phone. WaitAll or
 * WaitForCancel comes before the session's systems are examined, so that no loader is still
 * working on them.
 */
#include "app/shell/load_data_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/ui/device_operation_guard.h"
#include "common/appakg_system.h"
#include "common/contact_system.h"
#include "common/phone_modules.h"
#include "common/photo_system.h"
#include "common/short_msg_system.h"
#include "pinyin/KW.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

using namespace std::chrono_literals;

// What the helper reported, for the test thread to wait for.
class Reports {
  public:
    // The returned function keeps a pointer to this object, so a Reports must outlive the helpers
    // that use it: here it is a fixture member and they are locals of the tests.
    CLoadDataHelper::PostLoaded Sink() {
        return [this](PageType page, int result) {
            std::lock_guard lock(mutex_);
            results_.emplace_back(page, result);
            arrived_.notify_all();
        };
    }
    // Returns what has arrived even when the limit runs out, so callers check the size. Asking for
    // one more than expected with a short limit shows that nothing else was reported.
    std::vector<std::pair<PageType, int>> WaitFor(std::size_t count,
                                                  std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, limit, [&] { return results_.size() >= count; });
        return results_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<PageType, int>> results_;
};

class LoadDataHelperTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    LoadDataHelperTest() : SimulatedWifiSessionTest("127.0.0.174") {}
    static void SetUpTestSuite() { ASSERT_EQ(LKW_Init(), 1); }

    std::size_t RequestsTo(std::uint8_t module) {
        const auto all = phone_.Requests().All();
        return static_cast<std::size_t>(std::count_if(
            all.begin(), all.end(), [module](const auto& r) { return r.header.module == module; }));
    }

    DeviceGuardState guard_;
    Reports reports_;
};

TEST_F(LoadDataHelperTest, LoadsAPageOnceAndSharesCachedKindsBetweenPages) {
    {
        CLoadDataHelper helper(reports_.Sink());
        helper.RequestLoad(vexa::kPageContacts, false);
        helper.RequestLoad(vexa::kPageContacts, false);  // the first loader still runs, or is done
        EXPECT_EQ(reports_.WaitFor(1),
                  (std::vector<std::pair<PageType, int>>{{vexa::kPageContacts, 1}}));
        helper.WaitAll();
        EXPECT_TRUE(session_->GetContactSystem()->IsLoaded());
        // One load of the contacts page marks two kinds as loaded, the contacts and the call
        // records.
        EXPECT_EQ(ThePhoneDataLoadState().contacts.load(), 1);
        EXPECT_EQ(ThePhoneDataLoadState().callRecords.load(), 1);

        // The messages page uses the contacts too; an unchanged count after its load shows that
        // they came from the cache.
        const std::size_t contactRequests = RequestsTo(module_contact);
        helper.RequestLoad(vexa::kPageContacts, false);  // cached: nothing starts
        helper.RequestLoad(vexa::kPageMessages, false);
        const auto results = reports_.WaitFor(2);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[1], (std::pair<PageType, int>{vexa::kPageMessages, 1}));
        helper.WaitAll();
        EXPECT_EQ(RequestsTo(module_contact), contactRequests);  // contacts were not loaded again
        EXPECT_TRUE(session_->GetShortMsgSystem()->IsLoaded());
    }
    EXPECT_EQ(reports_.WaitFor(3, 100ms).size(), 2u);  // no further report
}

TEST_F(LoadDataHelperTest, LoadsTheAppsPicturesAndThemesPages) {
    CLoadDataHelper helper(reports_.Sink());
    helper.RequestLoad(vexa::kPageApps, false);
    helper.RequestLoad(vexa::kPagePictures, false);
    helper.RequestLoad(vexa::kPageThemes, false);
    auto results = reports_.WaitFor(3);
    // The three loads may finish in any order, so the reports are sorted before they are compared.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results,
              (std::vector<std::pair<PageType, int>>{
                  {vexa::kPageApps, 1}, {vexa::kPagePictures, 1}, {vexa::kPageThemes, 1}}));
    helper.WaitAll();
    EXPECT_TRUE(session_->GetAppakgSystem()->IsLoaded());
    EXPECT_GT(session_->GetPhotoSystem()->GetCount(), 0);
    EXPECT_EQ(ThePhoneDataLoadState().themes.load(), 1);

    helper.RequestLoad(vexa::kPageApps, true);  // a reload lists the apps again
    EXPECT_EQ(reports_.WaitFor(4).size(), 4u);
}

TEST_F(LoadDataHelperTest, LeavingAPageCancelsItsLoad) {
    vexa::phonesim::FaultSwitches silent;
    silent.noReply = true;
    phone_.SetFaults(silent);
    CLoadDataHelper helper(reports_.Sink());
    const std::size_t before = phone_.Requests().Count();
    helper.RequestLoad(vexa::kPageMessages, false);
    // The cancel comes only after a request has gone out, so that it meets a load blocked on the
    // silent phone and not one that has yet to begin.
    ASSERT_TRUE(phone_.Requests().WaitForCount(before + 1, 60s));  // the load waits for the phone

    helper.CancelLoading(vexa::kPageMessages);
    const auto results = reports_.WaitFor(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], (std::pair<PageType, int>{vexa::kPageMessages, kPageDataCancelled}));
    helper.WaitForCancel();
    EXPECT_FALSE(session_->GetContactSystem()->IsLoaded());
}

TEST_F(LoadDataHelperTest, NothingLoadsWithoutTheGuardOrTheHomePage) {
    CLoadDataHelper helper(reports_.Sink());
    // Even with a reload asked for, the home page gives the helper nothing to load.
    helper.RequestLoad(vexa::kPageHome, true);
    {
        guard_.ForbidOperations();  // a disconnect runs
        helper.RequestLoad(vexa::kPageContacts, false);
        helper.WaitAll();
        guard_.AllowOperations();
    }
    // A single report would end this wait early; 200 ms without one are taken to mean that neither
    // request started a load.
    EXPECT_TRUE(reports_.WaitFor(1, 200ms).empty());
    EXPECT_FALSE(session_->GetContactSystem()->IsLoaded());
}

}  // namespace
