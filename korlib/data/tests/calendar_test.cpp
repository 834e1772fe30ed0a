// vexa::Calendar through the exported interface: the repeat model and its rule text, the
// week order of monthly rules, start and end, the text limits, the reminders and the event
// record, checked against the phone simulator's own codec.
#include "common/calendar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/korlib.h"
#include "common/package_stream.h"
#include "korlib/connect/tests/scoped_time_zone.h"
#include "korlib/data/tests/record_bytes.h"
#include "phonesim/modules/calendar_codec.h"

namespace {

using vexa::Calendar;
using vexa::phonesim::DecodePhoneEvent;
using vexa::phonesim::EncodePhoneEvent;
using vexa::phonesim::PhoneEvent;
using vexa::phonesim::PhoneReminder;
using vexa::phonesim::WireReader;
using vexa::test::Fill;
using vexa::test::SerializedBytes;

// A marker in the last error. If it is still there after a call, that call set no error.
constexpr int kUntouched = 12345;

// Fills the date and the time down to the second. The day of the week is not set, so the BYDAY
// values expected from these times have to follow from the date.
SYSTEMTIME Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

// Uses EXPECT and not ASSERT, so one failing time reports every field that differs.
void ExpectLocal(const SYSTEMTIME& t, int year, int month, int day, int hour, int minute,
                 int second = 0) {
    EXPECT_EQ(t.wYear, year);
    EXPECT_EQ(t.wMonth, month);
    EXPECT_EQ(t.wDay, day);
    EXPECT_EQ(t.wHour, hour);
    EXPECT_EQ(t.wMinute, minute);
    EXPECT_EQ(t.wSecond, second);
}

// Marks the last error before each test and fixes the local time zone. Without the fixed zone, the
// checks that set milliseconds against local times would depend on the machine.
class CalendarTest : public ::testing::Test {
  protected:
    void SetUp() override { korSetLastError(kUntouched); }
    vexa::test::ScopedTimeZone zone_{"Asia/Shanghai"};
};

// The row is (day + weekday of the 1st - 1) / 7 + 1 with Sunday as 0. August 2012 begins on
// weekday 3, so the 4th gives 6 / 7 + 1 = 1 and the 5th gives 7 / 7 + 1 = 2. September begins on
// weekday 6, so the 30th gives 35 / 7 + 1 = 6. Month 13 is not refused.
TEST_F(CalendarTest, WeekOrderIsTheRowOfTheDayInASundayFirstMonthGrid) {
    struct Case {
        int year, month, day, row;
    };
    // August 2012 begins on a Wednesday, July 2012 on a Sunday, September 2012 on a Saturday.
    for (const Case& c :
         {Case{2012, 8, 1, 1}, Case{2012, 8, 2, 1}, Case{2012, 8, 4, 1}, Case{2012, 8, 5, 2},
          Case{2012, 8, 6, 2}, Case{2012, 8, 11, 2}, Case{2012, 8, 12, 3}, Case{2012, 7, 7, 1},
          Case{2012, 7, 8, 2}, Case{2012, 9, 1, 1}, Case{2012, 9, 2, 2}, Case{2012, 9, 30, 6},
          Case{2012, 13, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(korCalendarGetWeekOrderInMonth(c.year, c.month, c.day), c.row);
    }
}

TEST_F(CalendarTest, RepeatTypesWriteTheirRuleFromTheStart) {
    struct Case {
        std::uint32_t type;
        bool endsOnNewYearsEve;
        const wchar_t* rule;
        std::uint32_t typeAfter;
    };
    // Monday, 6 August 2012, in the second row of its month.
    for (const Case& c : {
             // Here BYDAY=2MO carries the grid row from korCalendarGetWeekOrderInMonth. 6 August
             // is the first Monday of its month but stands in row 2.
             Case{1, false, L"FREQ=DAILY;WKST=SU", 1},
             Case{1, true, L"FREQ=DAILY;UNTIL=20121231T235959;WKST=SU", 1},
             Case{2, false, L"FREQ=WEEKLY;WKST=SU;BYDAY=MO", 2},
             Case{3, false, L"FREQ=MONTHLY;WKST=SU;BYMONTHDAY=6", 3},
             Case{4, false, L"FREQ=MONTHLY;WKST=SU;BYDAY=2MO", 4},
             Case{4, true, L"FREQ=MONTHLY;UNTIL=20121231T235959;WKST=SU;BYDAY=2MO", 4},
             Case{5, false, L"FREQ=YEARLY;WKST=SU", 5},
             Case{7, false, L"", 7},  // beyond the known types, without days
         }) {
        SCOPED_TRACE(c.rule);
        Calendar event;
        // The start comes before the type, because SetRepeatType takes the weekday, the day of the
        // month and the row from it.
        event.SetStartTime(Local(2012, 8, 6, 10, 30));
        if (c.endsOnNewYearsEve) {
            // The end date is given as midnight, but UNTIL is written as 23:59:59 so that the last
            // day still counts. The event does not repeat yet, and SetRepeatType below picks the
            // date up.
            event.SetEndRepeatDate(true, Local(2012, 12, 31));
        }
        // Type 7 is accepted and kept as well; it just yields no rule text.
        EXPECT_TRUE(event.SetRepeatType(c.type));
        EXPECT_STREQ(event.GetRepeatRuleString(), c.rule);
        EXPECT_EQ(event.GetRepeatType(), c.typeAfter);
        // A weekly rule on one day does not set the mask. That belongs to the custom weekly type
        // alone.
        EXPECT_EQ(event.GetRepeatCustom(), 0u);
    }
}

TEST_F(CalendarTest, WeekdayMaskWritesWeeklyOnThoseDaysAndReadsBack) {
    Calendar event;
    event.SetStartTime(Local(2012, 8, 6, 10, 30));
    const std::uint32_t mask =
        Calendar::weekday_monday | Calendar::weekday_wednesday | Calendar::weekday_friday;
    // Setting the mask also switches the type to custom weekly and writes the rule, with no call
    // to SetRepeatType.
    EXPECT_TRUE(event.SetRepeatCustom(mask));
    EXPECT_STREQ(event.GetRepeatRuleString(), L"FREQ=WEEKLY;WKST=SU;BYDAY=MO,WE,FR");
    EXPECT_EQ(event.GetRepeatType(), Calendar::repeat_weekly_custom);

    // A fresh event that gets only the rule text, so the type and the mask can come from nowhere
    // else.
    Calendar readBack;
    readBack.SetRepeatRule(event.GetRepeatRuleString());
    EXPECT_EQ(readBack.GetRepeatType(), Calendar::repeat_weekly_custom);
    EXPECT_EQ(readBack.GetRepeatCustom(), mask);

    // An empty mask is refused and changes nothing, so it cannot be used to end the repetition.
    EXPECT_FALSE(event.SetRepeatCustom(0));
    EXPECT_EQ(event.GetRepeatType(), Calendar::repeat_weekly_custom);
    EXPECT_EQ(event.GetRepeatCustom(), mask);
    // A type of its own ends the days.
    event.SetRepeatType(Calendar::repeat_daily);
    EXPECT_EQ(event.GetRepeatCustom(), 0u);
}

TEST_F(CalendarTest, RuleTextsReadIntoTheRepeatModel) {
    struct Case {
        // One day in BYDAY means type 2 with no mask, two or more mean type 6 with one. For
        // 2MO,XX,TH the first two both set bit 0 and TH sets bit 4, which gives 0x11. Weekly
        // without BYDAY is not understood and clears the type and the text.
        const wchar_t* text;
        std::uint32_t type;
        std::uint32_t mask;
        bool kept;  // else the text is emptied
    };
    for (const Case& c : {
             Case{L"FREQ=DAILY;WKST=SU", 1, 0, true}, Case{L"FREQ=WEEKLY;BYDAY=TU", 2, 0, true},
             Case{L"FREQ=WEEKLY;WKST=SU;BYDAY=SU,SA", 6, 0x41, true},
             // Unknown codes, and codes with a number in front, stand for Sunday.
             Case{L"FREQ=WEEKLY;BYDAY=2MO,XX,TH", 6, 0x11, true}, Case{L"FREQ=WEEKLY", 0, 0, false},
             Case{L"FREQ=MONTHLY;BYDAY=3TH", 4, 0, true},
             Case{L"FREQ=MONTHLY;BYMONTHDAY=6", 3, 0, true}, Case{L"FREQ=YEARLY", 5, 0, true},
             Case{L"FREQ=HOURLY", 0, 0, false}, Case{L"freq=daily", 0, 0, false},
             Case{L"WKST=SU;BYDAY=MO", 0, 0, false}, Case{L";;=;", 0, 0, false},
             Case{L"", 0, 0, true},
             Case{L"FREQ=YEARLY;FREQ=DAILY", 5, 0, true},  // the first part of a name wins
             Case{L"FREQ=DA=ILY", 1, 0, true},             // "=" inside a value is dropped
         }) {
        SCOPED_TRACE(c.text);
        Calendar event;
        // All seven days are set, so the zeros expected for type and mask must come from
        // SetRepeatRule clearing the old state.
        event.SetRepeatCustom(0x7F);  // something to be replaced
        // Returns true even for text it cannot read. A caller learns of that only from repeat type
        // 0 and the emptied text.
        EXPECT_TRUE(event.SetRepeatRule(c.text));
        EXPECT_EQ(event.GetRepeatType(), c.type);
        EXPECT_EQ(event.GetRepeatCustom(), c.mask);
        // Text that is understood is kept as given and not rewritten in a standard form:
        // FREQ=DA=ILY reads as daily and still comes back with both equals signs.
        EXPECT_STREQ(event.GetRepeatRuleString(), c.kept ? c.text : L"");
    }
}

TEST_F(CalendarTest, UntilGivesTheEndDate) {
    Calendar event;
    event.SetRepeatRule(L"FREQ=DAILY;UNTIL=20121231T235959;WKST=SU");
    ASSERT_TRUE(event.HasEndRepeatDate());
    const SYSTEMTIME end = event.GetEndRepeatDate();
    EXPECT_EQ(end.wYear, 2012);
    EXPECT_EQ(end.wMonth, 12);
    EXPECT_EQ(end.wDay, 31);
    // The date part alone is taken. The 235959 is dropped, so the end is midnight of the same day,
    // the form that SetEndRepeatDate is given elsewhere.
    EXPECT_EQ(end.wHour, 0);

    // The unusable UNTIL must also remove the end date left by the first rule, or the event would
    // still end in 2012.
    event.SetRepeatRule(L"FREQ=DAILY;UNTIL=2012");  // too short to be a date
    EXPECT_FALSE(event.HasEndRepeatDate());
}

TEST_F(CalendarTest, SettingTheEndDateOfARepeatingEventRebuildsItsRule) {
    Calendar event;
    event.SetStartTime(Local(2012, 8, 6, 10, 30));
    // Here the type is set first and the end date second, the reverse of the rule table above.
    // Either order has to give the same text.
    event.SetRepeatType(Calendar::repeat_weekly);
    event.SetEndRepeatDate(true, Local(2012, 12, 31));
    EXPECT_STREQ(event.GetRepeatRuleString(),
                 L"FREQ=WEEKLY;UNTIL=20121231T235959;WKST=SU;BYDAY=MO");
    // With false the date passed in is ignored and UNTIL disappears from the rule.
    event.SetEndRepeatDate(false, Local(2012, 12, 31));
    EXPECT_STREQ(event.GetRepeatRuleString(), L"FREQ=WEEKLY;WKST=SU;BYDAY=MO");

    // An end date alone does not make an event repeat, so there is no rule to write.
    Calendar single;
    single.SetEndRepeatDate(true, Local(2012, 12, 31));
    EXPECT_STREQ(single.GetRepeatRuleString(), L"");
}

TEST_F(CalendarTest, StartAndEndKeepTheirOrder) {
    Calendar event;
    ASSERT_TRUE(event.SetStartTime(Local(2012, 8, 6, 10, 0)));
    ASSERT_TRUE(event.SetEndTime(Local(2012, 8, 6, 11, 0)));

    // A start past the end takes the end along to an hour after it, seconds cleared.
    EXPECT_TRUE(event.SetStartTime(Local(2012, 8, 6, 23, 30, 45)));
    ExpectLocal(event.GetStartTime(), 2012, 8, 6, 23, 30, 45);
    ExpectLocal(event.GetEndTime(), 2012, 8, 7, 0, 30);

    // An end before the start takes the start along to an hour before it.
    EXPECT_TRUE(event.SetEndTime(Local(2012, 8, 6, 0, 20, 10)));
    ExpectLocal(event.GetEndTime(), 2012, 8, 6, 0, 20, 10);
    ExpectLocal(event.GetStartTime(), 2012, 8, 5, 23, 20);

    // Milliseconds are taken as they come.
    event.SetStartTime(std::uint64_t{1344218400000});
    EXPECT_EQ(event.GetU8StartTime(), 1344218400000u);
    // 1344218400000 ms is 02:00 UTC, which is 10:00 in the zone set by the fixture.
    ExpectLocal(event.GetStartTime(), 2012, 8, 6, 10, 0);
}

TEST_F(CalendarTest, AStartOnAnotherDayRewritesTheRule) {
    Calendar event;
    event.SetStartTime(Local(2012, 8, 6, 10, 0));
    event.SetEndTime(Local(2012, 8, 6, 11, 0));
    event.SetRepeatType(Calendar::repeat_weekly);
    event.SetStartTime(Local(2012, 8, 6, 9, 0));  // the same day
    EXPECT_STREQ(event.GetRepeatRuleString(), L"FREQ=WEEKLY;WKST=SU;BYDAY=MO");
    // This start also lies past the end at 11:00 on Monday, so the end moves along to 10:00 on
    // Wednesday.
    event.SetStartTime(Local(2012, 8, 8, 9, 0));  // a Wednesday
    EXPECT_STREQ(event.GetRepeatRuleString(), L"FREQ=WEEKLY;WKST=SU;BYDAY=WE");
    // An hour before 00:30 on the 7th is 23:30 on the 6th. The rule must follow the start even
    // when SetEndTime is what moved it.
    event.SetEndTime(Local(2012, 8, 7, 0, 30));  // moves the start to Monday evening
    EXPECT_STREQ(event.GetRepeatRuleString(), L"FREQ=WEEKLY;WKST=SU;BYDAY=MO");
}

TEST_F(CalendarTest, ANewEventStartsThisMinuteAndLastsAnHour) {
    Calendar event;
    EXPECT_TRUE(event.IsTransient());
    // Times are in milliseconds, so a remainder of 0 by 60000 means that seconds and milliseconds
    // were cut off.
    EXPECT_EQ(event.GetU8StartTime() % 60000, 0u);
    EXPECT_EQ(event.GetU8EndTime() - event.GetU8StartTime(), 3600000u);
    EXPECT_STREQ(event.GetRepeatRuleString(), L"");
    EXPECT_EQ(event.GetReminderCount(), 0);
}

TEST_F(CalendarTest, TextLimits) {
    // The limit counts characters, not encoded bytes: 256 of these take 768 bytes in UTF-8 and are
    // still accepted.
    const std::wstring longest(256, L'日');
    const std::wstring tooLong(257, L'日');
    // Member pointers let one loop run the same checks on four setter and getter pairs. Only the
    // title refuses to be empty.
    struct Case {
        const char* name;
        bool (Calendar::*set)(const wchar_t*);
        const wchar_t* (Calendar::*get)() const;
        bool emptyAllowed;
    };
    for (const Case& c : {Case{"title", &Calendar::SetTitle, &Calendar::GetTitle, false},
                          Case{"location", &Calendar::SetLocation, &Calendar::GetLocation, true},
                          Case{"description", &Calendar::SetDescr, &Calendar::GetDescr, true},
                          Case{"time zone", &Calendar::SetEventTimeZoneString,
                               &Calendar::GetEventTimeZoneString, true}}) {
        SCOPED_TRACE(c.name);
        Calendar event;
        ASSERT_TRUE((event.*c.set)(L"before"));
        korSetLastError(kUntouched);
        EXPECT_FALSE((event.*c.set)(tooLong.c_str()));
        EXPECT_EQ(korGetLastError(), err_invalid_param);
        // A refused text leaves the earlier value whole; it is not shortened to fit.
        EXPECT_STREQ((event.*c.get)(), L"before");
        korSetLastError(kUntouched);
        EXPECT_EQ((event.*c.set)(L""), c.emptyAllowed);
        // A null pointer is treated like empty text: accepted where that is allowed, refused with
        // err_invalid_param for the title.
        EXPECT_EQ((event.*c.set)(nullptr), c.emptyAllowed);
        EXPECT_EQ(korGetLastError(), c.emptyAllowed ? kUntouched : err_invalid_param);
        EXPECT_TRUE((event.*c.set)(longest.c_str()));
        EXPECT_EQ((event.*c.get)(), longest);
    }
}

TEST_F(CalendarTest, Reminders) {
    Calendar event;
    event.AddReminder({11, 1, 10});
    event.AddReminder({12, 1, 60});
    EXPECT_EQ(event.GetReminderCount(), 2);
    EXPECT_EQ(event.GetReminder(1).offset, 60);
    // An index past the end gives a reminder of zeros and no failure, so callers have to compare
    // it with the count themselves.
    const Calendar::Reminder outside = event.GetReminder(5);
    EXPECT_EQ(outside.id, 0u);
    EXPECT_EQ(outside.eventId, 0u);
    EXPECT_EQ(outside.offset, 0);
    // Returns true without storing anything. The list does not grow, as the count check further
    // down confirms.
    EXPECT_TRUE(event.SetReminder(7, {99, 9, 9}));  // nothing to replace
    EXPECT_TRUE(event.SetReminder(0, {13, 1, 15}));
    EXPECT_EQ(event.GetReminder(0).id, 13u);

    // The count never reaches past the reminders held.
    event.SetReminderCount(5);
    EXPECT_EQ(event.GetReminderCount(), 2);
    event.SetReminderCount(1);
    EXPECT_EQ(event.GetReminderCount(), 1);
    EXPECT_EQ(event.GetReminder(1).id, 0u);
    event.SetReminderCount(-3);
    EXPECT_EQ(event.GetReminderCount(), 0);
    event.AddReminder({14, 1, 5});
    EXPECT_TRUE(event.ClearReminders());
    EXPECT_EQ(event.GetReminderCount(), 0);
}

// The title takes six bytes in UTF-8, and so do the place and the description. The broken record
// test works out a byte position from these lengths, so changing one of the texts means changing
// that sum.
PhoneEvent SampleEvent() {
    PhoneEvent event;
    event.id = 41;
    event.calendarId = 2;
    event.title = "周会";
    event.location = "Room 3";
    event.description = "agenda";
    event.start = 1344218400000;
    event.end = 1344222000000;
    event.allDay = 1;
    event.reminders = {PhoneReminder{5, 41, 10}, PhoneReminder{6, 41, -1}};
    event.rule = "FREQ=MONTHLY;WKST=SU;BYDAY=2MO";
    event.timeZone = "Asia/Shanghai";
    return event;
}

TEST_F(CalendarTest, RecordRoundTripsThroughThePhonesCodec) {
    CPackageStream stream;
    Fill(stream, EncodePhoneEvent(SampleEvent()));
    Calendar event;
    // Set beforehand to show that Deserialize leaves the alarm alone, since the record has no
    // field for it.
    event.SetAlarm(true);
    ASSERT_TRUE(event.Deserialize(&stream));
    EXPECT_EQ(event.GetId(), 41u);
    EXPECT_EQ(event.GetCalendarId(), 2u);
    EXPECT_STREQ(event.GetTitle(), L"周会");
    EXPECT_TRUE(event.IsAllDay());
    EXPECT_TRUE(event.IsAlarm());  // not part of the record
    EXPECT_EQ(event.GetReminderCount(), 2);
    EXPECT_EQ(event.GetReminder(1).offset, -1);
    EXPECT_EQ(event.GetRepeatType(), Calendar::repeat_monthly_by_week_order);
    EXPECT_STREQ(event.GetEventTimeZoneString(), L"Asia/Shanghai");

    // The way back: the bytes the event writes are read by the phone's own codec. Together, the
    // end of the reader and the equal record prove that no field is lost and no byte is left over.
    const std::string written = SerializedBytes(event);
    WireReader reader(written);
    PhoneEvent decoded;
    ASSERT_TRUE(DecodePhoneEvent(reader, decoded));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(decoded, SampleEvent());
}

TEST_F(CalendarTest, AllDayIsTrueOnlyForTheByteOne) {
    PhoneEvent phone = SampleEvent();
    phone.allDay = 2;
    CPackageStream stream;
    Fill(stream, EncodePhoneEvent(phone));
    Calendar event;
    ASSERT_TRUE(event.Deserialize(&stream));
    EXPECT_FALSE(event.IsAllDay());
}

TEST_F(CalendarTest, ABrokenRecordLeavesTheEventAsItWas) {
    std::string bytes = EncodePhoneEvent(SampleEvent());
    // A reminder count far beyond what the bytes hold.
    const std::size_t countAt = 8 + 8 + (4 + 6) + (4 + 6) + (4 + 6) + 8 + 8 + 1;
    std::string lying = bytes;
    lying[countAt] = 0x7F;
    // The second record lacks only its last three bytes, so it fails after nearly everything has
    // been read. The event may therefore be changed only once the whole record has been decoded.
    for (const std::string& broken : {lying, bytes.substr(0, bytes.size() - 3)}) {
        CPackageStream stream;
        Fill(stream, broken);
        Calendar event;
        event.SetTitle(L"kept");
        EXPECT_FALSE(event.Deserialize(&stream));
        EXPECT_STREQ(event.GetTitle(), L"kept");
        EXPECT_TRUE(event.IsTransient());
        EXPECT_EQ(event.GetReminderCount(), 0);
    }
}

TEST_F(CalendarTest, RefusedTextsInARecordKeepTheOldValue) {
    PhoneEvent phone = SampleEvent();
    phone.title = "";
    // One character over the limit of 256.
    phone.timeZone = std::string(257, 'z');
    CPackageStream stream;
    Fill(stream, EncodePhoneEvent(phone));
    Calendar event;
    event.SetTitle(L"old title");
    event.SetEventTimeZoneString(L"Europe/Berlin");
    // A refused text does not fail the record. The call succeeds, the other fields are taken, and
    // only the last error tells that something was left out.
    ASSERT_TRUE(event.Deserialize(&stream));
    EXPECT_EQ(korGetLastError(), err_invalid_param);
    EXPECT_STREQ(event.GetTitle(), L"old title");
    EXPECT_STREQ(event.GetEventTimeZoneString(), L"Europe/Berlin");
    EXPECT_STREQ(event.GetLocation(), L"Room 3");
}

TEST_F(CalendarTest, CloneIsADeepCopyWithoutTheAlarm) {
    Calendar event;
    event.SetTitle(L"Standup");
    event.SetStartTime(Local(2012, 8, 6, 10, 0));
    event.SetRepeatCustom(Calendar::weekday_tuesday | Calendar::weekday_thursday);
    event.AddReminder({1, 0, 15});
    event.SetAlarm(true);
    // Clone returns a raw pointer that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<Calendar> copy(event.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsAlarm());
    EXPECT_STREQ(copy->GetTitle(), L"Standup");
    EXPECT_EQ(copy->GetU8StartTime(), event.GetU8StartTime());
    EXPECT_EQ(copy->GetRepeatCustom(), event.GetRepeatCustom());
    EXPECT_EQ(copy->GetReminderCount(), 1);
    // Changing the source afterwards shows that the two events do not share their text.
    event.SetTitle(L"Changed");
    EXPECT_STREQ(copy->GetTitle(), L"Standup");
}

}  // namespace
