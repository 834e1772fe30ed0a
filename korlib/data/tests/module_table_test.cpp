// The module table against rows of the protocol's documented table, and the waits of the
// delete-alls, which follow how much the phone holds.
#include "korlib/data/module_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "korlib/data/delete_all_wait.h"
#include "korlib/data/request_target.h"
#include "korlib/data/summary_system.h"
#include "phonesim/simulator.h"

namespace {

// Covers how long a request waits for its reply. FindPhoneOperation looks up a module and
// operation and gives null when there is no row; ReplyWaitMs returns that row's single or batch
// wait, or the default without one. DeleteAllWaitMs comes in two forms: one computes a wait from
// an item count, the other first settles on a count and then gives the same result. The last test
// needs a running simulator, because that count may come from the phone's summary.
TEST(ModuleTableTest, DocumentedWaits) {
    struct Case {
        std::uint8_t module;
        std::uint8_t operation;
        int wait;
        int batchWait;
    };
    // Each row gives the single wait, then the batch wait. Creating a contact, for example, may
    // take 40000 ms alone but 60000 ms in a batch.
    const std::vector<Case> cases = {
        {module_contact, contact_create, 40000, 60000},
        {module_contact, contact_update, 60000, 60000},
        {module_contact, contact_delete_all, 20000, 20000},
        {module_contact, contact_full_record, 20000, 20000},
        {module_group, group_list, 20000, 20000},
        {module_file, 5, 3600000, 3600000},
        {module_call_log, 2, 20000, 60000},
        {module_mms, 7, 120000, 120000},
        {module_photo, 55, 3000, 3000},
        {module_system, 54, 1000, 1000},
        {module_system, 19, 3000000, 3000000},
        {module_agent, 1, 2000, 2000},
        {module_ping, kPingOperation, 20000, 20000},
    };
    for (const Case& c : cases) {
        // The braces turn the 8-bit values into int; streamed as they are, they would print as
        // characters.
        SCOPED_TRACE(testing::Message() << int{c.module} << "/" << int{c.operation});
        const PhoneOperation* row = FindPhoneOperation(c.module, c.operation);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->waitMs, c.wait);
        EXPECT_EQ(row->batchWaitMs, c.batchWait);
        EXPECT_EQ(ReplyWaitMs(c.module, c.operation), c.wait);
        EXPECT_EQ(ReplyWaitMs(c.module, c.operation, true), c.batchWait);
    }
}

TEST(ModuleTableTest, UnlistedRequestsAreNotFound) {
    // Two kinds of miss: a known module with an operation it does not list, and a module number
    // that has no rows.
    EXPECT_EQ(FindPhoneOperation(module_contact, 1), nullptr);
    EXPECT_EQ(FindPhoneOperation(module_group, 18), nullptr);
    EXPECT_EQ(FindPhoneOperation(200, 1), nullptr);
    EXPECT_EQ(ReplyWaitMs(module_contact, 1), kDefaultReplyWaitMs);
}

TEST(ModuleTableTest, EachRequestIsListedOnce) {
    std::set<std::pair<int, int>> seen;
    for (const PhoneOperation& row : module_table::kRows) {
        // insert reports false in second when the pair is already there, so a duplicate row fails
        // here and names itself.
        EXPECT_TRUE(seen.insert({row.module, row.operation}).second)
            << int{row.module} << "/" << int{row.operation};
        EXPECT_GT(row.waitMs, 0);
        // A batch may wait longer than a single request but not shorter.
        EXPECT_GE(row.batchWaitMs, row.waitMs);
    }
    // Adding or removing a row means changing this count as well.
    EXPECT_EQ(seen.size(), 83u);  // every request of every module
}

TEST(DeleteAllWaitTest, TheUsualWaitAndAShareForEachItem) {
    EXPECT_EQ(DeleteAllWaitMs(0), kDefaultReplyWaitMs);
    // A negative count is treated like an empty store and does not shorten the wait.
    EXPECT_EQ(DeleteAllWaitMs(-5), kDefaultReplyWaitMs);
    EXPECT_EQ(DeleteAllWaitMs(3000), kDefaultReplyWaitMs + 3000 * kDeleteAllWaitPerItemMs);
    EXPECT_EQ(DeleteAllWaitMs(200000), kDefaultReplyWaitMs + 200000 * kDeleteAllWaitPerItemMs);
    // Beyond any phone's store the wait stops growing, and stays an int.
    EXPECT_EQ(DeleteAllWaitMs(std::int64_t{1} << 40), DeleteAllWaitMs(10'000'000));
    // A product that overflowed at the cap would typically show up as a negative wait.
    EXPECT_GT(DeleteAllWaitMs(10'000'000), 0);
}

TEST(DeleteAllWaitTest, CountsTheCacheElseThePhonesTotal) {
    vexa::phonesim::PhoneSimulator phone(vexa::phonesim::SimulatorOptions{"127.0.0.1", 0});
    phone.Store().UseSamplePhone();
    ASSERT_TRUE(phone.Start());
    EndpointRequestTarget target("127.0.0.1", phone.ProtocolPort());
    TSummarySystemImpl summary(target);
    ASSERT_TRUE(summary.Refresh());
    const std::int64_t held = summary.GetShortMsgTotal();
    ASSERT_GT(held, 0);
    // A count from the cache wins, even though the phone holds a different number of messages.
    EXPECT_EQ(DeleteAllWaitMs(target, module_sms, 7), DeleteAllWaitMs(7));
    // nullopt means there is no cached count, so the phone's own total is used.
    EXPECT_EQ(DeleteAllWaitMs(target, module_sms, std::nullopt), DeleteAllWaitMs(held));
    // The call log has no total in the phone's summary.
    EXPECT_EQ(DeleteAllWaitMs(target, module_call_log, std::nullopt),
              DeleteAllWaitMs(kDeleteAllUnknownItems));
    // With the phone stopped there is no summary to ask for, and the wait falls back to the fixed
    // count for an unknown store.
    phone.Stop();
    EXPECT_EQ(DeleteAllWaitMs(target, module_sms, std::nullopt),
              DeleteAllWaitMs(kDeleteAllUnknownItems));
}

}  // namespace
