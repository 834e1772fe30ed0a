// The calendar against the phone simulator: listing, adding, updating (in place and from a
// second event), deleting one or all, and the replies that must fail.
#include "korlib/data/calendar_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "korlib/data/tests/simulated_phone_test.h"
#include "phonesim/modules/calendar_codec.h"

namespace {

using vexa::Calendar;
using vexa::phonesim::CalendarSection;
using vexa::phonesim::EncodePhoneEvent;
using vexa::phonesim::PhoneEvent;
using vexa::phonesim::Reply;
using vexa::phonesim::WireWriter;
using vexa::test::kUntouchedError;

// The module operations these tests script or look for in a request. Adding has operation 2, which
// the add test passes to Answer as a plain number.
constexpr std::uint8_t kList = 1;
constexpr std::uint8_t kDelete = 3;
constexpr std::uint8_t kUpdate = 4;
constexpr std::uint8_t kDeleteAll = 18;

// Gives every test its own calendar cache on top of the simulated phone. Nothing is listed in
// advance, so a test that needs cached events calls ListAll first.
class CalendarSystemTest : public vexa::test::SimulatedPhoneTest {
  protected:
    CalendarSystemTest() : SimulatedPhoneTest("127.0.0.162") {}

    // The base SetUp has to run first, because system_ is built from target_.
    void SetUp() override {
        SimulatedPhoneTest::SetUp();
        system_ = std::make_unique<TCalendarSystemImpl>(*target_);
    }

    // Returns a copy of the events the phone holds at the moment of the call. It does not follow
    // later changes, so a test calls it again after each operation whose effect on the phone it
    // checks.
    std::vector<PhoneEvent> PhoneEvents() {
        return WithSection<CalendarSection>([](CalendarSection& c) { return c.events; });
    }

    std::unique_ptr<TCalendarSystemImpl> system_;
};

TEST_F(CalendarSystemTest, ListReadsEveryEventWithItsRepetition) {
    // Taken before listing, so the expected ids, times and reminder counts come from the phone
    // itself and not from the cache under test.
    const std::vector<PhoneEvent> onPhone = PhoneEvents();
    ASSERT_TRUE(system_->ListAll());
    EXPECT_TRUE(system_->IsLoaded());
    ASSERT_EQ(system_->GetCount(), static_cast<int>(onPhone.size()));
    const Calendar* first = system_->GetAt(0);
    EXPECT_EQ(first->GetId(), static_cast<std::uint64_t>(onPhone[0].id));
    EXPECT_STREQ(first->GetTitle(), L"晨会");
    EXPECT_EQ(first->GetRepeatType(), Calendar::repeat_weekly_custom);
    // 0x2A is 2 + 8 + 32, that is bits 1, 3 and 5. With Sunday in bit 0 and Saturday in bit 6
    // these are Monday, Wednesday and Friday.
    EXPECT_EQ(first->GetRepeatCustom(), 0x2Au);
    EXPECT_EQ(first->GetReminderCount(), static_cast<int>(onPhone[0].reminders.size()));
    EXPECT_EQ(first->GetU8StartTime(), static_cast<std::uint64_t>(onPhone[0].start));

    // Valid indexes run from 0 to GetCount() - 1, so the count itself is the first index refused.
    EXPECT_EQ(system_->GetAt(system_->GetCount()), nullptr);
    EXPECT_EQ(korGetLastError(), err_invalid_param);
    // Puts the marker back, as otherwise the check for index -1 could pass on the error left by
    // the call before it.
    korSetLastError(kUntouchedError);
    EXPECT_EQ(system_->GetAt(-1), nullptr);
    EXPECT_EQ(korGetLastError(), err_invalid_param);
}

TEST_F(CalendarSystemTest, AddStoresTheEventAndTakesItOver) {
    // The new event is not in the cache yet. AddCalendar puts it there once the phone has stored
    // it, and from then on the system holds this very object.
    Calendar* event = system_->NewCalendar();
    EXPECT_EQ(event->GetCalendarId(), 1u);
    event->SetTitle(L"发布会");
    // 1344218400000 ms is 02:00 UTC on 6 August 2012, and the end lies 3600000 ms, one hour,
    // later.
    event->SetStartTime(std::uint64_t{1344218400000});
    event->SetEndTime(std::uint64_t{1344222000000});
    event->SetRepeatRule(L"FREQ=YEARLY;WKST=SU");
    // The fields are id, event id and offset. Both ids are 0 because the phone assigns them.
    event->AddReminder({0, 0, 30});
    ASSERT_TRUE(system_->AddCalendar(event));
    EXPECT_FALSE(event->IsTransient());
    // Nothing was listed in this test, so the cache holds the added event alone, however many the
    // phone has.
    EXPECT_EQ(system_->GetCount(), 1);
    EXPECT_EQ(system_->GetAt(0), event);
    // The phone's record came back: the reminder now has its ids.
    ASSERT_EQ(event->GetReminderCount(), 1);
    EXPECT_NE(event->GetReminder(0).id, 0u);
    EXPECT_EQ(event->GetReminder(0).eventId, event->GetId());

    // The phone appends a new event, so the last one is the event just added.
    const PhoneEvent stored = PhoneEvents().back();
    EXPECT_EQ(stored.id, static_cast<std::int64_t>(event->GetId()));
    EXPECT_EQ(stored.title, "发布会");
    EXPECT_EQ(stored.rule, "FREQ=YEARLY;WKST=SU");
    EXPECT_EQ(stored.reminders.at(0).minutes, 30);
}

TEST_F(CalendarSystemTest, AddRefusesAStoredEventAndBadReplies) {
    auto stored = std::make_unique<Calendar>();
    // An id marks the event as already stored, and AddCalendar refuses it before anything is sent.
    // The unchanged request count below proves that.
    stored->SetId(4);
    const std::size_t sent = RequestCount();
    EXPECT_FALSE(system_->AddCalendar(stored.get()));
    EXPECT_EQ(korGetLastError(), err_item_has_id);
    EXPECT_EQ(RequestCount(), sent);

    struct Case {
        const char* name;
        Reply reply;
    };
    PhoneEvent withId;
    // The non-zero id makes sure that the broken record fails because it is cut short and not
    // because of id 0. The ids stand at the front of a record, so the first 30 bytes still contain
    // this one.
    withId.id = 9;
    for (const Case& c :
         {Case{"id 0", Reply{1, 1, EncodePhoneEvent(PhoneEvent{})}},
          Case{"no record", Reply{1, 0, {}}},
          Case{"broken record", Reply{1, 1, EncodePhoneEvent(withId).substr(0, 30)}}}) {
        SCOPED_TRACE(c.name);
        korSetLastError(kUntouchedError);
        Answer(module_calendar, 2, c.reply);
        // The unique_ptr keeps ownership because a refused event is not taken over. If AddCalendar
        // kept the pointer after a failure, the event would be freed twice.
        auto event = std::make_unique<Calendar>();
        event->SetTitle(L"x");
        EXPECT_FALSE(system_->AddCalendar(event.get()));
        EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
        // Nothing from the bad reply may reach the event. With an id left in it, a second try
        // would be refused with err_item_has_id.
        EXPECT_TRUE(event->IsTransient());
        EXPECT_EQ(system_->GetCount(), 0);
    }
}

TEST_F(CalendarSystemTest, UpdateWritesTheEventBack) {
    ASSERT_TRUE(system_->ListAll());
    // GetAt hands out the cached object itself, so the setters change the cache at once and
    // UpdateCalendar then sends its current state to the phone.
    Calendar* event = system_->GetAt(1);
    event->SetTitle(L"生日聚餐");
    event->SetLocation(L"饭店");
    ASSERT_TRUE(system_->UpdateCalendar(event));
    // The cache and the phone keep the same order, so index 1 means the same event in both.
    const PhoneEvent stored = PhoneEvents().at(1);
    EXPECT_EQ(stored.title, "生日聚餐");
    EXPECT_EQ(stored.location, "饭店");
    EXPECT_EQ(LastRequest().header.operation, kUpdate);
}

TEST_F(CalendarSystemTest, UpdateFromSecondEventKeepsTheValuesUnchanged) {
    ASSERT_TRUE(system_->ListAll());
    Calendar* stored = system_->GetAt(2);
    const std::uint64_t id = stored->GetId();
    // Lives on the stack and has no id. UpdateCalendar copies from it into the cached event and
    // must neither take it over nor give it an id.
    Calendar values;
    values.SetTitle(L"Dentist, moved");
    values.SetStartTime(std::uint64_t{1344218400000});
    values.SetEndTime(std::uint64_t{1344222000000});
    values.SetRepeatRule(L"FREQ=DAILY;WKST=SU");
    ASSERT_TRUE(system_->UpdateCalendar(stored, &values));
    EXPECT_EQ(stored->GetId(), id);
    EXPECT_STREQ(stored->GetTitle(), L"Dentist, moved");
    // The rule text of the second event arrives together with the repeat type that was read from
    // it.
    EXPECT_EQ(stored->GetRepeatType(), Calendar::repeat_daily);
    EXPECT_TRUE(values.IsTransient());

    const PhoneEvent onPhone = PhoneEvents().at(2);
    // The request must carry the id of the cached event. The id of the second event is 0, which
    // matches nothing on the phone.
    EXPECT_EQ(onPhone.id, static_cast<std::int64_t>(id));
    EXPECT_EQ(onPhone.title, "Dentist, moved");
    EXPECT_EQ(onPhone.start, 1344218400000);
}

TEST_F(CalendarSystemTest, UpdateAndDeleteRefusals) {
    ASSERT_TRUE(system_->ListAll());
    Calendar* cached = system_->GetAt(0);
    Calendar unsaved;
    Calendar stranger;
    // Has the id of a cached event but is a different object. Cached events are recognised by
    // their address, so an equal id is not enough.
    stranger.SetId(cached->GetId());
    struct Case {
        const char* name;
        Calendar* event;
        int lastError;
    };
    // Counted after the listing, so that every later difference would come from a refused call.
    // All refusals up to the next count check are decided without asking the phone.
    const std::size_t sent = RequestCount();
    for (const Case& c : {Case{"without id", &unsaved, err_item_without_id},
                          Case{"not cached", &stranger, err_item_not_found}}) {
        SCOPED_TRACE(c.name);
        korSetLastError(kUntouchedError);
        EXPECT_FALSE(system_->UpdateCalendar(c.event));
        EXPECT_EQ(korGetLastError(), c.lastError);
        korSetLastError(kUntouchedError);
        EXPECT_FALSE(system_->DeleteCalendar(c.event));
        EXPECT_EQ(korGetLastError(), c.lastError);
        // The cached event is valid as a source of values, so this refusal can only come from the
        // target.
        EXPECT_FALSE(system_->UpdateCalendar(c.event, cached));
    }
    EXPECT_FALSE(system_->UpdateCalendar(cached, nullptr));
    EXPECT_EQ(RequestCount(), sent);

    // The phone no longer holds the event: it answers with id 0.
    WithSection<CalendarSection>(
        [&](CalendarSection& c) { c.Erase(static_cast<std::int64_t>(cached->GetId())); });
    // An id of 0 in the reply counts as a failed decode, both here and for the delete that
    // follows.
    EXPECT_FALSE(system_->UpdateCalendar(cached));
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
    korSetLastError(kUntouchedError);
    EXPECT_FALSE(system_->DeleteCalendar(cached));
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
    // A failed delete leaves the event in the cache at its old place, even though the phone has
    // lost it.
    EXPECT_EQ(system_->GetAt(0), cached);

    // An update or delete expects exactly one record back. Two and none are both reported as a
    // count mismatch, while an add answered with no record reports a failed decode.
    Answer(module_calendar, kUpdate, Reply{1, 2, {}});
    Answer(module_calendar, kDelete, Reply{1, 0, {}});
    EXPECT_FALSE(system_->UpdateCalendar(cached));
    EXPECT_EQ(korGetLastError(), err_record_count_mismatch);
    korSetLastError(kUntouchedError);
    EXPECT_FALSE(system_->DeleteCalendar(cached));
    EXPECT_EQ(korGetLastError(), err_record_count_mismatch);
}

TEST_F(CalendarSystemTest, DeleteRemovesTheEvent) {
    ASSERT_TRUE(system_->ListAll());
    const int count = system_->GetCount();
    Calendar* event = system_->GetAt(0);
    // The id is copied out first, because the event leaves the cache with the delete and its
    // pointer is not used afterwards.
    const auto id = static_cast<std::int64_t>(event->GetId());
    ASSERT_TRUE(system_->DeleteCalendar(event));
    EXPECT_EQ(system_->GetCount(), count - 1);
    for (const PhoneEvent& left : PhoneEvents()) {
        EXPECT_NE(left.id, id);
    }
}

TEST_F(CalendarSystemTest, DeleteAllTakesOkInAnyCase) {
    ASSERT_TRUE(system_->ListAll());
    ASSERT_TRUE(system_->DeleteAllCalendars());
    EXPECT_EQ(system_->GetCount(), 0);
    // Deleting everything also takes back the loaded state, so an emptied cache is not mistaken
    // for a listed one.
    EXPECT_FALSE(system_->IsLoaded());
    EXPECT_TRUE(PhoneEvents().empty());

    // The phone is empty by now. The two scripted replies therefore test only how the answer text
    // is read: "oK" passes whatever its case, and "NO" fails although the reply is well formed.
    ASSERT_TRUE(system_->ListAll());
    Answer(module_calendar, kDeleteAll, Reply{1, 1, WireWriter().Text("oK").Take()});
    EXPECT_TRUE(system_->DeleteAllCalendars());
    Answer(module_calendar, kDeleteAll, Reply{1, 1, WireWriter().Text("NO").Take()});
    EXPECT_FALSE(system_->DeleteAllCalendars());
}

TEST_F(CalendarSystemTest, AFailedListKeepsTheCache) {
    ASSERT_TRUE(system_->ListAll());
    const int count = system_->GetCount();
    // The address is kept to show that a failed listing leaves the old objects in place. Equal
    // events read anew would not pass.
    const Calendar* first = system_->GetAt(0);
    struct Case {
        const char* name;
        Reply reply;
        int lastError;
    };
    // One complete record. Announced as two, it must fail the whole list although its first record
    // can be read, so the new list may replace the cache only after all of it has been decoded.
    const std::string one = EncodePhoneEvent(PhoneEvent{});
    for (const Case& c :
         {Case{"count beyond the body", Reply{1, 2, one}, err_protocol_decode_failed},
          Case{"broken record", Reply{1, 1, one.substr(0, 40)}, err_protocol_decode_failed}}) {
        SCOPED_TRACE(c.name);
        korSetLastError(kUntouchedError);
        Answer(module_calendar, kList, c.reply);
        EXPECT_FALSE(system_->ListAll());
        EXPECT_EQ(korGetLastError(), c.lastError);
        EXPECT_EQ(system_->GetCount(), count);
        EXPECT_EQ(system_->GetAt(0), first);
    }
    // From here the failure lies in the exchange and no longer in the records: a reply from the
    // wrong module, a connection closed before the reply, and no link at all.
    vexa::phonesim::FaultSwitches wrongModule;
    wrongModule.wrongModule = true;
    SetFaults(wrongModule);
    EXPECT_FALSE(system_->ListAll());
    SetFaults(ClosesBeforeReply());
    EXPECT_FALSE(system_->ListAll());
    EXPECT_EQ(system_->GetCount(), count);
    linkUp_ = false;
    EXPECT_FALSE(system_->ListAll());
    // The loaded state outlives every failure above. The call log differs: there a broken reply
    // empties the lists and clears the state.
    EXPECT_TRUE(system_->IsLoaded());
}

}  // namespace
