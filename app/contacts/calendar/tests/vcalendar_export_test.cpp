// The vCalendar text of one event against golden files, its quoted-printable values, the
// numbered files, and our files read back through libical's vCalendar reader.
#include <gtest/gtest.h>
#include <libical/ical.h>
extern "C" {  // libical's vCalendar headers declare no C linkage of their own
#include <libical/icalvcal.h>
#include <libical/vcc.h>
}

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/contacts/calendar/tests/calendar_phone.h"
#include "app/contacts/calendar/vcalendar_export.h"
#include "common/calendar.h"
#include "testsupport/temp_folders.h"

namespace calendar_test {
namespace {

// Forty characters of three UTF-8 bytes each make 120 bytes, and each byte takes three places when
// encoded. A soft break falls after every 19 bytes, so this title crosses six of them, some in the
// middle of a character.
const wchar_t kPoem[] =
    L"春眠不觉晓处处闻啼鸟夜来风雨声花落知多少床前明月光疑是地上霜举头望明月低头思故乡";

// Without the environment variable the path starts at the current directory, so the tests can also
// be run from the top of the source tree.
std::string Golden(const char* name) {
    const char* source = std::getenv("VEXA_SOURCE_DIR");
    return vexa::test::TempFolders::ReadFile(std::string(source ? source : ".") +
                                             "/app/contacts/calendar/tests/golden/" + name);
}

// Sets only title and times, so each test adds just the fields whose lines it wants to see in the
// output.
std::unique_ptr<vexa::Calendar> Event(const wchar_t* title, const SYSTEMTIME& start,
                                      const SYSTEMTIME& end) {
    auto event = std::make_unique<vexa::Calendar>();
    event->SetTitle(title);
    event->SetStartTime(start);
    event->SetEndTime(end);
    return event;
}

void AddReminder(vexa::Calendar& event, int minutes) {
    vexa::Calendar::Reminder reminder;
    reminder.offset = minutes;
    event.AddReminder(reminder);
}

class VCalendarTest : public ::testing::Test {
  protected:
    void SetUp() override { PinTimeZone(); }
};

TEST_F(VCalendarTest, EventTextsMatchTheGoldenFilesByteForByte) {
    // All day on the last day of a year: DTEND is the next day, whatever the event's end.
    auto allDay = Event(L"abc", Local(2013, 12, 31, 10), Local(2013, 12, 31, 11));
    // The event runs from 10 to 11 o'clock on 31 December 2013, yet the file must name 20140101 as
    // its end, across both the month and the year.
    allDay->SetAllDay(true);
    // A conversion that gives no text is compared as an empty string, so it shows up as a
    // difference from the golden file.
    EXPECT_EQ(CalendarToVCalendar(allDay.get()).value_or(""), Golden("all_day_new_year.ics"));

    auto full = Event(L"two words", Local(2013, 3, 5, 9, 30), Local(2013, 3, 5, 10));
    full->SetDescr(L"a=b");
    full->SetLocation(L"Room 3");
    full->SetRepeatType(vexa::Calendar::repeat_weekly);
    // Two reminders must give two lines, in the order in which they were added.
    AddReminder(*full, 5);
    AddReminder(*full, 15);
    EXPECT_EQ(CalendarToVCalendar(full.get()).value_or(""), Golden("timed_full.ics"));

    auto poem = Event(kPoem, Local(2013, 3, 5, 9, 30), Local(2013, 3, 5, 10));
    EXPECT_EQ(CalendarToVCalendar(poem.get()).value_or(""), Golden("chinese_title.ics"));
}

TEST_F(VCalendarTest, QuotedPrintableEncodesEveryByteOutsidePrintableAsciiAndBreaksSoftly) {
    // The rows with 56 and 58 letters sit on both sides of the line limit: 56 pass unbroken, while
    // the 57th sets off the break and the 58th starts the next line. "!" and "~" are the two ends
    // of the range that stays plain. The last text is built with an explicit length of 5, since
    // otherwise the literal would already end at its zero.
    const struct {
        std::wstring text;
        std::string encoded;
    } cases[] = {
        {L"abc", "abc"},
        {L"a=b", "a=3Db"},
        {L"two words", "two=20words"},
        {L"\t\r\n~!", "=09=0D=0A~!"},
        {L"é", "=C3=A9"},
        {L"", ""},
        {std::wstring(56, L'x'), std::string(56, 'x')},
        {std::wstring(58, L'x'), std::string(57, 'x') + "=\r\nx"},
        {std::wstring(L"ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeQuotedPrintable(c.text), c.encoded) << vexa::text::WideToUtf8(c.text);
    }
}

TEST_F(VCalendarTest, AnEventWhoseTimeCannotBeConvertedIsSkipped) {
    auto broken = Event(L"broken", Local(2013, 3, 5, 9), Local(2013, 3, 5, 10));
    // A value this far in the future has no valid calendar date. Making the event all-day removes
    // the check of the end but not that of the start, so it is still refused.
    broken->SetStartTime(std::uint64_t{1} << 62);
    EXPECT_FALSE(CalendarToVCalendar(broken.get()));
    broken->SetAllDay(true);
    EXPECT_FALSE(CalendarToVCalendar(broken.get()));
    EXPECT_FALSE(CalendarToVCalendar(nullptr));
}

TEST_F(VCalendarTest, FilesAreNumberedAndANameThatCannotBeOpenedKeepsItsNumber) {
    vexa::test::TempFolders folders;
    const std::filesystem::path folder = folders.programFolder() + "/out";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(WriteVCalendarFiles(folder.string(), {"one", "two"}), 2);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile((folder / "calendar001.ics").string()), "one");
    EXPECT_EQ(vexa::test::TempFolders::ReadFile((folder / "calendar002.ics").string()), "two");

    const std::filesystem::path blocked = folders.programFolder() + "/blocked";
    // A directory that already bears the name of the first file makes opening it for writing fail.
    // The counter then stays at 1, the second text meets the same directory, and nothing is
    // written.
    std::filesystem::create_directories(blocked / "calendar001.ics");
    EXPECT_EQ(WriteVCalendarFiles(blocked.string(), {"one", "two"}), 0);
    EXPECT_FALSE(std::filesystem::exists(blocked / "calendar002.ics"))
        << "every text tries the name that failed";
}

TEST_F(VCalendarTest, OurFilesReadBackThroughLibicalsVCalendarReader) {
    auto full = Event(L"two words", Local(2013, 3, 5, 9, 30), Local(2013, 3, 5, 10));
    full->SetDescr(L"a=b");
    full->SetLocation(L"Room 3");
    auto poem = Event(kPoem, Local(2013, 3, 5, 9, 30), Local(2013, 3, 5, 10));
    poem->SetDescr(L"a=b");
    poem->SetLocation(L"Room 3");
    // The table below keeps only a pointer into this string, so it must live until the loop is
    // done.
    const std::string poemUtf8 = vexa::text::WideToUtf8(kPoem);
    const struct {
        vexa::Calendar* event;
        const char* summary;
    } cases[] = {{full.get(), "two words"}, {poem.get(), poemUtf8.c_str()}};
    for (const auto& c : cases) {
        const std::string text = CalendarToVCalendar(c.event).value_or("");
        VObject* object = Parse_MIME(text.c_str(), text.size());
        ASSERT_NE(object, nullptr);
        icalcomponent* calendar = icalvcal_convert(object);
        // The converted component stands on its own, so the parsed object can be released at once,
        // before any check can leave the test.
        cleanVObject(object);
        ASSERT_NE(calendar, nullptr);
        // The event belongs to the calendar component, as do the strings read from it. They are
        // valid only until the calendar is freed at the end of the loop body.
        icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
        ASSERT_NE(event, nullptr);
        EXPECT_STREQ(icalcomponent_get_summary(event), c.summary);
        EXPECT_STREQ(icalcomponent_get_location(event), "Room 3");
        EXPECT_STREQ(icalcomponent_get_description(event), "a=b");
        const icaltimetype start = icalcomponent_get_dtstart(event);
        EXPECT_EQ(start.year, 2013);
        EXPECT_EQ(start.month, 3);
        EXPECT_EQ(start.day, 5);
        EXPECT_EQ(start.hour, 9);
        EXPECT_EQ(start.minute, 30);
        icalcomponent_free(calendar);
    }
}

}  // namespace
}  // namespace calendar_test
