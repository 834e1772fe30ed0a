// The call log against the phone simulator: listing into the type lists, details, adding
// one call or a batch, deleting, cancelling, and the replies that must fail.
#include "korlib/data/call_record_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "korlib/data/tests/simulated_phone_test.h"
#include "phonesim/modules/call_log_codec.h"

namespace {

using namespace std::chrono_literals;
using vexa::CallRecord;
using vexa::phonesim::CallLogSection;
using vexa::phonesim::DecodePhoneCall;
using vexa::phonesim::EncodePhoneCall;
using vexa::phonesim::PhoneCall;
using vexa::phonesim::Reply;
using vexa::phonesim::WireReader;
using vexa::phonesim::WireWriter;
using vexa::test::kUntouchedError;

// Operations of the call log module. Several calls added together go out under the same code as a
// single one, told apart by the record count.
constexpr std::uint8_t kList = 34;
constexpr std::uint8_t kDetail = 35;
constexpr std::uint8_t kAdd = 2;
constexpr std::uint8_t kDeleteAll = 18;

// Builds a call without an id; it gets one when it is added to the phone's log. The fixed date and
// duration are what the listing test expects to read back.
PhoneCall Call(std::uint8_t type, std::string number, std::string name = "") {
    PhoneCall call;
    call.type = type;
    call.number = std::move(number);
    call.name = std::move(name);
    call.date = 1344218400000;
    call.duration = 61;
    return call;
}

// Gives each test a call log on its own simulated phone. The phone starts with some calls of its
// own, so tests that need known contents replace them through PhoneHolds.
class CallRecordSystemTest : public vexa::test::SimulatedPhoneTest {
  protected:
    CallRecordSystemTest() : SimulatedPhoneTest("127.0.0.161") {}

    void SetUp() override {
        // The base SetUp comes first because the call log is built from target_.
        SimulatedPhoneTest::SetUp();
        system_ = std::make_unique<TCallRecordSystemImpl>(*target_);
    }

    // Puts exactly these calls on the phone.
    void PhoneHolds(std::vector<PhoneCall> calls) {
        WithSection<CallLogSection>([&](CallLogSection& log) {
            log.calls.clear();
            for (PhoneCall& call : calls) {
                log.Add(std::move(call));
            }
        });
    }
    // Asks the phone and not the cached lists, so it shows whether an operation really reached it.
    std::size_t CallsOnPhone() {
        return WithSection<CallLogSection>([](CallLogSection& log) { return log.calls.size(); });
    }

    std::unique_ptr<TCallRecordSystemImpl> system_;
};

TEST_F(CallRecordSystemTest, ListSortsCallsByType) {
    // Types 3 and 5 share the missed list. Types 0 and 6 have no list of their own and do not
    // count as other, so the type lists hold 2 + 1 + 2 + 1 = 6 of the 8 calls.
    PhoneHolds({Call(1, "1001"), Call(2, "1002"), Call(3, "1003"), Call(5, "1005"), Call(4, "1004"),
                Call(0, "1000"), Call(6, "1006"), Call(1, "1011")});
    ASSERT_EQ(system_->ListAll(), 0);
    EXPECT_TRUE(system_->IsLoaded());
    EXPECT_EQ(system_->GetCount(), 8);
    EXPECT_EQ(system_->GetIncomingCount(), 2);
    EXPECT_EQ(system_->GetOutgoingCount(), 1);
    EXPECT_EQ(system_->GetMissedCount(), 2);
    EXPECT_EQ(system_->GetType4Count(), 1);
    EXPECT_EQ(system_->GetOtherCount(), 0);
    EXPECT_EQ(system_->GetOther(0), nullptr);
    EXPECT_STREQ(system_->GetIncoming(1)->GetNumber(), L"1011");
    // Calls keep the phone's order within a list, so the type 5 call follows the type 3 call. Its
    // type has become call_missed on the way in.
    EXPECT_STREQ(system_->GetMissed(1)->GetNumber(), L"1005");
    EXPECT_EQ(system_->GetMissed(1)->GetType(), CallRecord::call_missed);
    EXPECT_STREQ(system_->GetAt(5)->GetNumber(), L"1000");  // in the all list only
    EXPECT_EQ(system_->GetAt(8), nullptr);
    EXPECT_EQ(system_->GetIncoming(-1), nullptr);
    EXPECT_EQ(system_->GetAt(0)->GetDuration(), 61u);
    EXPECT_EQ(system_->GetAt(0)->GetDateLong(), 1344218400000);

    // A list request has neither records nor a body; the operation code says everything.
    const auto request = LastRequest();
    EXPECT_EQ(request.header.module, module_call_log);
    EXPECT_EQ(request.header.operation, kList);
    EXPECT_EQ(request.header.count, 0u);
    EXPECT_TRUE(request.body.empty());
}

TEST_F(CallRecordSystemTest, ListedNumbersLoseOnePrefix) {
    // The prefixes removed are +86, 12520 and 12593, and at most one of them: after +86 the 12593
    // behind it stays. 0086 is not recognised, and a number that is nothing but +86 becomes empty.
    PhoneHolds({Call(1, "+8613800000001"), Call(1, "1252013800000002"), Call(1, "1259313800000003"),
                Call(1, "+861259313800000004"), Call(1, "008613800000005"), Call(1, "+86")});
    ASSERT_EQ(system_->ListAll(), 0);
    const wchar_t* expected[] = {L"13800000001",      L"13800000002",     L"13800000003",
                                 L"1259313800000004", L"008613800000005", L""};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(system_->GetAt(i)->GetNumber(), expected[i]) << i;
    }
}

TEST_F(CallRecordSystemTest, DetailFillsTheNameAndNumberFields) {
    PhoneHolds({Call(2, "+8613800000001")});
    ASSERT_EQ(system_->ListAll(), 0);
    CallRecord* call = system_->GetAt(0);
    // The phone's record changes after the listing, so the new values can only arrive through
    // LoadDetail. The number changes too, to show that the detail reply does not overwrite the
    // listed one.
    WithSection<CallLogSection>([](CallLogSection& log) {
        PhoneCall& stored = log.calls[0];
        stored.name = "李娜";
        stored.numberType = 3;
        stored.numberLabel = "公司";
        stored.numberFrom = "北京";
        stored.number = "+8699999";
    });
    ASSERT_TRUE(system_->LoadDetail(call));
    EXPECT_STREQ(call->GetName(), L"李娜");
    EXPECT_EQ(call->GetNumberType(), CallRecord::label_work);
    EXPECT_STREQ(call->GetNumberLabel(), L"公司");
    EXPECT_STREQ(call->GetNumberFrom(), L"北京");
    EXPECT_STREQ(call->GetNumber(), L"13800000001");  // the number is not taken

    // The request carries a record with the id alone.
    const auto request = LastRequest();
    EXPECT_EQ(request.header.operation, kDetail);
    EXPECT_EQ(request.header.count, 1u);
    WireReader reader(request.body);
    PhoneCall asked;
    ASSERT_TRUE(DecodePhoneCall(reader, asked));
    EXPECT_TRUE(reader.AtEnd());
    // A default record with just the id filled in. Comparing whole records proves that no other
    // field of the cached call is sent along.
    PhoneCall idOnly;
    idOnly.id = static_cast<std::int64_t>(call->GetId());
    EXPECT_EQ(asked, idOnly);
}

TEST_F(CallRecordSystemTest, DetailFailsWithoutAReadableReply) {
    PhoneHolds({Call(2, "1")});
    ASSERT_EQ(system_->ListAll(), 0);
    CallRecord* call = system_->GetAt(0);
    // A name set locally, to show that failed detail requests leave the call as it was.
    call->SetName(L"kept");

    SetFaults(ClosesBeforeReply());
    EXPECT_FALSE(system_->LoadDetail(call));
    // Turns the fault off again, so that the next failure comes from the missing record and not
    // from a closed connection.
    SetFaults({});

    WithSection<CallLogSection>([](CallLogSection& log) { log.calls.clear(); });
    EXPECT_FALSE(system_->LoadDetail(call));  // the phone sends no record
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
    EXPECT_STREQ(call->GetName(), L"kept");

    linkUp_ = false;
    EXPECT_FALSE(system_->LoadDetail(call));
}

TEST_F(CallRecordSystemTest, AddStoresTheCallAndTakesItOver) {
    // Empties the phone, so that the added call is the first and only one there.
    PhoneHolds({});
    auto* call = system_->NewCallRecord();
    call->SetNumber(L"+8613800000009");
    call->SetType(CallRecord::call_missed_other);
    call->SetDateLong(1344218400000);
    ASSERT_TRUE(system_->AddCallRecord(call));
    EXPECT_FALSE(call->IsTransient());
    EXPECT_EQ(system_->GetCount(), 1);
    // The list holds the very object that was passed in, so the system owns it from here on. A
    // call of type 5 is filed as missed here as well.
    EXPECT_EQ(system_->GetMissed(0), call);
    // Prefixes are cut only from listed numbers. An added call keeps its number although the phone
    // sends the record back.
    EXPECT_STREQ(call->GetNumber(), L"+8613800000009");  // an added number keeps its prefix

    const PhoneCall stored =
        WithSection<CallLogSection>([](CallLogSection& log) { return log.calls.at(0); });
    EXPECT_EQ(stored.type, 3);  // type 5 goes out as 3
    EXPECT_EQ(stored.id, static_cast<std::int64_t>(call->GetId()));

    // A call that has an id is refused without a request.
    const std::size_t sent = RequestCount();
    // The unique_ptr still owns this call after the refusal, since only a successful add hands it
    // over.
    auto stranger = std::make_unique<CallRecord>();
    stranger->SetId(5);
    EXPECT_FALSE(system_->AddCallRecord(stranger.get()));
    EXPECT_EQ(RequestCount(), sent);
}

TEST_F(CallRecordSystemTest, AddFailsWhenThePhoneStoresNothing) {
    // A record with id 0 means that the phone stored nothing, even though the reply is well formed
    // and its count is right.
    Answer(module_call_log, kAdd, Reply{1, 1, EncodePhoneCall(PhoneCall{})});  // id 0
    auto call = std::make_unique<CallRecord>();
    call->SetNumber(L"1");
    EXPECT_FALSE(system_->AddCallRecord(call.get()));
    EXPECT_EQ(system_->GetCount(), 0);
    Answer(module_call_log, kAdd, Reply{1, 0, {}});
    // The same call is tried again, which works only because the first failure left it without an
    // id. No record at all is a failure too.
    EXPECT_FALSE(system_->AddCallRecord(call.get()));
    EXPECT_TRUE(call->IsTransient());
}

TEST_F(CallRecordSystemTest, BatchAddStoresEveryCall) {
    PhoneHolds({});
    // Raw pointers, because the calls pass to the system when the batch succeeds.
    std::vector<CallRecord*> batch;
    for (const wchar_t* number : {L"+861", L"2", L"3"}) {
        auto* call = system_->NewCallRecord();
        call->SetNumber(number);
        call->SetType(CallRecord::call_outgoing);
        batch.push_back(call);
    }
    ASSERT_TRUE(system_->AddCallRecords(batch));
    EXPECT_EQ(system_->GetOutgoingCount(), 3);
    EXPECT_EQ(CallsOnPhone(), 3u);
    // The calls enter the list in the order of the batch, each as the same object and now with an
    // id.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(system_->GetAt(i), batch[i]);
        EXPECT_FALSE(batch[i]->IsTransient());
    }
    EXPECT_STREQ(batch[0]->GetNumber(), L"+861");
    // The whole batch travels in one request, not in one request per call.
    EXPECT_EQ(LastRequest().header.count, 3u);
}

TEST_F(CallRecordSystemTest, BatchAddRefusesStoredOrRepeatedCallsAndShortReplies) {
    auto fresh = std::make_unique<CallRecord>();
    auto stored = std::make_unique<CallRecord>();
    stored->SetId(3);
    const std::size_t sent = RequestCount();
    // One bad entry refuses the whole batch before anything is sent: a call with an id, the same
    // call twice, or a null pointer. Taking the same call twice would leave two list entries for
    // one object.
    EXPECT_FALSE(system_->AddCallRecords({fresh.get(), stored.get()}));
    EXPECT_FALSE(system_->AddCallRecords({fresh.get(), fresh.get()}));
    EXPECT_FALSE(system_->AddCallRecords({fresh.get(), nullptr}));
    EXPECT_EQ(RequestCount(), sent);

    // The phone answers for one call of two: nothing is taken over.
    PhoneCall one = Call(1, "1");
    // A valid id, so that the only thing wrong with the reply is one record for two calls.
    one.id = 70;
    Answer(module_call_log, kAdd, Reply{1, 1, EncodePhoneCall(one)});
    auto second = std::make_unique<CallRecord>();
    EXPECT_FALSE(system_->AddCallRecords({fresh.get(), second.get()}));
    // Even the call that the answer might belong to gets no id. A batch is taken over whole or not
    // at all.
    EXPECT_TRUE(fresh->IsTransient());
    EXPECT_EQ(system_->GetCount(), 0);
}

TEST_F(CallRecordSystemTest, DeleteRemovesTheCallWhateverItsType) {
    // Type 1 has a list of its own, types 0 and 9 have none. A delete must work for both kinds.
    PhoneHolds({Call(1, "1"), Call(0, "2"), Call(9, "3")});
    ASSERT_EQ(system_->ListAll(), 0);
    ASSERT_TRUE(system_->DeleteCallRecord(system_->GetAt(0)));
    EXPECT_EQ(system_->GetIncomingCount(), 0);
    // Calls of a type without a list go as well, as they go on the phone.
    ASSERT_TRUE(system_->DeleteCallRecord(system_->GetAt(0)));
    EXPECT_EQ(system_->GetCount(), 1);
    EXPECT_STREQ(system_->GetAt(0)->GetNumber(), L"3");
    EXPECT_EQ(CallsOnPhone(), 1u);

    const auto request = LastRequest();
    EXPECT_EQ(request.header.count, 1u);
    // A delete request carries just the 8-byte id, not a record as the detail request does.
    EXPECT_EQ(request.body.size(), 8u);
}

TEST_F(CallRecordSystemTest, DeleteRefusals) {
    PhoneHolds({Call(1, "1"), Call(2, "2")});
    ASSERT_EQ(system_->ListAll(), 0);
    const std::size_t sent = RequestCount();

    // A call with a plausible id that is not in the lists. Only an object handed out by the system
    // can be deleted; an unknown or null one is refused without a request.
    CallRecord stranger;
    stranger.SetId(1);
    EXPECT_FALSE(system_->DeleteCallRecord(&stranger));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    EXPECT_FALSE(system_->DeleteCallRecord(nullptr));
    EXPECT_EQ(RequestCount(), sent);

    // The phone no longer has the call and answers with another id: the call stays.
    WithSection<CallLogSection>([](CallLogSection& log) { log.calls.erase(log.calls.begin()); });
    // The first call is gone from the phone but still cached. The id in the reply has to match the
    // one asked for before the cached call may be removed.
    EXPECT_FALSE(system_->DeleteCallRecord(system_->GetAt(0)));
    EXPECT_EQ(system_->GetCount(), 2);
}

TEST_F(CallRecordSystemTest, DeleteAllEmptiesEveryList) {
    ASSERT_EQ(system_->ListAll(), 0);
    // Uses the calls the phone starts with. Without this check the test would prove nothing on an
    // empty log.
    ASSERT_GT(system_->GetCount(), 0);
    ASSERT_TRUE(system_->DeleteAllCallRecords());
    EXPECT_EQ(CallsOnPhone(), 0u);
    for (int count :
         {system_->GetCount(), system_->GetIncomingCount(), system_->GetOutgoingCount(),
          system_->GetMissedCount(), system_->GetType4Count(), system_->GetOtherCount()}) {
        EXPECT_EQ(count, 0);
    }
    // As with the calendar, empty lists after a delete do not count as loaded.
    EXPECT_FALSE(system_->IsLoaded());
}

TEST_F(CallRecordSystemTest, DeleteAllTakesOkInAnyCase) {
    ASSERT_EQ(system_->ListAll(), 0);
    Answer(module_call_log, kDeleteAll, Reply{1, 1, WireWriter().Text("Failed").Take()});
    EXPECT_FALSE(system_->DeleteAllCallRecords());
    // Any answer other than OK leaves the lists untouched, even though the exchange itself went
    // well.
    EXPECT_GT(system_->GetCount(), 0);
    Answer(module_call_log, kDeleteAll, Reply{1, 1, WireWriter().Text("ok").Take()});
    EXPECT_TRUE(system_->DeleteAllCallRecords());
    EXPECT_EQ(system_->GetCount(), 0);
}

TEST_F(CallRecordSystemTest, ListWithoutAPhoneFailsAndKeepsTheLists) {
    ASSERT_EQ(system_->ListAll(), 0);
    const int count = system_->GetCount();
    const std::size_t sent = RequestCount();
    linkUp_ = false;
    // ListAll returns 0 for success and a non-zero code for failure, so its result must not be
    // read as a bool meaning success.
    EXPECT_EQ(system_->ListAll(), 1);
    EXPECT_EQ(system_->GetCount(), count);
    // Without a link the call ends before the lists are touched, so the old calls and the loaded
    // state stay. No request goes out and no error is set.
    EXPECT_TRUE(system_->IsLoaded());
    EXPECT_EQ(korGetLastError(), kUntouchedError);
    EXPECT_EQ(RequestCount(), sent);
}

// Once a request is under way, a failure empties the lists, unlike the missing link above. Each
// case also fixes the return value: 1 for a reply that cannot be read, and a code of its own for a
// closed connection, which leaves the last error alone.
TEST_F(CallRecordSystemTest, BrokenListRepliesLeaveEmptyLists) {
    struct Case {
        const char* name;
        vexa::phonesim::FaultSwitches faults;
        Reply reply;
        int result;
        int lastError;
    };
    vexa::phonesim::FaultSwitches wrongModule;
    wrongModule.wrongModule = true;
    const std::string one = EncodePhoneCall(Call(1, "1"));
    for (const Case& c : {
             Case{"wrong module", wrongModule, Reply{1, 0, {}}, 1, err_protocol_decode_failed},
             Case{"count beyond the body", {}, Reply{1, 3, one}, 1, err_protocol_decode_failed},
             Case{"record broken off",
                  {},
                  Reply{1, 1, one.substr(0, 20)},
                  1,
                  err_protocol_decode_failed},
             Case{"closed", ClosesBeforeReply(), Reply{1, 0, {}}, kReplyConnectionClosed,
                  kUntouchedError},
         }) {
        SCOPED_TRACE(c.name);
        korSetLastError(kUntouchedError);
        // Set by hand, so that the false expected at the end must come from the failing ListAll.
        system_->SetLoaded(true);
        // Clears the fault of the previous case before the next reply is scripted. The fault of
        // this case follows after it.
        SetFaults({});
        Answer(module_call_log, kList, c.reply);
        SetFaults(c.faults);
        EXPECT_EQ(system_->ListAll(), c.result);
        EXPECT_EQ(korGetLastError(), c.lastError);
        // In the case with a count of 3 the body does hold one readable call, but it is not kept.
        EXPECT_EQ(system_->GetCount(), 0);
        EXPECT_FALSE(system_->IsLoaded());
    }
}

TEST_F(CallRecordSystemTest, CancelEndsAWaitingList) {
    // The phone takes the request and never answers, so only a cancel can end the wait.
    SetFaults(Silent());
    // A cancel with nothing pending must not be remembered, or it would end the next request
    // early.
    system_->CancelRequest();  // nothing pending: nothing happens
    // ListAll blocks until it has a result, so it runs on a thread of its own while this one
    // cancels.
    auto listing = std::async(std::launch::async, [this] { return system_->ListAll(); });
    ASSERT_TRUE(simulator_.Requests().WaitForCount(1, 60s));
    // The request waits once it was sent; cancel until the wait has ended.
    while (listing.wait_for(10ms) != std::future_status::ready) {
        system_->CancelRequest();
    }
    EXPECT_EQ(listing.get(), kReplyCancelled);
}

}  // namespace
