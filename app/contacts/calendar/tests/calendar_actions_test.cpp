// The calendar actions posted on a real action bus read from the program's "ActionMap.xml",
// against the simulated phone over a real session: the model's notifications and the phone's
// calendar checked after each.
#include <gtest/gtest.h>
#include <QCoreApplication>

#include <filesystem>
#include <fstream>

#include "app/contacts/calendar/tests/calendar_phone.h"
#include "platform/ui/wnd.h"

namespace calendar_test {
namespace {

using vexa::phonesim::PhoneEvent;

class CalendarActionsTest : public CalendarPhoneTest {
  protected:
    CalendarActionsTest() : CalendarPhoneTest("127.0.71.5") {}

    static ActionParams EventParams(const wchar_t* title, const SYSTEMTIME& start) {
        ActionParams params;
        params.SetString("title", title);
        params.SetTime("start_time", start);
        SYSTEMTIME end = start;
        end.wHour = static_cast<WORD>(start.wHour + 1);
        params.SetTime("end_time", end);
        return params;
    }
    PhoneEvent OnlyNewEvent(std::size_t before) {
        const std::vector<PhoneEvent> events = PhoneEvents();
        EXPECT_EQ(events.size(), before + 1);
        return events.empty() ? PhoneEvent{} : events.back();
    }
};

TEST_F(CalendarActionsTest, LoadListsOnceUnlessForcedAndAForcedLoadDropsTheCurrentEvent) {
    UseEvents({PhoneEventAt("one", Local(2013, 3, 5, 9)), PhoneEventAt("two", Local(2013, 3, 6))});
    Load(false);
    EXPECT_EQ(recorder_.Take(), (std::vector<Notification>{{1, 0}, {2, 1}}));
    const std::vector<CalendarEventHandle> first = Handles();
    ASSERT_EQ(first.size(), 2u);

    Load(false);
    EXPECT_TRUE(recorder_.Take().empty());

    g_pCalendarModel->SetCurrent(first[1]);
    EXPECT_EQ(recorder_.Take(), (std::vector<Notification>{{8, first[1]}}));
    Load(true);
    EXPECT_EQ(recorder_.Take(), (std::vector<Notification>{{1, 0}, {8, 0}, {2, 1}}));
    const std::vector<CalendarEventHandle> second = Handles();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_NE(second[0], first[0]) << "a reload hands out new ids";
    EXPECT_NE(second[1], first[1]);
}

TEST_F(CalendarActionsTest, AddBuildsTheEventFromItsParameters) {
    struct Case {
        const char* what;
        std::function<void(ActionParams&)> fill;
        std::string rule;
        std::vector<std::int32_t> reminders;
    };
    const std::vector<Case> cases = {
        {"repeat 6 on Monday and Friday",
         [](ActionParams& p) {
             p.SetInt("repeat", 6);
             p.SetInt("repeat_custom", 0x22);
         },
         "FREQ=WEEKLY;WKST=SU;BYDAY=MO,FR",
         {}},
        {"repeat 7 is no repetition", [](ActionParams& p) { p.SetInt("repeat", 7); }, "", {}},
        {"reminders as a list keep their order",
         [](ActionParams& p) {
             p.SetInt("reminders", 5);
             p.SetInt("reminders", 15);
         },
         "",
         {5, 15}},
        {"one reminder as an int", [](ActionParams& p) { p.SetInt("reminders", 10); }, "", {10}},
        {"a daily repetition that ends",
         [](ActionParams& p) {
             p.SetInt("repeat", 1);
             p.SetInt("end_recur_flag", 1);
             p.SetTime("end_recur_date", Local(2013, 12, 31));
         },
         "FREQ=DAILY;UNTIL=20131231T235959;WKST=SU",
         {}},
        {"an end date without its flag is ignored",
         [](ActionParams& p) {
             p.SetInt("repeat", 5);
             p.SetTime("end_recur_date", Local(2013, 12, 31));
         },
         "FREQ=YEARLY;WKST=SU",
         {}},
    };
    UseEvents({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = PhoneEvents().size();
        ActionParams params = EventParams(L"Planning", Local(2013, 3, 5, 9, 30));
        c.fill(params);
        Post("calendar_add", params);
        const PhoneEvent stored = OnlyNewEvent(before);
        EXPECT_EQ(stored.rule, c.rule);
        std::vector<std::int32_t> minutes;
        for (const auto& reminder : stored.reminders) {
            minutes.push_back(reminder.minutes);
        }
        EXPECT_EQ(minutes, c.reminders);
        const std::vector<Notification> seen = recorder_.Take();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].event, 4);
        EXPECT_EQ(seen[0].value, Handles().back());
    }

    ActionParams full = EventParams(L"Trip", Local(2013, 3, 5, 9, 30));
    full.SetString("location", L"三楼会议室");
    full.SetString("remarks", L"bring the slides");
    full.SetInt("is_allday", 1);
    const std::size_t before = PhoneEvents().size();
    Post("calendar_add", full);
    const PhoneEvent stored = OnlyNewEvent(before);
    EXPECT_EQ(stored.title, "Trip");
    EXPECT_EQ(stored.location, "三楼会议室");
    EXPECT_EQ(stored.description, "bring the slides");
    EXPECT_EQ(stored.allDay, 1);
    EXPECT_EQ(stored.start, MillisecondsOf(Local(2013, 3, 5, 9, 30)));
    EXPECT_EQ(stored.end, MillisecondsOf(Local(2013, 3, 5, 10, 30)));
}

TEST_F(CalendarActionsTest, DayModeFollowsTheAddedEventsDayAndIgnoresOtherDays) {
    UseEvents({PhoneEventAt("elsewhere", Local(2013, 3, 9, 8))});
    Load(false);
    const CalendarEventHandle elsewhere = Handles().at(0);
    g_pCalendarModel->SetDayMode(true);
    g_pCalendarModel->SetSelectedDate(Local(2013, 3, 5));
    recorder_.Take();

    Post("calendar_add", EventParams(L"next day", Local(2013, 3, 6, 9)));
    const CalendarEventHandle added = Handles().back();
    EXPECT_EQ(recorder_.Take(), (std::vector<Notification>{{9, 0}, {8, added}}));
    EXPECT_EQ(g_pCalendarModel->GetCurrent(), added);

    Post("calendar_add", EventParams(L"same day", Local(2013, 3, 6, 14)));
    EXPECT_EQ(recorder_.Take(), (std::vector<Notification>{{4, Handles().back()}}));

    ActionParams remove;
    remove.SetInt("pointer_calendar", elsewhere);
    Post("calendar_delete", remove);
    EXPECT_TRUE(recorder_.Take().empty()) << "an event of another day goes silently";
    EXPECT_EQ(PhoneEvents().size(), 2u);
}

TEST_F(CalendarActionsTest, UpdateAndDeleteReachTheEventOfTheirIdAndRefuseStaleIds) {
    UseEvents({PhoneEventAt("one", Local(2013, 3, 5, 9)), PhoneEventAt("two", Local(2013, 3, 6))});
    Load(false);
    const CalendarEventHandle oldOne = Handles().at(0);
    recorder_.Take();

    ActionParams update = EventParams(L"renamed", Local(2013, 3, 7, 11));
    update.SetInt("source", oldOne);
    Post("calendar_update", update);
    EXPECT_EQ(recorder_.Take(), (std::vector<Notification>{{6, oldOne}}));
    EXPECT_EQ(PhoneEvents().at(0).title, "renamed");
    EXPECT_EQ(PhoneEvents().at(0).start, MillisecondsOf(Local(2013, 3, 7, 11)));

    Load(true);
    recorder_.Take();
    ActionParams stale = EventParams(L"lost", Local(2013, 3, 8));
    stale.SetInt("source", oldOne);
    Post("calendar_update", stale);
    ActionParams staleDelete;
    staleDelete.SetInt("pointer_calendar", oldOne);
    Post("calendar_delete", staleDelete);
    EXPECT_TRUE(recorder_.Take().empty());
    ASSERT_EQ(PhoneEvents().size(), 2u);
    EXPECT_EQ(PhoneEvents().at(0).title, "renamed");

    const CalendarEventHandle two = Handles().at(1);
    g_pCalendarModel->SetCurrent(two);
    recorder_.Take();
    ActionParams remove;
    remove.SetInt64("pointer_calendar", two);
    Post("calendar_delete", remove);
    EXPECT_EQ(recorder_.Take(), (std::vector<Notification>{{5, two}, {8, 0}}));
    ASSERT_EQ(PhoneEvents().size(), 1u);
    EXPECT_EQ(PhoneEvents().at(0).title, "renamed");
    EXPECT_EQ(Handles().size(), 1u);
}

TEST_F(CalendarActionsTest, ActionsRacingForcedReloadsOnThePoolKeepModelAndPhoneInStep) {
    UseEvents({PhoneEventAt("a", Local(2013, 3, 5, 9)), PhoneEventAt("b", Local(2013, 3, 6, 9)),
               PhoneEventAt("c", Local(2013, 3, 7, 9))});
    Load(false);
    const std::vector<CalendarEventHandle> first = Handles();
    const std::filesystem::path folder = folders_.programFolder() + "/race";
    std::filesystem::create_directories(folder);
    {
        ActionManagerImpl bus(registry_);
        ASSERT_TRUE(bus.Load(
            vexa::text::Utf8ToWide(std::string(std::getenv("VEXA_BIN_DIR")) + "/ActionMap.xml")));
        ActionParams force;
        force.SetInt("force_load", 1);
        ActionParams files;
        files.SetString("output_directory", vexa::text::Utf8ToWide(folder.string()));
        for (int round = 0; round < 20; ++round) {
            const CalendarEventHandle id = first[static_cast<std::size_t>(round) % first.size()];
            ActionParams update = EventParams(L"raced", Local(2013, 3, 8, 9));
            update.SetInt("source", id + round / 3);
            bus.Post("calendar_load_data", &force);
            bus.Post("calendar_update", &update);
            bus.Post("calendar_to_file", &files);
            g_pCalendarModel->SetCurrent(id);
            g_pCalendarModel->SetSelectedDate(Local(2013, 3, 1 + round % 7));
        }
    }
    Load(true);
    EXPECT_EQ(Handles().size(), PhoneEvents().size());
    EXPECT_EQ(PhoneEvents().size(), 3u);
}

TEST_F(CalendarActionsTest, WithoutASessionNothingIsSentOrNotified) {
    korCleanup();
    Load(true);
    Post("calendar_add", EventParams(L"nowhere", Local(2013, 3, 5, 9)));
    EXPECT_TRUE(recorder_.Take().empty());
    EXPECT_TRUE(Handles().empty());
}

class FilesWindow : public CWnd {
  public:
    FilesWindow() {
        EXPECT_TRUE(CreateEx(0, L"calendar_view", L"", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
    }
    int done = 0;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kCalendarFilesWritten) {
            ++done;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(CalendarActionsTest, FileExportWritesOneNumberedFilePerEventAndTellsTheWindow) {
    UseEvents({PhoneEventAt("first", Local(2013, 3, 5, 9, 30), 30),
               PhoneEventAt("second", Local(2013, 3, 6, 9)),
               PhoneEventAt("third", Local(2013, 3, 7, 9))});
    Load(false);
    const std::filesystem::path folder = folders_.programFolder() + "/export";
    std::filesystem::create_directories(folder);
    FilesWindow window;
    ActionParams params;
    params.SetString("output_directory", vexa::text::Utf8ToWide(folder.string()));
    params.SetInt64(
        "calendar_view_wnd",
        static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(window.GetSafeHwnd())));
    Post("calendar_to_file", params);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.done, 1);

    const auto read = [&](const char* name) {
        return vexa::test::TempFolders::ReadFile((folder / name).string());
    };
    EXPECT_NE(read("calendar001.ics").find("DTSTART:20130305T093000\r\nDTEND:20130305T100000\r\n"),
              std::string::npos);
    EXPECT_NE(read("calendar002.ics").find("SUMMARY;ENCODING=QUOTED-PRINTABLE:second\r\n"),
              std::string::npos);
    EXPECT_NE(read("calendar003.ics").find(":third\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "calendar004.ics"));

    window.DestroyWindow();
    Post("calendar_to_file", params);  // a window that is gone is not posted to
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.done, 1);
}

TEST_F(CalendarActionsTest, FileImportReadsTheFilesButCreatesNothing) {
    UseEvents({PhoneEventAt("kept", Local(2013, 3, 5, 9))});
    Load(false);
    recorder_.Take();
    const std::string small = folders_.programFolder() + "/small.ics";
    const std::string large = folders_.programFolder() + "/large.ics";
    std::ofstream(small) << "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\n"
                            "DTSTART:20130305T093000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(large) << std::string(1048577, 'x');
    ActionParams one;
    one.SetString("ics_file", vexa::text::Utf8ToWide(small));
    Post("file_to_calendar", one);
    ActionParams several;
    several.SetString("ics_file", vexa::text::Utf8ToWide(small));
    several.SetString("ics_file", vexa::text::Utf8ToWide(large));
    several.SetString("ics_file", L"/no/such/file.ics");
    Post("file_to_calendar", several);
    EXPECT_TRUE(recorder_.Take().empty());
    EXPECT_EQ(PhoneEvents().size(), 1u);
}

}  // namespace
}  // namespace calendar_test
