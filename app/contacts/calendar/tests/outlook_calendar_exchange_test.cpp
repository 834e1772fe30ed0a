// The exchange with the PC's calendar: the field and recurrence mappings as tables, then
// both directions between the simulated phone (through a real session and the calendar
// model) and the PIM calendar folder, with files of other calendar programs, the progress
// codes, the log lines of an unusable folder, and a round trip into a second phone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/contacts/calendar/appointment_ical.h"
#include "app/contacts/calendar/outlook_calendar_exchange.h"
#include "app/contacts/calendar/outlook_calendar_mapping.h"
#include "app/contacts/calendar/tests/calendar_phone.h"
#include "common/calendar.h"
#include "outside/jotter/jotter.h"
#include "testsupport/open_wifi_session.h"

namespace calendar_test {
namespace {

using vexa::phonesim::PhoneEvent;

// Repeat type and weekday mask travel as one value, so a single comparison covers both and a
// failure shows the pair together.
struct RepeatOf {
    std::uint32_t type;
    std::uint32_t mask;
    bool operator==(const RepeatOf&) const = default;
};

// Googletest finds this operator by argument lookup and prints the two numbers in failure messages
// instead of raw bytes. It has to stay in the same namespace as RepeatOf for that.
std::ostream& operator<<(std::ostream& out, const RepeatOf& r) {
    return out << "{type " << r.type << ", mask " << r.mask << "}";
}

// The repeat model the device library reads from a phone's rule text.
RepeatOf RepeatOfRule(const std::string& rule) {
    // The rule goes through a fresh event, so two rule texts that differ in spelling but give the
    // same type and mask compare equal. Tests that care about the text itself search the rule
    // directly.
    vexa::Calendar event;
    event.SetRepeatRule(vexa::text::Utf8ToWide(rule).c_str());
    return {event.GetRepeatType(), event.GetRepeatCustom()};
}

// The reverse of RepeatOfRule: gives the rule text that the device library produces for a repeat
// type on an event with this start. The mask counts only for the custom weekly type; with every
// other type it is ignored.
std::string RuleFor(const SYSTEMTIME& start, std::uint32_t type, std::uint32_t mask = 0) {
    vexa::Calendar event;
    event.SetStartTime(start);
    if (type == vexa::Calendar::repeat_weekly_custom) {
        event.SetRepeatCustom(mask);
    } else {
        event.SetRepeatType(type);
    }
    return vexa::text::WideToUtf8(event.GetRepeatRuleString());
}

// Keeps each progress code in the order it arrives, so a test can compare the whole course of an
// exchange with one list. With cancelAfterFirst it also plays a user who presses stop.
class ProgressRecorder : public ICalendarOutlookObserver {
  public:
    void OnOutlookProgress(int code) override {
        codes.push_back(code);
        // The request is made inside the notification itself, while the exporter is still busy
        // with the first event. The stop therefore falls at the same point in every run, with no
        // second thread or waiting.
        if (code == CALENDAR_OUTLOOK_COPIED && cancelAfterFirst) {
            g_pCalendarOutlookProgress->RequestCancel();
        }
    }
    std::vector<int> codes;
    bool cancelAfterFirst = false;
};

// Three parts follow: one table row per repeat type, then the plain fields and the end date on a
// single event that is changed step by step, and last the weekday bit helper.
TEST(OutlookCalendarMappingTest, PhoneEventsBecomeAppointmentsWithTheirRecurrencePatterns) {
    PinTimeZone();
    struct Case {
        const char* what;
        SYSTEMTIME start;
        std::function<void(vexa::Calendar&)> repeat;
        int type;
        // Empty means that the mapping must leave the interval unset, as the yearly row expects.
        // That is a different result from an interval of 0 or 1, and the comparison keeps them
        // apart.
        std::optional<int> interval;
        int mask, dayOfMonth, month, instance;
    };
    // Builds the setter for the rows that need only a repeat type. The row with two weekdays
    // brings its own lambda because it has to call SetRepeatCustom.
    const auto type = [](std::uint32_t t) {
        return [t](vexa::Calendar& e) { e.SetRepeatType(t); };
    };
    // Weekday masks count one bit per day from Sunday = 1. 6 March 2024 is a Wednesday, hence 8,
    // and 0x22 is Monday (2) plus Friday (32). The instance of the monthly weekday row is taken
    // from the library's own week function, so the row demands agreement with that function rather
    // than a fixed number.
    const std::vector<Case> cases = {
        {"daily", Local(2024, 3, 6, 9), type(1), olRecursDaily, 1, 0, 0, 0, 0},
        {"weekly on Wednesday", Local(2024, 3, 6, 9), type(2), olRecursWeekly, 1, 8, 0, 0, 0},
        {"monthly on the 15th", Local(2024, 3, 15, 9), type(3), olRecursMonthly, 1, 0, 15, 0, 0},
        {"monthly on the week row's Tuesday", Local(2024, 3, 12, 9), type(4), olRecursMonthNth, 1,
         4, 0, 0, korCalendarGetWeekOrderInMonth(2024, 3, 12)},
        {"yearly on 29 February", Local(2024, 2, 29, 9), type(5), olRecursYearly, std::nullopt, 0,
         29, 2, 0},
        {"Monday and Friday", Local(2024, 3, 4, 9),
         [](vexa::Calendar& e) { e.SetRepeatCustom(0x22); }, olRecursWeekly, 1, 0x22, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vexa::Calendar event;
        event.SetTitle(L"x");
        event.SetStartTime(c.start);
        c.repeat(event);
        const OutlookAppointment a = AppointmentFromEvent(event);
        EXPECT_EQ(a.RecurrenceState, olApptMaster);
        EXPECT_EQ(a.Pattern.RecurrenceType, c.type);
        EXPECT_EQ(a.Pattern.Interval, c.interval);
        EXPECT_EQ(a.Pattern.DayOfWeekMask, c.mask);
        EXPECT_EQ(a.Pattern.DayOfMonth, c.dayOfMonth);
        EXPECT_EQ(a.Pattern.MonthOfYear, c.month);
        EXPECT_EQ(a.Pattern.Instance, c.instance);
        EXPECT_TRUE(a.Pattern.NoEndDate);
    }

    // A second event without repetition checks the plain fields. Its reminders are added as 5 and
    // then 30 minutes, and the appointment, which has room for one, must carry the 30.
    vexa::Calendar event;
    event.SetTitle(L"Dentist");
    event.SetLocation(L"Main Street 12");
    event.SetDescr(L"bring the card");
    event.SetStartTime(Local(2024, 3, 6, 9));
    event.SetEndTime(Local(2024, 3, 6, 10));
    for (const int minutes : {5, 30}) {
        vexa::Calendar::Reminder reminder;
        reminder.offset = minutes;
        event.AddReminder(reminder);
    }
    OutlookAppointment a = AppointmentFromEvent(event);
    EXPECT_EQ(a.Subject, L"Dentist");
    EXPECT_EQ(a.Location, L"Main Street 12");
    EXPECT_EQ(a.Body, L"bring the card");
    EXPECT_EQ(a.RecurrenceState, olApptNotRecurring);
    EXPECT_TRUE(a.ReminderSet);
    EXPECT_EQ(a.ReminderMinutesBeforeStart, 30) << "the last reminder";

    // The same event now repeats daily until a given day, so the pattern must switch from having
    // no end to carrying that date. Only year, month and day of the end are compared.
    event.SetRepeatType(1);
    event.SetEndRepeatDate(true, Local(2024, 12, 31));
    a = AppointmentFromEvent(event);
    EXPECT_FALSE(a.Pattern.NoEndDate);
    EXPECT_EQ(a.Pattern.PatternEndDate.wYear, 2024);
    EXPECT_EQ(a.Pattern.PatternEndDate.wMonth, 12);
    EXPECT_EQ(a.Pattern.PatternEndDate.wDay, 31);

    // A Wednesday gives 8 and a Sunday gives 1, even at 23 o'clock. 29 February 2023 does not
    // exist and must give 0x40000000, a value that lies outside the seven weekday bits and so
    // cannot be mistaken for a day.
    EXPECT_EQ(OutlookWeekdayBit(Local(2024, 3, 6)), 8);
    EXPECT_EQ(OutlookWeekdayBit(Local(2024, 3, 10, 23)), 1);
    EXPECT_EQ(OutlookWeekdayBit(Local(2023, 2, 29)), 0x40000000);
}

// The opposite direction, where several appointment patterns fall together on one phone type. The
// recurrence state decides first: the pattern is used only for a master.
TEST(OutlookCalendarMappingTest, AppointmentsBecomePhoneEventsOnlyMastersRepeating) {
    PinTimeZone();
    struct Case {
        const char* what;
        int state;
        int type;
        int mask;
        RepeatOf phone;
    };
    // Mask 10 is Monday (2) plus Wednesday (8) and needs the custom type 6 with its mask. Monday
    // alone, on an appointment that starts on a Monday, becomes the plain weekly type 2 without a
    // mask. Both yearly patterns end as type 5. The last two rows carry a valid weekly pattern
    // that must be ignored because of their state.
    const Case cases[] = {
        {"Monday and Wednesday", olApptMaster, olRecursWeekly, 10, {6, 10}},
        {"Monday alone", olApptMaster, olRecursWeekly, 2, {2, 0}},
        {"daily", olApptMaster, olRecursDaily, 0, {1, 0}},
        {"monthly", olApptMaster, olRecursMonthly, 0, {3, 0}},
        {"monthly on the n-th weekday", olApptMaster, olRecursMonthNth, 2, {4, 0}},
        {"yearly", olApptMaster, olRecursYearly, 0, {5, 0}},
        {"yearly on the n-th weekday", olApptMaster, olRecursYearNth, 2, {5, 0}},
        {"an unknown pattern", olApptMaster, 4, 0, {0, 0}},
        {"a changed occurrence", olApptException, olRecursWeekly, 2, {0, 0}},
        {"a single appointment", olApptNotRecurring, olRecursWeekly, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutlookAppointment a;
        a.Subject = L"x";
        a.Start = Local(2024, 3, 4, 9);
        a.End = Local(2024, 3, 4, 10);
        a.RecurrenceState = c.state;
        a.Pattern.RecurrenceType = c.type;
        a.Pattern.DayOfWeekMask = c.mask;
        const auto event = EventFromAppointment(a);
        // The inner parentheses are needed: without them the preprocessor would take the comma
        // between the braces as a separator of macro arguments.
        EXPECT_EQ((RepeatOf{event->GetRepeatType(), event->GetRepeatCustom()}), c.phone);
        EXPECT_FALSE(event->HasEndRepeatDate());
    }
}

// Adds a PIM folder inside the test's own program folder and a recorder on the global progress
// object to the simulated phone. A test sets the phone's events, loads them, posts an action, and
// then looks at the codes, the files or the phone.
class OutlookExchangeTest : public CalendarPhoneTest {
  protected:
    OutlookExchangeTest() : CalendarPhoneTest("127.0.71.6") {}
    void SetUp() override {
        CalendarPhoneTest::SetUp();
        folder_ = folders_.programFolder() + "/pim calendar";
        // The exchange learns its folder from this setting, so it is written before any test posts
        // an action. The folder itself is not created here; tests that need it beforehand make it
        // themselves.
        folders_.WriteFile("program/Mobivane.ini", "[sync]\nPimCalendarPath=" + folder_ + "\n");
        g_pCalendarOutlookProgress->AddObserver(&progress_);
    }
    void TearDown() override {
        // The progress object is global and outlives the fixture, while the recorder is a member
        // of it. Left registered, the observer would point to a destroyed object in the next test,
        // and a pending stop request could carry over as well.
        g_pCalendarOutlookProgress->RemoveObserver(&progress_);
        g_pCalendarOutlookProgress->ResetCancel();
        CalendarPhoneTest::TearDown();
    }
    std::vector<std::filesystem::path> IcsFiles() const {
        std::vector<std::filesystem::path> files;
        // Before the first export the folder may be absent, or a plain file may stand in its
        // place. Both give an empty list here, where a directory iterator would throw.
        if (std::filesystem::is_directory(folder_)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
                if (entry.path().extension() == ".ics") {
                    files.push_back(entry.path());
                }
            }
        }
        return files;
    }
    // Reads every .ics file back into appointments and joins them in one list. Directory iteration
    // has no defined order, so callers must sort before they pick by index.
    std::vector<OutlookAppointment> FolderAppointments() const {
        std::vector<OutlookAppointment> all;
        for (const auto& file : IcsFiles()) {
            auto read = IcalToAppointments(vexa::test::TempFolders::ReadFile(file.string()), "");
            // A non-fatal check, since the fatal kind cannot be used in a function that returns a
            // value. A file that cannot be parsed fails the test, and the remaining files are
            // still read.
            EXPECT_TRUE(read.has_value()) << file;
            if (read) {
                all.insert(all.end(), read->begin(), read->end());
            }
        }
        return all;
    }

    std::string folder_;
    ProgressRecorder progress_;
};

// With nothing to copy there is only the end code 2, no code for an event, and a total of 0.
TEST_F(OutlookExchangeTest, AnEmptyModelExportsNothingAndEndsAtOnce) {
    UseEvents({});
    Load(false);
    Post("calendar_to_outlook", ActionParams());
    EXPECT_EQ(progress_.codes, (std::vector<int>{2}));
    EXPECT_TRUE(IcsFiles().empty());
    EXPECT_EQ(g_pCalendarOutlookProgress->GetTotal(), 0);
}

TEST_F(OutlookExchangeTest, ExportWritesOneAppointmentPerEventThroughTheAction) {
    // The start at 9:30 with 45 minutes gives the end at 10:15 that is checked below. The day is a
    // Wednesday, so the weekly rule must come back with weekday mask 8.
    PhoneEvent weekly = PhoneEventAt("Planning", Local(2024, 3, 6, 9, 30), 45,
                                     RuleFor(Local(2024, 3, 6, 9, 30), 2));
    weekly.location = "三楼会议室";
    weekly.description = "line one\nline two";
    weekly.reminders = {{0, 0, 5}, {0, 0, 30}};
    // A whole day of 24 * 60 minutes on 29 February, repeating yearly. The all-day flag is set
    // separately because the helper takes only a start and a length.
    PhoneEvent leap =
        PhoneEventAt("Leap", Local(2024, 2, 29), 24 * 60, RuleFor(Local(2024, 2, 29), 5));
    leap.allDay = 1;
    UseEvents({weekly, leap});
    Load(false);
    Post("calendar_to_outlook", ActionParams());
    // One 0 for each copied event, then 2 for the end.
    EXPECT_EQ(progress_.codes, (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(g_pCalendarOutlookProgress->GetDone(), 2);

    std::vector<OutlookAppointment> written = FolderAppointments();
    ASSERT_EQ(written.size(), 2u);
    // Sorting by falling subject puts "Planning" before "Leap", whichever file was read first, so
    // the indexes 0 and 1 below are fixed.
    std::sort(written.begin(), written.end(),
              [](const auto& a, const auto& b) { return a.Subject > b.Subject; });
    const OutlookAppointment& planning = written[0];
    EXPECT_EQ(planning.Subject, L"Planning");
    EXPECT_EQ(planning.Location, L"三楼会议室");
    EXPECT_EQ(planning.Body, L"line one\nline two");
    EXPECT_EQ(MillisecondsOf(planning.Start), MillisecondsOf(Local(2024, 3, 6, 9, 30)));
    EXPECT_EQ(MillisecondsOf(planning.End), MillisecondsOf(Local(2024, 3, 6, 10, 15)));
    EXPECT_FALSE(planning.AllDayEvent);
    EXPECT_EQ(planning.ReminderMinutesBeforeStart, 30);
    EXPECT_EQ(planning.Pattern.RecurrenceType, olRecursWeekly);
    EXPECT_EQ(planning.Pattern.DayOfWeekMask, 8);
    const OutlookAppointment& leapDay = written[1];
    EXPECT_TRUE(leapDay.AllDayEvent);
    EXPECT_FALSE(leapDay.ReminderSet);
    EXPECT_EQ(leapDay.Pattern.RecurrenceType, olRecursYearly);
    EXPECT_EQ(leapDay.Pattern.DayOfMonth, 29);
    EXPECT_EQ(leapDay.Pattern.MonthOfYear, 2);
    // Both files are joined because it is not known which of them holds the leap day. The size
    // check above makes sure that there are two appointments before the files are taken by index.
    const std::string leapText = vexa::test::TempFolders::ReadFile(IcsFiles().at(0).string()) +
                                 vexa::test::TempFolders::ReadFile(IcsFiles().at(1).string());
    EXPECT_NE(leapText.find("DTSTART;VALUE=DATE:20240229"), std::string::npos);
    EXPECT_NE(leapText.find("RRULE:FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=2"), std::string::npos);
}

// Three events are ready and the stop comes during the first. The codes are then 0 for the copied
// event and 1 for the stop, with no 2, and the one file already written stays in the folder.
TEST_F(OutlookExchangeTest, AStopRequestEndsAfterTheCurrentEventWithoutTheEndCode) {
    UseEvents({PhoneEventAt("one", Local(2024, 3, 4, 9)), PhoneEventAt("two", Local(2024, 3, 5, 9)),
               PhoneEventAt("three", Local(2024, 3, 6, 9))});
    Load(false);
    progress_.cancelAfterFirst = true;
    ExportCalendarToOutlook(g_pCalendarOutlookProgress);
    EXPECT_EQ(progress_.codes, (std::vector<int>{0, 1}));
    EXPECT_EQ(IcsFiles().size(), 1u);
}

TEST_F(OutlookExchangeTest, AnUnusableFolderIsLoggedAndEndsBothDirections) {
    ASSERT_EQ(LOG_Init(), 1);
    // A plain file with the folder's name makes it impossible to create or open a directory there,
    // whatever rights the test runs with.
    folders_.WriteFile("program/pim calendar", "a file where the folder should be");
    UseEvents({PhoneEventAt("one", Local(2024, 3, 4, 9))});
    Load(false);
    Post("calendar_to_outlook", ActionParams());
    Post("outlook_to_calendar", ActionParams());
    LOG_Free();
    // Each direction reports only its end, with no code for an event, and the phone keeps the one
    // event it had.
    EXPECT_EQ(progress_.codes, (std::vector<int>{2, 2}));
    EXPECT_EQ(PhoneEvents().size(), 1u);
    const std::string log = vexa::test::TempFolders::ReadFile(
        folders_.programFolder() + "/log/" + program_invocation_short_name + ".log");
    // The second search starts one character after the first hit, so the message must occur twice,
    // once for each direction. Without a first hit the position wraps round to 0 and the second
    // check fails too.
    const auto first = log.find("获取olFolderCalendar目录失败");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("获取olFolderCalendar目录失败", first + 1), std::string::npos);
}

TEST_F(OutlookExchangeTest, FilesOfOtherCalendarProgramsImportThroughTheModel) {
    const char* source = std::getenv("VEXA_SOURCE_DIR");
    // The check must come before the path is built, because making a std::string from a null
    // pointer is undefined.
    ASSERT_NE(source, nullptr);
    std::filesystem::create_directories(folder_);
    std::filesystem::copy(std::string(source) + "/app/contacts/calendar/tests/fixtures/other_tool",
                          folder_);
    UseEvents({});
    Load(false);
    // Empties the recorder of whatever loading has reported, so that the notifications counted at
    // the end come from the import alone.
    recorder_.Take();
    Post("outlook_to_calendar", ActionParams());
    EXPECT_EQ(progress_.codes, (std::vector<int>{0, 0, 0, 0, 0, 2}))
        << "the damaged file is left out";

    const std::vector<PhoneEvent> events = PhoneEvents();
    ASSERT_EQ(events.size(), 5u);
    struct Expected {
        const char* title;
        SYSTEMTIME start;
        SYSTEMTIME end;
        std::uint8_t allDay;
        RepeatOf repeat;
        const char* until;  // "" when the repetition does not end
        std::vector<std::int32_t> reminders;
    };
    // The events are compared by position, so the import must also deliver them in this order. The
    // moved standup arrives as an event of its own without repetition, next to the series it was
    // taken from. The all-day event on 29 February ends at the start of 1 March.
    const Expected expected[] = {
        {"Standup", Local(2024, 3, 4, 17), Local(2024, 3, 4, 17, 15), 0, {6, 10}, "", {15}},
        {"Standup (moved)", Local(2024, 3, 6, 19), Local(2024, 3, 6, 19, 15), 0, {0, 0}, "", {}},
        {"Team sync", Local(2024, 3, 4, 17), Local(2024, 3, 4, 18), 0, {2, 0}, "20240630", {}},
        {"Schalttag", Local(2024, 2, 29), Local(2024, 3, 1), 1, {5, 0}, "", {}},
        {"Review", Local(2024, 3, 12, 14), Local(2024, 3, 12, 15), 0, {4, 0}, "20240514", {60}},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.title);
        EXPECT_EQ(events[i].title, e.title);
        EXPECT_EQ(events[i].start, MillisecondsOf(e.start));
        EXPECT_EQ(events[i].end, MillisecondsOf(e.end));
        EXPECT_EQ(events[i].allDay, e.allDay);
        EXPECT_EQ(RepeatOfRule(events[i].rule), e.repeat) << events[i].rule;
        // Both sides are yes-or-no values: whether the rule holds the expected UNTIL text, and
        // whether an end is expected at all. A row without an end therefore fails as soon as its
        // rule names any UNTIL.
        EXPECT_EQ(events[i].rule.find(std::string("UNTIL=") + e.until) != std::string::npos,
                  e.until[0] != '\0')
            << events[i].rule;
        // Only the minutes are collected, so the other fields of a phone reminder play no part in
        // the comparison.
        std::vector<std::int32_t> minutes;
        for (const auto& reminder : events[i].reminders) {
            minutes.push_back(reminder.minutes);
        }
        EXPECT_EQ(minutes, e.reminders);
    }
    EXPECT_EQ(events[0].location, "Raum 2.14");
    EXPECT_EQ(events[0].description, "Kurz und knapp, bitte.");
    const std::vector<Notification> seen = recorder_.Take();
    // One notification for each imported event, and none for the damaged file.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[4].event, 4);
    EXPECT_EQ(Handles().size(), 5u);
}

// A second simulated phone that the session switches to, for the round trip.
class OutlookRoundTripTest : public OutlookExchangeTest {
  protected:
    // The second phone starts first, because its port numbers go into the settings. The library is
    // then shut down, the settings are rewritten, and only after that is it initialized again, so
    // that it comes up with the new values. Storing the results in bridge_ and session_ makes the
    // following actions run against the second phone.
    void SwitchToSecondPhone() {
        ASSERT_TRUE(second_.Start());
        ASSERT_TRUE(second_.Discovery().Start("127.0.71.7", 0));
        korCleanup();
        folders_.WriteFile("program/Korlib.ini",
                           "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                               std::to_string(second_.ProtocolPort()) +
                               "\n[discovery]\nAddress=127.0.71.7\nPort=" +
                               std::to_string(second_.Discovery().Port()) + "\n");
        bridge_ = korInitialize();
        ASSERT_NE(bridge_, nullptr);
        int error = -1;
        session_ = vexa::test::OpenWifiSessionWithin(bridge_, L"1234", &error);
        ASSERT_NE(session_, nullptr) << "error " << error;
    }
    std::vector<PhoneEvent> SecondPhoneEvents() {
        // The lock is held until the returned list has been copied, so the simulator cannot change
        // the events meanwhile.
        auto lock = second_.Store().Lock();
        return second_.Store().Section<vexa::phonesim::CalendarSection>().events;
    }

    // Has a loopback address of its own, so it can run beside the first phone. It is built with
    // the fixture but started only by SwitchToSecondPhone.
    vexa::phonesim::PhoneSimulator second_{vexa::phonesim::SimulatorOptions{"127.0.71.7", 0}};
};

TEST_F(OutlookRoundTripTest, EventsArriveOnAnotherPhoneWithTheirTimesRepeatAndReminder) {
    std::vector<PhoneEvent> originals;
    const SYSTEMTIME starts[] = {Local(2024, 3, 4, 7, 45), Local(2024, 3, 6, 9, 30),
                                 Local(2024, 3, 15, 13), Local(2024, 3, 12, 18, 5),
                                 Local(2024, 2, 29)};
    // One event for each simple repeat type, with type 5 as the all-day leap day. The reminder is
    // five minutes times the type, for example 15 for type 3, so a mix-up among these events would
    // show.
    for (std::uint32_t type = 1; type <= 5; ++type) {
        const SYSTEMTIME start = starts[type - 1];
        PhoneEvent event = PhoneEventAt("event " + std::to_string(type), start,
                                        type == 5 ? 24 * 60 : 50, RuleFor(start, type));
        event.allDay = type == 5 ? 1 : 0;
        event.reminders = {{0, 0, static_cast<std::int32_t>(5 * type)}};
        originals.push_back(event);
    }
    originals.push_back(PhoneEventAt("once", Local(2024, 3, 20, 11, 11), 30));
    originals.back().reminders = {{0, 0, 10}};
    UseEvents(originals);
    Load(false);
    Post("calendar_to_outlook", ActionParams());
    // The files are the link between the two phones, so the test stops here unless there is one
    // for each event.
    ASSERT_EQ(IcsFiles().size(), originals.size());

    SwitchToSecondPhone();
    Post("outlook_to_calendar", ActionParams());
    std::vector<PhoneEvent> arrived = SecondPhoneEvents();
    ASSERT_EQ(arrived.size(), originals.size());
    // The order of arrival does not matter. Titles are unique, so sorting both lists by title
    // pairs each event with its original.
    std::sort(arrived.begin(), arrived.end(),
              [](const auto& a, const auto& b) { return a.title < b.title; });
    std::sort(originals.begin(), originals.end(),
              [](const auto& a, const auto& b) { return a.title < b.title; });
    for (std::size_t i = 0; i < originals.size(); ++i) {
        SCOPED_TRACE(originals[i].title);
        EXPECT_EQ(arrived[i].title, originals[i].title);
        EXPECT_EQ(arrived[i].start, originals[i].start);
        EXPECT_EQ(arrived[i].end, originals[i].end);
        EXPECT_EQ(arrived[i].allDay, originals[i].allDay);
        // Compares the meaning of the rules, not their text, which may be worded differently after
        // the trip through the file.
        EXPECT_EQ(RepeatOfRule(arrived[i].rule), RepeatOfRule(originals[i].rule));
        ASSERT_EQ(arrived[i].reminders.size(), 1u);
        EXPECT_EQ(arrived[i].reminders[0].minutes, originals[i].reminders[0].minutes);
    }
}

}  // namespace
}  // namespace calendar_test
