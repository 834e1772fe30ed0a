// The module table against rows of the protocol's documented table.
#include "korlib/data/module_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

TEST(ModuleTableTest, DocumentedWaits) {
    struct Case {
        std::uint8_t module;
        std::uint8_t operation;
        int wait;
        int batchWait;
    };
    const std::vector<Case> cases = {
        {module_contact, contact_create, 40000, 60000},
        {module_contact, contact_update, 60000, 60000},
        {module_contact, contact_delete_all, 3600000, 3600000},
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
    EXPECT_EQ(FindPhoneOperation(module_contact, 1), nullptr);
    EXPECT_EQ(FindPhoneOperation(module_group, 18), nullptr);
    EXPECT_EQ(FindPhoneOperation(200, 1), nullptr);
    EXPECT_EQ(ReplyWaitMs(module_contact, 1), kDefaultReplyWaitMs);
}

TEST(ModuleTableTest, EachRequestIsListedOnce) {
    std::set<std::pair<int, int>> seen;
    for (const PhoneOperation& row : module_table::kRows) {
        EXPECT_TRUE(seen.insert({row.module, row.operation}).second)
            << int{row.module} << "/" << int{row.operation};
        EXPECT_GT(row.waitMs, 0);
        EXPECT_GE(row.batchWaitMs, row.waitMs);
    }
    EXPECT_EQ(seen.size(), 83u);  // every request of every module
}

}  // namespace
