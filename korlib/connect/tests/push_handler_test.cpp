// The push connection against the phone simulator: the opening ping, the assembly of pushed
// packages however the bytes arrive, and the callbacks each kind reaches.
#include "korlib/connect/push_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/phone_modules.h"
#include "phonesim/simulator.h"
#include "testsupport/wait_until.h"

namespace {

using namespace std::chrono_literals;
using vexa::phonesim::EncodeCallEventPush;
using vexa::phonesim::EncodePush;
using vexa::phonesim::EncodeShortMessagePush;
using vexa::phonesim::EncodeTextPush;
using vexa::phonesim::FaultSwitches;
using vexa::phonesim::PhoneSimulator;
using vexa::phonesim::PhoneStore;
using vexa::phonesim::Reply;
using vexa::phonesim::Request;
using vexa::phonesim::ShortMessagePush;
using vexa::phonesim::SimulatorOptions;
using vexa::phonesim::WireWriter;

constexpr const char* kAddress = "127.0.0.81";
constexpr auto kDeliveryWait = 2s;  // generous: pushes on loopback arrive at once

// Everything the callbacks and the message keeper received.
struct Received {
    // `data` is filled by the call and message callbacks, `text` and `user` by the text callback.
    // The text is copied, so it outlives the buffer the callback was given.
    struct Event {
        int event = 0;
        void* data = nullptr;
        std::wstring text;
        void* user = nullptr;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
    std::vector<PushedShortMessage> kept;

    void Add(Event event) {
        {
            std::lock_guard lock(mutex);
            events.push_back(std::move(event));
        }
        changed.notify_all();
    }
    // False when fewer than `count` events came in time. More than `count` also satisfies it, so a
    // test that must exclude extra events compares EventCodes() afterwards.
    bool WaitForEvents(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kDeliveryWait, [&] { return events.size() >= count; });
    }
    std::vector<int> EventCodes() {
        std::lock_guard lock(mutex);
        std::vector<int> codes;
        for (const Event& event : events) {
            codes.push_back(event.event);
        }
        return codes;
    }
};

// OnPush gets no user pointer, so the callbacks find the running test's record through this
// global. It is set only between SetUp and TearDown.
Received* received = nullptr;

int OnPush(int event, void* data) {
    received->Add({event, data, {}, nullptr});
    return 0;
}

int OnText(int event, wchar_t* text, void* user) {
    text[kPushTextRoom - 1] = L'\0';  // the room promised is there to write in
    received->Add({event, nullptr, text, user});
    return 0;
}

class PushHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        received = &received_;
        ASSERT_TRUE(simulator_.Start());
    }
    void TearDown() override {
        // The handler goes first: a callback still running after the pointer is cleared would
        // dereference null.
        handler_.reset();
        received = nullptr;
    }

    // A handler whose keeper keeps every message (answering with the message's stand-in)
    // unless told to drop them.
    PushHandler& MakeHandler(int pingTimeoutMs = kPushPingTimeoutMs) {
        // Each call replaces the previous handler. The callbacks are set here, before the caller
        // connects, so that the first push already finds them.
        handler_ = std::make_unique<PushHandler>(
            [this](const PushedShortMessage& message) -> vexa::ShortMsg* {
                {
                    std::lock_guard lock(received_.mutex);
                    received_.kept.push_back(message);
                }
                // The address of an int serves as an opaque token: the tests compare this pointer
                // and never read a message through it.
                return dropMessages_ ? nullptr : reinterpret_cast<vexa::ShortMsg*>(&keptMessage_);
            },
            pingTimeoutMs);
        handler_->SetCallEventCallback(OnPush);
        handler_->SetNewMessageCallback(OnPush);
        handler_->SetTextCallback(OnText, &textUser_);
        return *handler_;
    }

    // Connect returning true covers only the client's side. Waiting for the simulator to know the
    // push connection as well keeps a test from pushing before there is anyone to push to.
    bool ConnectedHandler() {
        return MakeHandler().Connect(kAddress, simulator_.ProtocolPort()) &&
               simulator_.WaitForPushConnection(kDeliveryWait);
    }

    // Count and body are captured by value because the reply is built later, when the ping
    // arrives, after this call has returned.
    void AnswerPingWith(std::uint32_t count, std::string body) {
        simulator_.Handlers().Register(module_ping, kPingOperation,
                                       [count, body](const Request&, PhoneStore&) {
                                           return Reply{1, count, body};
                                       });
    }

    bool WaitForClosedConnections() {
        return vexa::test::WaitUntil([this] { return simulator_.OpenProtocolConnections() == 0; });
    }

    Received received_;
    PhoneSimulator simulator_{SimulatorOptions{kAddress, 0}};
    std::unique_ptr<PushHandler> handler_;
    bool dropMessages_ = false;
    int keptMessage_ = 0;
    int textUser_ = 0;
};

TEST_F(PushHandlerTest, OpensWithAPingAndFallsWhenThePhoneCloses) {
    ASSERT_TRUE(ConnectedHandler());
    EXPECT_TRUE(handler_->IsConnected());
    const auto requests = simulator_.Requests().All();
    // The ping is the only request, and its length of 15 is that of the header alone, so it
    // carries no body.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header.module, module_ping);
    EXPECT_EQ(requests[0].header.operation, kPingOperation);
    EXPECT_EQ(requests[0].header.length, 15u);
    EXPECT_EQ(requests[0].header.status, 1);
    EXPECT_EQ(requests[0].header.count, 0u);
    EXPECT_TRUE(handler_->Connect(kAddress, simulator_.ProtocolPort()));  // connected already
    // The second Connect reported success without sending another ping, so the count is still 1.
    EXPECT_EQ(simulator_.Requests().Count(), 1u);

    simulator_.Stop();
    // The handler notices the closed connection in its own time, so the state is polled rather
    // than read once.
    EXPECT_TRUE(vexa::test::WaitUntil([this] { return !handler_->IsConnected(); }));
    handler_->Disconnect();
    EXPECT_FALSE(handler_->IsConnected());
}

TEST_F(PushHandlerTest, OnlyAnExactOkInOneRecordOpensTheConnection) {
    // The "cut short" body announces a text of 5 bytes and brings only 2. Its size of 6 is passed
    // explicitly because the string starts with zero bytes, at which a plain C string would end.
    const struct {
        const char* name;
        std::uint32_t count;
        std::string body;
        bool opens;
    } cases[] = {
        {"OK", 1, WireWriter().Text("OK").Take(), true},
        {"lower case", 1, WireWriter().Text("ok").Take(), false},
        {"two records", 2, WireWriter().Text("OK").Text("OK").Take(), false},
        {"no record", 0, "", false},
        {"cut short", 1, std::string("\0\0\0\x05OK", 6), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerPingWith(c.count, c.body);
        EXPECT_EQ(MakeHandler().Connect(kAddress, simulator_.ProtocolPort()), c.opens);
        EXPECT_EQ(handler_->IsConnected(), c.opens);
        // Dropping the handler also closes the connection of the case that opened; without this
        // the wait below would run out for "OK".
        handler_.reset();
        EXPECT_TRUE(WaitForClosedConnections());  // a failed open leaves no connection
    }
}

TEST_F(PushHandlerTest, AnUnansweredPingGivesUpAfterItsTimeOut) {
    FaultSwitches faults;
    faults.noReply = true;
    simulator_.SetFaults(faults);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(MakeHandler(200).Connect(kAddress, simulator_.ProtocolPort()));
    // Only the lower bound is checked: a loaded machine may take longer than 200 ms, but giving up
    // earlier would mean the time-out was not honoured.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_TRUE(WaitForClosedConnections());

    EXPECT_FALSE(MakeHandler().Connect(kAddress, 1));  // nothing listens there
}

TEST_F(PushHandlerTest, EachKindOfPushReachesItsCallback) {
    ASSERT_TRUE(ConnectedHandler());
    ASSERT_TRUE(simulator_.PushCallEvent(true));
    ASSERT_TRUE(simulator_.PushCallEvent(false));
    ASSERT_TRUE(simulator_.PushOrientation('3'));
    ShortMessagePush message;
    message.id = 0x1122334455667788;
    message.date = 1393632000123;
    message.readFlag = 2;
    message.status = 5;
    message.number = "+8613800138000";
    message.text = "\xE4\xBD\xA0\xE5\xA5\xBD, hello";  // 你好
    ASSERT_TRUE(simulator_.PushShortMessage(message));
    ASSERT_TRUE(received_.WaitForEvents(4));

    // The codes appear in the order of the pushes: call begins (1), call ends (2), orientation
    // text (4), short message (3).
    EXPECT_EQ(received_.EventCodes(), (std::vector<int>{1, 2, 4, 3}));
    // Taken only after WaitForEvents and EventCodes, which lock the same non-recursive mutex
    // themselves; holding it across them would deadlock.
    std::lock_guard lock(received_.mutex);
    EXPECT_EQ(received_.events[0].data, nullptr);
    EXPECT_EQ(received_.events[2].text, L"3");
    EXPECT_EQ(received_.events[2].user, &textUser_);
    // What the keeper returned is what the message callback receives, so the callback sees the
    // kept message and not the pushed one.
    EXPECT_EQ(received_.events[3].data, &keptMessage_);
    ASSERT_EQ(received_.kept.size(), 1u);
    const PushedShortMessage& kept = received_.kept[0];
    EXPECT_EQ(kept.id, 0x1122334455667788);
    EXPECT_EQ(kept.date, 1393632000123);
    // The flag was sent as 2, so read is not tied to the value 1.
    EXPECT_TRUE(kept.read);
    EXPECT_EQ(kept.status, 5);
    EXPECT_EQ(kept.number, L"+8613800138000");
    EXPECT_EQ(kept.text, L"\u4F60\u597D, hello");
}

TEST_F(PushHandlerTest, PackagesAreAssembledHoweverTheBytesArrive) {
    ASSERT_TRUE(ConnectedHandler());
    ShortMessagePush message;
    message.number = "10086";
    message.text = "two in one";
    // Two packages in one write, an unknown one among them, and one split across writes.
    ASSERT_TRUE(simulator_.PushBytes(EncodeCallEventPush(true) + EncodePush(50, 1, "junk") +
                                     EncodeShortMessagePush(message)));
    // Pieces of 7 bytes are shorter than the 15-byte header, so no header arrives whole in one
    // write. The pause between writes makes it likely that they are also read separately.
    const std::string split = EncodeTextPush("0") + EncodeCallEventPush(false);
    for (std::size_t at = 0; at < split.size(); at += 7) {
        ASSERT_TRUE(simulator_.PushBytes(split.substr(at, 7)));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(received_.WaitForEvents(4));
    // The package of kind 50 leaves no trace here: it reaches no callback, and the message behind
    // it still arrives.
    EXPECT_EQ(received_.EventCodes(), (std::vector<int>{1, 3, 4, 2}));
}

TEST_F(PushHandlerTest, AMessageThatCannotBeKeptOrReadIsDroppedAlone) {
    ASSERT_TRUE(ConnectedHandler());
    dropMessages_ = true;
    ASSERT_TRUE(simulator_.PushShortMessage({}));
    // A body of 8 + 8 + 1 = 17 bytes, too short for a message. The package around it is well
    // formed, so the stream stays in step and only the contents fail to parse.
    const std::string cutShort = WireWriter().Int64(1).Int64(2).Byte(0).Take();
    ASSERT_TRUE(simulator_.PushBytes(EncodePush(kPushShortMessage, 1, cutShort)));
    // The call event acts as a marker: packages are handled in order, so once it arrives both
    // messages before it have been dealt with, and no sleep is needed to show that they raised
    // nothing.
    ASSERT_TRUE(simulator_.PushCallEvent(true));
    ASSERT_TRUE(received_.WaitForEvents(1));
    EXPECT_EQ(received_.EventCodes(), std::vector<int>{1});
    std::lock_guard lock(received_.mutex);
    EXPECT_EQ(received_.kept.size(), 1u);  // the cut-short one never reached the keeper
}

// --- the assembler alone ---

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Feeds the bytes in pieces of the given size and collects the packages that complete.
void Assemble(PushPackageAssembler& assembler, const std::vector<std::uint8_t>& bytes,
              std::size_t piece, std::vector<PushedPackage>& out) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // The last piece may be shorter than the rest. `piece` must not be 0, or the loop would
        // never advance.
        assembler.Append(bytes.data() + at, std::min(piece, bytes.size() - at));
        // One append can complete several packages, so the assembler is drained each time; with
        // the whole stream as one piece, all packages come out of this loop in a single pass.
        while (auto package = assembler.Next()) {
            out.push_back(std::move(*package));
        }
    }
}

TEST(PushPackageAssembler, CutsTheStreamIntoPackagesForAnyPieceSize) {
    const std::string stream =
        EncodeTextPush("2") + EncodeCallEventPush(true) + EncodePush(77, 3, std::string(40, 'x'));
    // The sizes sit around the 15-byte header: one byte at a time, one short of it, exact, one
    // over, and everything at once. With 33, the first piece holds the 20-byte text package and 13
    // bytes of the next header, so a partial header must be kept for the following append.
    for (std::size_t piece : {std::size_t{1}, std::size_t{14}, std::size_t{15}, std::size_t{16},
                              std::size_t{33}, stream.size()}) {
        SCOPED_TRACE(piece);
        PushPackageAssembler assembler;
        std::vector<PushedPackage> packages;
        Assemble(assembler, Bytes(stream), piece, packages);
        ASSERT_EQ(packages.size(), 3u);
        EXPECT_EQ(packages[0].header.operation, kPushText);
        EXPECT_EQ(packages[0].body, Bytes(WireWriter().Text("2").Take()));
        EXPECT_EQ(packages[1].header.operation, kPushCallBegins);
        EXPECT_TRUE(packages[1].body.empty());
        // Packages are cut by their length alone: a count of 3 over 40 filler bytes is handed on
        // as it came, and making sense of it is left to the reader of the body.
        EXPECT_EQ(packages[2].header.count, 3u);
        EXPECT_EQ(packages[2].body, Bytes(std::string(40, 'x')));
        EXPECT_EQ(assembler.Pending(), 0u);
    }
}

TEST(PushPackageAssembler, AnImpossibleLengthDropsWhatCameSoFar) {
    std::string broken = EncodeCallEventPush(true);
    broken[9] = 3;  // the length field's last byte: 3, below the header's 15
    PushPackageAssembler assembler;
    std::vector<PushedPackage> packages;
    // All 23 bytes go in as one piece, so "leftover" is already buffered when the bad length is
    // found and must be dropped with it. No later package start could be located, since the length
    // is what leads to it.
    Assemble(assembler, Bytes(broken + "leftover"), broken.size() + 8, packages);
    EXPECT_TRUE(packages.empty());
    EXPECT_EQ(assembler.Pending(), 0u);

    // The same assembler is used again: a good package after the drop must come out as if nothing
    // had preceded it.
    Assemble(assembler, Bytes(EncodeCallEventPush(false)), 100, packages);
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_EQ(packages[0].header.operation, kPushCallEnds);
}

}  // namespace
