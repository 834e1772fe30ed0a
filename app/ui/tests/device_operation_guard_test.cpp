/*
 * Exercises the count of running device operations that holds back a disconnect.
 * BeginDeviceOperation records a place and line, raises the busy count of the living
 * DeviceGuardState and hands out a token; EndDeviceOperation takes the token back, and the last
 * end sets the idle event. RunDeviceDisconnect shuts out new operations and waits for that event
 * or for the window's destruction, which decides whether the session is released. The records sit
 * in a list shared between tests, so its size is compared with the size at the start and not with
 * zero.
 */
#include "app/ui/device_operation_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/jotter/jotter.h"
#include "testsupport/temp_folders.h"

namespace {

using namespace std::chrono_literals;

// The log is named after the running test program, since program_invocation_short_name is glibc's
// name for it without the directories.
std::string LogText(const vexa::test::TempFolders& folders) {
    return vexa::test::TempFolders::ReadFile(folders.programFolder() + "/log/" +
                                             program_invocation_short_name + ".log");
}

TEST(CProtectionRecord, TokensCountUpAndOnlyTheNamedRecordIsRemoved) {
    vexa::test::TempFolders folders;
    CProtectionRecord records;
    ASSERT_EQ(LOG_Init(), 1);
    records.Dump();  // an empty list writes nothing
    const int first = records.Add(L".\\PicturePage\\PicGridList", 120);
    // The same place and line are used on purpose. The two records differ only in their tokens, so
    // removing the first must leave this one.
    const int second = records.Add(L".\\PicturePage\\PicGridList", 120);
    const int third = records.Add(L"contacts/page.cpp", 7);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 3);

    EXPECT_TRUE(records.Remove(first));
    EXPECT_FALSE(records.Remove(first));
    EXPECT_FALSE(records.Remove(99));
    EXPECT_EQ(records.Count(), 2u);
    EXPECT_EQ(records.Add(L"x", 1), 4) << "tokens are never handed out twice";
    records.Dump();
    LOG_Free();

    const std::string log = LogText(folders);
    // The first and last match coincide only if the text occurs once: two such records were added
    // and one removed. They would also agree if the text were absent, which the next check rules
    // out.
    EXPECT_EQ(log.find("PicGridList:120\n"), log.rfind("PicGridList:120\n")) << "one line each";
    EXPECT_NE(log.find(" E [CProtectionRecord].\\PicturePage\\PicGridList:120\n"),
              std::string::npos);
    EXPECT_NE(log.find(" E [CProtectionRecord]contacts/page.cpp:7\n"), std::string::npos);
    EXPECT_NE(log.find(" E [CProtectionRecord]x:1\n"), std::string::npos);
}

TEST(DeviceOperationGuard, NoOperationStartsWithoutAMainFrame) {
    const std::size_t open = ProtectionRecords().Count();
    // A begin that is refused must leave the caller's variable alone, so it starts with a value
    // that is not a token.
    int token = -5;
    EXPECT_FALSE(BeginDeviceOperation(L"a", 1, token));
    EXPECT_EQ(token, -5);
    {
        // The lifetime of this object is what makes a begin possible. One succeeds inside the
        // block and is refused again after it.
        DeviceGuardState frame;
        ASSERT_TRUE(BeginDeviceOperation(L"a", 1, token));
        EndDeviceOperation(token);
    }
    EXPECT_FALSE(BeginDeviceOperation(L"a", 1, token));
    DeviceOperationScope scope(__FILE__, __LINE__);
    EXPECT_FALSE(scope);
    EXPECT_EQ(ProtectionRecords().Count(), open);
}

TEST(DeviceOperationGuard, TheIdleEventFollowsTheFirstBeginAndTheLastEnd) {
    DeviceGuardState frame;
    EXPECT_TRUE(frame.IsIdle());
    EXPECT_TRUE(frame.OperationsAllowed());
    int first = 0, second = 0;
    ASSERT_TRUE(BeginDeviceOperation(L"a", 1, first));
    EXPECT_FALSE(frame.IsIdle());
    ASSERT_TRUE(BeginDeviceOperation(L"a", 1, second));
    // The numbers depend on what ran earlier in the program, so only the step from one token to
    // the next is checked.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(frame.BusyCount(), 2);

    // Ending one of two operations brings the count from 2 to 1, and the event stays clear until
    // the second has ended too.
    EndDeviceOperation(first);
    EXPECT_FALSE(frame.IsIdle());
    EndDeviceOperation(first);  // ended twice
    EndDeviceOperation(12345);  // never handed out
    EXPECT_EQ(frame.BusyCount(), 1) << "unknown tokens must not end another operation";
    EXPECT_FALSE(frame.IsIdle());

    EndDeviceOperation(second);
    EXPECT_EQ(frame.BusyCount(), 0);
    EXPECT_TRUE(frame.IsIdle());
}

TEST(DeviceOperationGuard, ADisconnectForbidsNewOperationsUntilEveryOneAllowsThemAgain) {
    DeviceGuardState frame;
    const std::size_t open = ProtectionRecords().Count();
    // Forbids are counted. Two of them need two allows, so after the first allow a begin is still
    // refused.
    frame.ForbidOperations();
    frame.ForbidOperations();  // a second disconnect overlapping the first
    int token = 0;
    EXPECT_FALSE(BeginDeviceOperation(L"a", 1, token));
    // A refused begin may leave neither a count nor a record behind, or a disconnect would wait
    // for an operation that never ran.
    EXPECT_EQ(frame.BusyCount(), 0);
    EXPECT_EQ(ProtectionRecords().Count(), open);
    frame.AllowOperations();
    EXPECT_FALSE(frame.OperationsAllowed());
    EXPECT_FALSE(BeginDeviceOperation(L"a", 1, token));
    frame.AllowOperations();
    EXPECT_TRUE(frame.OperationsAllowed());
    ASSERT_TRUE(BeginDeviceOperation(L"a", 1, token));
    EndDeviceOperation(token);
}

TEST(DeviceOperationGuard, AScopeEndsItsOperationOnEveryWayOut) {
    DeviceGuardState frame;
    // The lambda has three ways out: -1 when the scope got no operation, 0 by an early return, and
    // an exception. The scope's destructor has to end the operation on the last two.
    auto guarded = [](bool early) {
        DeviceOperationScope operation(__FILE__, __LINE__);
        if (!operation) {
            return -1;
        }
        if (early) {
            return 0;
        }
        throw std::runtime_error("phone gone");
    };
    EXPECT_EQ(guarded(true), 0);
    EXPECT_THROW(guarded(false), std::runtime_error);
    EXPECT_EQ(frame.BusyCount(), 0);
    EXPECT_TRUE(frame.IsIdle());
    frame.ForbidOperations();
    EXPECT_EQ(guarded(true), -1);
    frame.AllowOperations();
}

TEST(DeviceOperationGuard, ManyThreadsLeaveTheCountAtZeroAndTheEventSet) {
    DeviceGuardState frame;
    const std::size_t open = ProtectionRecords().Count();
    std::vector<std::thread> threads;
    // Eight threads with 500 scopes each make 4000 pairs of begin and end. One lost update would
    // leave the count off zero or the event in the wrong state.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                DeviceOperationScope operation(L"worker", i);
                ASSERT_TRUE(operation);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(frame.BusyCount(), 0);
    EXPECT_TRUE(frame.IsIdle());
    EXPECT_EQ(ProtectionRecords().Count(), open);
}

// A disconnect on a worker while a phone operation runs on another thread.
class DisconnectTest : public ::testing::Test {
  protected:
    void Step(const std::string& name) {
        std::lock_guard lock(mutex_);
        steps_.push_back(name);
    }
    // Hands out a copy made under the lock, so a comparison works on a list that no longer
    // changes.
    std::vector<std::string> Steps() {
        std::lock_guard lock(mutex_);
        return steps_;
    }
    // The closures are given in the order of the members of DeviceDisconnectSteps. They point back
    // at the fixture, so a disconnect has to finish before the test ends.
    DeviceDisconnectSteps Recording() {
        return {[this] { Step("disconnected notice"); }, [this] { Step("close"); },
                [this] { Step("release"); }, [this] { Step("clear serial"); },
                [this] { Step("released notice"); }};
    }

    // Guards steps_, which the disconnect's worker appends to while the test thread reads it or
    // adds its own entry.
    std::mutex mutex_;
    std::vector<std::string> steps_;
};

TEST_F(DisconnectTest, TheSessionIsReleasedOnlyAfterTheRunningOperationEnded) {
    DeviceGuardState frame;
    int token = 0;
    ASSERT_TRUE(BeginDeviceOperation(L"op", 1, token));

    auto disconnect =
        std::async(std::launch::async, [&] { return RunDeviceDisconnect(frame, Recording()); });
    // A timeout means the disconnect is still waiting. By then it has sent its first notice and
    // closed the session, but it may not release it.
    EXPECT_EQ(disconnect.wait_for(100ms), std::future_status::timeout);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"disconnected notice", "close"}));
    int refused = 0;
    EXPECT_FALSE(BeginDeviceOperation(L"late", 2, refused)) << "forbidden while draining";

    // The entry is written before the operation is ended, so its place in the list proves that the
    // release came afterwards.
    Step("operation ends");
    EndDeviceOperation(token);
    EXPECT_TRUE(disconnect.get());
    EXPECT_EQ(Steps(), (std::vector<std::string>{"disconnected notice", "close", "operation ends",
                                                 "release", "clear serial", "released notice"}));
    EXPECT_FALSE(frame.OperationsAllowed()) << "until the released notice is handled";
    frame.AllowOperations();
    EXPECT_TRUE(frame.OperationsAllowed());
}

TEST_F(DisconnectTest, TheWindowsDestructionFreesTheWaitButNeverReleasesUnderAnOperation) {
    int token = 0;
    std::future<bool> disconnect;
    {
        DeviceGuardState frame;
        ASSERT_TRUE(BeginDeviceOperation(L"never ends", 1, token));
        disconnect =
            std::async(std::launch::async, [&] { return RunDeviceDisconnect(frame, Recording()); });
        EXPECT_EQ(disconnect.wait_for(50ms), std::future_status::timeout);
        // Breaks the wait while the count is still 1. The disconnect then returns false and leaves
        // out the release, because the operation could still be using the session, but it clears
        // the serial number and sends the last notice.
        frame.SignalWindowDestroyed();
        // Fetching the result inside the block keeps the frame alive until the worker has finished
        // with it.
        EXPECT_FALSE(disconnect.get());
        int refused = 0;
        EXPECT_FALSE(BeginDeviceOperation(L"after destroy", 2, refused));
    }
    EXPECT_EQ(Steps(), (std::vector<std::string>{"disconnected notice", "close", "clear serial",
                                                 "released notice"}));
    EndDeviceOperation(token);  // after the frame is gone: only the record goes
}

TEST_F(DisconnectTest, AnIdleDisconnectReleasesAtOnce) {
    DeviceGuardState frame;
    // The count is 0 and the event already set, so nothing waits and the release follows directly
    // on the close.
    EXPECT_TRUE(RunDeviceDisconnect(frame, Recording()));
    EXPECT_EQ(Steps(), (std::vector<std::string>{"disconnected notice", "close", "release",
                                                 "clear serial", "released notice"}));
}

TEST(DeviceOperationGuard, TheFramesDestructionLogsTheOperationsStillOpen) {
    vexa::test::TempFolders folders;
    ASSERT_EQ(LOG_Init(), 1);
    int token = 0;
    {
        // The operation is still running when the frame goes out of scope, and the frame's
        // destruction writes its record to the log.
        DeviceGuardState frame;
        ASSERT_TRUE(BeginDeviceOperation(L".\\AppPage\\Uninstall", 314, token));
    }
    LOG_Free();
    EXPECT_NE(LogText(folders).find("[CProtectionRecord].\\AppPage\\Uninstall:314"),
              std::string::npos);
    // The record outlives the frame, so it is removed here to leave the shared list as it was.
    EndDeviceOperation(token);
}

}  // namespace
