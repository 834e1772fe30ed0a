// The request channel against the phone simulator, over a loopback address of its own.
#include "korlib/connect/command_socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/package_stream.h"
#include "common/phone_modules.h"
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
using vexa::phonesim::WireReader;
using vexa::phonesim::WireWriter;

constexpr const char* kAddress = "127.0.0.62";

// Fault switches with the changes `change` makes to the defaults.
template <typename Change>
FaultSwitches With(Change change) {
    FaultSwitches faults;
    change(faults);
    return faults;
}
constexpr int kReplyWait = 5000;  // generous: a reply on loopback comes at once

// A module of the tests' own that answers with the request's body unchanged.
constexpr std::uint8_t kEchoModule = 200;
constexpr std::uint8_t kEchoOperation = 1;

using SocketPtr = std::unique_ptr<CCommandSocket, decltype(&ReleaseCommandSocket)>;

// Each test gets a fresh simulator, so its request log and fault switches start at their defaults.
// The order is fixed: handlers, then Start(), then Connected(), because the port is read back
// through ProtocolPort(). A test's sockets are locals and so go before simulator_ does.
class RequestChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Echoing count and body unchanged lets a test compare the reply with exactly what it
        // sent; the leading 1 is the status.
        simulator_.Handlers().Register(kEchoModule, kEchoOperation,
                                       [](const Request& request, PhoneStore&) {
                                           return Reply{1, request.header.count, request.body};
                                       });
        ASSERT_TRUE(simulator_.Start());
    }

    SocketPtr Connected() {
        // The deleter releases the socket through ReleaseCommandSocket on every way out of a test,
        // including an early return from a failed ASSERT.
        SocketPtr socket(new CCommandSocket(kAddress, simulator_.ProtocolPort()),
                         &ReleaseCommandSocket);
        // EXPECT and not ASSERT, since gtest's fatal checks need a function returning void. After
        // a failed connect the caller still gets the socket, and its next SendPackage check ends
        // the test.
        EXPECT_TRUE(socket->Connect());
        return socket;
    }

    // Waits until the simulator has dropped every connection.
    void AwaitNoConnections() {
        // Polls because the simulator notices a closed connection a little later than the close
        // itself. A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_TRUE(
            vexa::test::WaitUntil([this] { return simulator_.OpenProtocolConnections() == 0; }));
    }

    PhoneSimulator simulator_{SimulatorOptions{kAddress, 0}};
};

TEST_F(RequestChannelTest, PingWithoutBodyGetsItsReply) {
    SocketPtr socket = Connected();
    // A null body with count 0 sends the bare header, which the request log confirms below as a
    // length of 15.
    ASSERT_TRUE(socket->SendPackage(nullptr, kPingOperation, module_ping, 0));

    PackageHeader header;
    CPackageStream reply;
    ASSERT_EQ(socket->WaitReply(&header, &reply, kReplyWait), kReplyComplete);
    EXPECT_EQ(header.module, module_ping);
    EXPECT_EQ(header.count, 1u);
    // The length field counts the header too: 15 bytes of header and 6 of body for the text "OK",
    // 21 together.
    EXPECT_EQ(header.length, 15u + 6u);
    EXPECT_EQ(reply.GetPosition(), 0u);
    EXPECT_STREQ(reply.ReadString(), L"OK");
    // Position equal to length after one string shows that the body held that string and nothing
    // behind it.
    EXPECT_EQ(reply.GetPosition(), reply.GetLength());

    const auto requests = simulator_.Requests().All();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header.module, module_ping);
    EXPECT_EQ(requests[0].header.length, 15u);
    EXPECT_EQ(requests[0].header.status, 1);
    EXPECT_EQ(requests[0].header.count, 0u);
    EXPECT_TRUE(requests[0].body.empty());
}

TEST_F(RequestChannelTest, BodyRecordsReachThePhoneAndTheReplyComesBack) {
    // The handler fills these three through references, so they must outlive the exchange. They
    // are checked only after WaitReply has succeeded, because the reply is built from them and so
    // comes after they are set.
    std::int64_t id = 0;
    std::string name;
    std::string photo;
    simulator_.Handlers().Register(module_contact, 4, [&](const Request& request, PhoneStore&) {
        WireReader in(request.body);
        EXPECT_TRUE(in.Int64(id) && in.Text(name) && in.Block(photo) && in.AtEnd());
        // The answer is derived from the decoded values, 42 becoming 43 and the name gaining "!",
        // so a reply that merely repeats the request's body would fail the checks.
        return Reply{1, 1, WireWriter().Text("OK").Int64(id + 1).Text(name + "!").Take()};
    });
    SocketPtr socket = Connected();
    CPackageStream body;
    body.WriteInt64(42);
    // Two characters outside ASCII that travel as UTF-8: the phone must see the six bytes compared
    // below, three for each character.
    body.WriteString(L"\u5F20\u4E09");
    const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF};
    body.WriteBytes(jpeg, 3);
    // Taken before sending, because SendPackage empties the stream and its length is 0 afterwards.
    const std::size_t bodyLength = body.GetLength();
    ASSERT_TRUE(socket->SendPackage(&body, 4, module_contact, 1));
    EXPECT_EQ(body.GetLength(), 0u);  // its buffer went out with the package

    PackageHeader header;
    CPackageStream reply;
    ASSERT_EQ(socket->WaitReply(&header, &reply, kReplyWait), kReplyComplete);
    EXPECT_EQ(id, 42);
    EXPECT_EQ(name, "\xE5\xBC\xA0\xE4\xB8\x89");
    EXPECT_EQ(photo, "\xFF\xD8\xFF");
    const auto recorded = simulator_.Requests().All().at(0).header;
    EXPECT_EQ(recorded.length, 15u + bodyLength);
    EXPECT_EQ(recorded.count, 1u);
    EXPECT_EQ(recorded.operation, 4);

    EXPECT_STREQ(reply.ReadString(), L"OK");
    EXPECT_EQ(reply.ReadInt64(), 43);
    EXPECT_STREQ(reply.ReadString(), L"\u5F20\u4E09!");
    // A read past the end is remembered by the stream, so one check after the last read covers the
    // three reads before it.
    EXPECT_FALSE(reply.HasReadPastEnd());
}

TEST_F(RequestChannelTest, LargeReplyIsAssembledAcrossManyReads) {
    CPackageStream body;
    for (int i = 0; i < 60000; ++i) {
        // Each value takes four bytes, so 60000 of them make the 240000 bytes expected back. As
        // every value equals its index, a lost, repeated or swapped part shows at the first wrong
        // number.
        body.WriteInt32(i);
    }
    SocketPtr socket = Connected();
    ASSERT_TRUE(socket->SendPackage(&body, kEchoOperation, kEchoModule, 60000));
    PackageHeader header;
    CPackageStream reply;
    ASSERT_EQ(socket->WaitReply(&header, &reply, kReplyWait), kReplyComplete);
    ASSERT_EQ(reply.GetLength(), 240000u);
    for (int i = 0; i < 60000; ++i) {
        ASSERT_EQ(reply.ReadInt32(), i);
    }
}

TEST_F(RequestChannelTest, HeaderOnlyReplyGivesAnEmptyStream) {
    SocketPtr socket = Connected();
    ASSERT_TRUE(socket->SendPackage(nullptr, kEchoOperation, kEchoModule, 0));
    PackageHeader header;
    CPackageStream reply;
    ASSERT_EQ(socket->WaitReply(&header, &reply, kReplyWait), kReplyComplete);
    // The echo of an empty body is a header alone, so the announced length is exactly 15, the
    // smallest the channel takes as well formed.
    EXPECT_EQ(header.length, 15u);
    EXPECT_EQ(reply.GetLength(), 0u);
}

// How the channel reports each way a phone can misbehave. A result other than a complete
// reply leaves the caller's header and stream as they were.
TEST_F(RequestChannelTest, MisbehavingPhone) {
    // One row of the table: the faults to switch on, the time-out to wait with and the result
    // WaitReply must give.
    struct FaultCase {
        const char* name;
        FaultSwitches faults;
        int timeoutMs;
        int result;
        // Let the phone's close reach the reader before WaitReply starts.
        bool settleFirst = false;
    };
    // Rows that must time out pass 0, which still waits one step and keeps the test short. The
    // short reply announces 15 + 6 + 5 = 26 bytes but only 21 arrive, so the reader waits for five
    // that never come. Lengths of 2^40 and of 3, less than the header itself, must be refused as
    // malformed and not waited for.
    const std::vector<FaultCase> cases = {
        {"one byte per write", With([](auto& f) { f.oneByteWrites = true; }), kReplyWait,
         kReplyComplete},
        {"close right after the reply",
         With([](auto& f) { f.end = ConnectionEnd::kCloseAfterReply; }), kReplyWait, kReplyComplete,
         true},
        {"close after a reply sent byte by byte", With([](auto& f) {
             f.oneByteWrites = true;
             f.end = ConnectionEnd::kCloseAfterReply;
         }),
         kReplyWait, kReplyComplete, true},
        {"close instead of a reply",
         With([](auto& f) { f.end = ConnectionEnd::kCloseBeforeReply; }), kReplyWait,
         kReplyConnectionClosed},
        {"reset instead of a reply",
         With([](auto& f) { f.end = ConnectionEnd::kResetBeforeReply; }), kReplyWait,
         kReplyConnectionClosed},
        {"no reply", With([](auto& f) { f.noReply = true; }), 0, kReplyTimedOut},
        {"fewer bytes than announced", With([](auto& f) { f.announcedLength = 15 + 6 + 5; }), 0,
         kReplyTimedOut},
        {"absurd length", With([](auto& f) { f.announcedLength = std::uint64_t{1} << 40; }),
         kReplyWait, kReplyMalformed},
        {"length below the header's", With([](auto& f) { f.announcedLength = 3; }), kReplyWait,
         kReplyMalformed},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the connection is made, so that the whole exchange runs under this row's
        // faults. Every row replaces the switches of the row before.
        simulator_.SetFaults(c.faults);
        SocketPtr socket = Connected();
        ASSERT_TRUE(socket->SendPackage(nullptr, kPingOperation, module_ping, 0));
        if (c.settleFirst) {
            // Once the simulator has dropped the connection, the short sleep gives its close time
            // to arrive. WaitReply then finds the reply and the close together and must still
            // deliver the reply.
            AwaitNoConnections();
            std::this_thread::sleep_for(50ms);
        }
        // Recognisable values in every field, and one byte in the stream, make it visible if a
        // failed wait writes to either.
        PackageHeader header{7, 7, 7, 7, 7};
        CPackageStream reply;
        reply.WriteByte(0x5A);
        const int result = socket->WaitReply(&header, &reply, c.timeoutMs);
        EXPECT_EQ(result, c.result);
        if (result == kReplyComplete) {
            EXPECT_EQ(header.module, module_ping);
            // A complete reply is put behind what the stream already held and reading starts at
            // the front, so the old byte has to be taken off before "OK".
            reply.ReadByte();  // the 0x5A written before
            EXPECT_STREQ(reply.ReadString(), L"OK");
        } else {
            EXPECT_EQ(header.module, 7);
            EXPECT_EQ(header.length, 7u);
            EXPECT_EQ(reply.GetLength(), 1u);
            // The position still stands behind the written byte, so a failed wait does not rewind
            // the stream either.
            EXPECT_EQ(reply.GetPosition(), 1u);
        }
    }
}

// Replies that arrive whole but say something other than what was asked: the channel hands
// them over as they are and the decoders judge them.
TEST_F(RequestChannelTest, OddRepliesAreHandedOverForTheDecoderToJudge) {
    SocketPtr socket = Connected();

    // The connection is already open here, so the switches have to act on the reply and not on the
    // connect.
    simulator_.SetFaults(With([](auto& f) {
        f.wrongModule = true;
        f.statusNotOffered = true;
    }));
    ASSERT_TRUE(socket->SendPackage(nullptr, kPingOperation, module_ping, 0));
    PackageHeader header;
    CPackageStream reply;
    ASSERT_EQ(socket->WaitReply(&header, &reply, kReplyWait), kReplyComplete);
    // The header passes through with the altered module number, and the result is still
    // kReplyComplete: comparing the module with the request is left to the caller.
    EXPECT_EQ(header.module, module_ping + 1);
    EXPECT_EQ(header.status, kPackageStatusNotOffered);

    simulator_.SetFaults(With([](auto& f) { f.garbageBody = true; }));
    SocketPtr second = Connected();
    ASSERT_TRUE(second->SendPackage(nullptr, kPingOperation, module_ping, 0));
    CPackageStream garbage;
    ASSERT_EQ(second->WaitReply(&header, &garbage, kReplyWait), kReplyComplete);
    EXPECT_STREQ(garbage.ReadString(), L"");  // count out of range: no text
    EXPECT_EQ(garbage.ReadInt64(), 0);        // only 7 bytes left
    // Reads that do not fit give an empty text or 0 instead of failing, so this flag is how a
    // decoder tells such values from real ones.
    EXPECT_TRUE(garbage.HasReadPastEnd());
}

// Time-outs are rounded up to steps of 500 ms with at least one step, also for zero and negative
// values: 500 gives 1 and 501 gives 2. INT_MAX is 4294967 whole steps and a remainder, hence
// 4294968; rounding up by adding 499 in an int would overflow there.
TEST(ReplyWaitSteps, WaitsWholeStepsOfHalfASecond) {
    const struct {
        int timeoutMs;
        int steps;
    } cases[] = {{20000, 40}, {0, 1}, {-5, 1}, {500, 1}, {501, 2}, {1000, 2}, {INT_MAX, 4294968}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReplyWaitSteps(c.timeoutMs), c.steps) << c.timeoutMs;
    }
}

TEST_F(RequestChannelTest, TimeOutOfZeroStillWaitsOneStep) {
    simulator_.SetFaults(With([](auto& f) { f.noReply = true; }));
    SocketPtr socket = Connected();
    ASSERT_TRUE(socket->SendPackage(nullptr, kPingOperation, module_ping, 0));
    const auto start = std::chrono::steady_clock::now();
    // Null is accepted for both the header and the stream when the caller wants just the result.
    EXPECT_EQ(socket->WaitReply(nullptr, nullptr, 0), kReplyTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
}

TEST_F(RequestChannelTest, AbortFromAnotherThreadEndsTheWait) {
    simulator_.SetFaults(With([](auto& f) { f.noReply = true; }));
    SocketPtr socket = Connected();
    ASSERT_TRUE(socket->SendPackage(nullptr, kPingOperation, module_ping, 0));
    // Waiting for the request to be logged makes sure that it arrived, so the only thing left to
    // wait for is the withheld reply.
    ASSERT_TRUE(simulator_.Requests().WaitForCount(1, 60s));

    std::atomic<int> result{-1};
    CPackageStream reply;
    const auto start = std::chrono::steady_clock::now();
    std::thread waiter([&] { result = socket->WaitReply(nullptr, &reply, 120000); });
    // Gives the waiter time to enter WaitReply. The result does not hang on it: an abort that
    // comes first also makes the wait return kReplyCancelled, as the last check of this test
    // shows.
    std::this_thread::sleep_for(20ms);
    socket->Abort();
    // The join has to come before reply is looked at, since the waiter's thread uses that stream
    // without a lock.
    waiter.join();
    EXPECT_EQ(result, kReplyCancelled);
    // Half of the 120 s passed to WaitReply, so the wait cannot have ended by running out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s) << "not the reply wait";
    EXPECT_EQ(reply.GetLength(), 0u);
    AwaitNoConnections();  // the abort closed the connection

    // Nothing more to send on, and a second abort changes nothing.
    EXPECT_FALSE(socket->SendPackage(nullptr, kPingOperation, module_ping, 0));
    socket->Abort();
    EXPECT_EQ(socket->WaitReply(nullptr, nullptr, 0), kReplyCancelled);
}

TEST_F(RequestChannelTest, ReleasingTheSocketClosesTheConnection) {
    SocketPtr socket = Connected();
    ASSERT_TRUE(socket->SendPackage(nullptr, kPingOperation, module_ping, 0));
    ASSERT_EQ(socket->WaitReply(nullptr, nullptr, kReplyWait), kReplyComplete);
    EXPECT_EQ(simulator_.OpenProtocolConnections(), 1u);  // the phone keeps it open
    // Runs the deleter, ReleaseCommandSocket, which must close the connection without an Abort()
    // beforehand.
    socket.reset();
    AwaitNoConnections();
}

TEST_F(RequestChannelTest, RequestsOnSeparateConnectionsRunSideBySide) {
    constexpr int kRequests = 8;
    std::vector<std::thread> threads;
    std::atomic<int> matched{0};
    for (int i = 0; i < kRequests; ++i) {
        // i is captured by value because the loop changes it while the threads run. The rest is
        // shared by reference, so the joins below must come before matched goes out of scope.
        threads.emplace_back([&, i] {
            SocketPtr socket(new CCommandSocket(kAddress, simulator_.ProtocolPort()),
                             &ReleaseCommandSocket);
            CPackageStream body;
            body.WriteInt32(i);
            if (!socket->Connect() || !socket->SendPackage(&body, kEchoOperation, kEchoModule, 1)) {
                // A thread that fails just leaves without counting, and the comparison of matched
                // with kRequests reports it from the main thread.
                return;
            }
            CPackageStream reply;
            if (socket->WaitReply(nullptr, &reply, kReplyWait) == kReplyComplete &&
                reply.ReadInt32() == i) {
                ++matched;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(matched, kRequests);
    EXPECT_EQ(simulator_.Requests().Count(), static_cast<std::size_t>(kRequests));
}

// The port comes from a simulator that has run and is gone at the end of the inner block, so it is
// a valid port with no listener.
TEST(RequestChannel, ConnectFailsWhereNobodyListens) {
    std::uint16_t port;
    {
        PhoneSimulator gone(SimulatorOptions{kAddress, 0});
        ASSERT_TRUE(gone.Start());
        port = gone.ProtocolPort();
    }
    SocketPtr socket(new CCommandSocket(kAddress, port), &ReleaseCommandSocket);
    EXPECT_FALSE(socket->Connect());
    EXPECT_FALSE(socket->SendPackage(nullptr, kPingOperation, module_ping, 0));

    // Names under .invalid are reserved and never resolve, so Connect must fail on the address
    // before the port matters.
    SocketPtr badAddress(new CCommandSocket("phone.invalid", port), &ReleaseCommandSocket);
    EXPECT_FALSE(badAddress->Connect());
}

}  // namespace
