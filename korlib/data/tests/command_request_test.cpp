// One data-system request from connection to release, against the phone simulator on a
// loopback address of its own: sending, waiting, failing without a phone, cancelling.
#include "korlib/data/command_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/module_table.h"
#include "korlib/data/pending_requests.h"
#include "korlib/data/request_target.h"
#include "phonesim/simulator.h"
#include "testsupport/wait_until.h"

namespace {

using namespace std::chrono_literals;
using vexa::phonesim::ConnectionEnd;
using vexa::phonesim::FaultSwitches;
using vexa::phonesim::PhoneSimulator;
using vexa::phonesim::PhoneStore;
using vexa::phonesim::Reply;
using vexa::phonesim::Request;
using vexa::phonesim::SimulatorOptions;
using vexa::phonesim::WireWriter;

// Follows single requests from the connection made on construction, through Send, to the result of
// Wait. The simulator answers one list operation; faults set on it, a link that is down or a dead
// port give the failures. SetUp plants a known last error, so a test can tell a path that sets it
// from one that leaves it alone. A wait can be tied to a numbered slot of PendingRequests, through
// which another thread ends it.
constexpr const char* kAddress = "127.0.0.81";
constexpr int kUntouched = 12345;
constexpr int kListSlot = 0;
constexpr int kOtherSlot = 1;

class CommandRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        korSetLastError(kUntouched);
        simulator_.Handlers().Register(module_group, group_list, [](const Request&, PhoneStore&) {
            return Reply{1, 2, WireWriter().Text("first").Text("second").Take()};
        });
        ASSERT_TRUE(simulator_.Start());
        // ProtocolPort is asked for only after Start, so the target gets the port in use.
        target_ = std::make_unique<EndpointRequestTarget>(kAddress, simulator_.ProtocolPort());
    }

    PhoneSimulator simulator_{SimulatorOptions{kAddress, 0}};
    std::unique_ptr<EndpointRequestTarget> target_;
};

TEST_F(CommandRequestTest, RequestAndReply) {
    CommandRequest request(*target_);
    ASSERT_TRUE(request.Opened());
    CPackageStream body;
    body.WriteInt64(77);
    ASSERT_TRUE(request.Send(module_group, group_list, 1, &body));
    ASSERT_EQ(request.Wait(ReplyWaitMs(module_group, group_list)), kReplyComplete);
    EXPECT_EQ(request.ReplyHeader().module, module_group);
    EXPECT_EQ(request.ReplyHeader().count, 2u);
    EXPECT_STREQ(request.Reply().ReadString(), L"first");
    EXPECT_STREQ(request.Reply().ReadString(), L"second");
    EXPECT_EQ(korGetLastError(), kUntouched);

    const auto received = simulator_.Requests().All();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].header.count, 1u);
    // 77 is 0x4D, sent as eight bytes with the highest first. The length is given because the
    // literal begins with a zero byte and would otherwise read as empty.
    EXPECT_EQ(received[0].body, std::string("\0\0\0\0\0\0\0\x4D", 8));
}

TEST_F(CommandRequestTest, WithoutAPhoneNothingIsSentAndTheLastErrorStays) {
    PhoneSimulator stopped(SimulatorOptions{kAddress, 0});
    ASSERT_TRUE(stopped.Start());
    // A simulator started and stopped again yields a port on which nobody listens any more.
    const std::uint16_t deadPort = stopped.ProtocolPort();
    stopped.Stop();

    // The port is live here, so only the link check can keep the connection from opening.
    EndpointRequestTarget linkDown(kAddress, simulator_.ProtocolPort(), [] { return false; });
    EndpointRequestTarget nobodyListening(kAddress, deadPort);
    for (RequestTarget* target :
         {static_cast<RequestTarget*>(&linkDown), static_cast<RequestTarget*>(&nobodyListening)}) {
        CommandRequest request(*target);
        EXPECT_FALSE(request.Opened());
        EXPECT_FALSE(request.Send(module_group, group_list, 0));
        EXPECT_EQ(request.Wait(100), kReplyConnectionClosed);
    }
    EXPECT_EQ(korGetLastError(), kUntouched);
    EXPECT_EQ(simulator_.Requests().Count(), 0u);
}

// A target whose connection never connected, so that sending on it fails.
class UnconnectedTarget final : public RequestTarget {
  public:
    // The pointer is not null, so the request counts as opened although sending cannot work.
    CCommandSocket* CreateCommandSocket() override { return new CCommandSocket(kAddress, 1); }
};

TEST_F(CommandRequestTest, AFailedSendSetsItsErrorAndReleasesTheConnection) {
    UnconnectedTarget target;
    CommandRequest request(target);
    ASSERT_TRUE(request.Opened());
    EXPECT_FALSE(request.Send(module_group, group_list, 0));
    // Unlike a refused connection or a failed wait, a failed send replaces the planted error.
    EXPECT_EQ(korGetLastError(), err_socket_send_failed);
    EXPECT_FALSE(request.Opened());
}

TEST_F(CommandRequestTest, FailedWaitsReportTheirResultAndLeaveTheLastError) {
    struct Case {
        const char* name;
        FaultSwitches faults;
        int timeoutMs;
        int result;
    };
    FaultSwitches closes;
    closes.end = ConnectionEnd::kCloseBeforeReply;
    FaultSwitches silent;
    silent.noReply = true;
    // The closed case has five seconds, so the close and not the clock ends it; the silent case
    // has 0 ms and times out without slowing the test.
    for (const Case& c : {Case{"closed", closes, 5000, kReplyConnectionClosed},
                          Case{"time-out", silent, 0, kReplyTimedOut}}) {
        SCOPED_TRACE(c.name);
        simulator_.SetFaults(c.faults);
        CommandRequest request(*target_);
        ASSERT_TRUE(request.Send(module_group, group_list, 0));
        EXPECT_EQ(request.Wait(c.timeoutMs), c.result);
        EXPECT_EQ(korGetLastError(), kUntouched);
    }
}

TEST_F(CommandRequestTest, CancelEndsThePendingWait) {
    FaultSwitches silent;
    silent.noReply = true;
    simulator_.SetFaults(silent);
    PendingRequests pending(2);
    pending.Cancel(kListSlot);  // nothing pending: nothing happens

    // Wait blocks, so it runs on its own thread. `pending` is declared before the future and
    // outlives it: should an assertion leave the test early, the future's destructor still waits
    // for the task.
    auto waiting = std::async(std::launch::async, [&] {
        CommandRequest request(*target_);
        if (!request.Send(module_group, group_list, 0)) {
            return -1;
        }
        return request.Wait(5000, pending, kListSlot);
    });
    // A cancel on an empty slot does nothing, so one made before the wait has taken the slot would
    // be lost.
    ASSERT_TRUE(vexa::test::WaitUntil([&] { return pending.IsHeld(kListSlot); }));
    EXPECT_FALSE(pending.IsHeld(kOtherSlot));
    pending.Cancel(kOtherSlot);
    pending.Cancel(kListSlot);
    EXPECT_EQ(waiting.get(), kReplyCancelled);
    EXPECT_FALSE(pending.IsHeld(kListSlot));
    EXPECT_EQ(korGetLastError(), kUntouched);
}

TEST_F(CommandRequestTest, TheSlotIsEmptyOnceAWaitEnds) {
    PendingRequests pending(1);
    CommandRequest request(*target_);
    ASSERT_TRUE(request.Send(module_group, group_list, 0));
    // A complete reply must empty the slot just as a cancel does.
    ASSERT_EQ(request.Wait(5000, pending, kListSlot), kReplyComplete);
    EXPECT_FALSE(pending.IsHeld(kListSlot));
}

TEST(StatusReplyTest, OnlyOkMeansDone) {
    struct Case {
        std::string body;
        bool ok;
    };
    // The match is exact: other case, a trailing space, an empty text and a stream with no bytes
    // are refused. The last body gives a length of 5 but holds two characters after it.
    const std::vector<Case> cases = {
        {WireWriter().Text("OK").Take(), true},
        {WireWriter().Text("ok").Take(), false},
        {WireWriter().Text("OK ").Take(), false},
        {WireWriter().Text("").Take(), false},
        {"", false},
        {std::string("\0\0\0\x05OK", 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CPackageStream reply;
        reply.Write(c.body.data(), c.body.size());
        // Writing moves the stream's position, so the read must start from the beginning again.
        reply.SeekToBegin();
        EXPECT_EQ(ReadOkStatus(reply), c.ok);
    }
}

}  // namespace
