// The date picker: dates it takes and refuses, and the notifications of its calendar.
#include "platform/ui/date_time_ctrl.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

#include "platform/ui/tests/artifacts.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::ui::test {
namespace {

// Does not check that the day exists, which lets the tests build dates such as 2012-02-30 and hand
// them to the picker.
SYSTEMTIME Date(int year, int month, int day) {
    SYSTEMTIME time;
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    return time;
}

// A picker that keeps the drop-down notification to itself.
class SelfOpeningPicker : public CDateTimeCtrl {
  public:
    int dropDowns = 0;

  protected:
    // TRUE marks the notification as handled, with 0 as its answer; for other codes FALSE leaves
    // them to their usual course.
    BOOL OnNotifyReflect(const NMHDR& header, LRESULT* result) override {
        if (header.code != DTN_DROPDOWN) {
            return FALSE;
        }
        ++dropDowns;
        *result = 0;
        return TRUE;
    }
};

class DateTimeCtrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(parent_.CreateEx(0, L"parent", L"", WS_POPUP | WS_VISIBLE,
                                     Rect(100, 100, 300, 200), nullptr, 0));
        ASSERT_TRUE(picker_.Create(WS_CHILD | WS_VISIBLE, Rect(10, 10, 140, 24), &parent_, 5));
    }
    void TearDown() override {
        parent_.DestroyWindow();
        FlushDeletes();
    }
    // The notification codes that passed through the parent, in order (a control's own
    // handler takes the ones it reflects in the parent's default processing).
    std::vector<UINT> Notifications() const { return codes_; }
    // Starts the recording; a test calls it before the action it watches. The hook returns false
    // so that the parent's default processing still runs, and it is there that the notification is
    // reflected to the picker and counted in dropDowns.
    void Record() {
        parent_.onMessage = [this](UINT m, WPARAM, LPARAM l, LRESULT&) {
            if (m == WM_NOTIFY) {
                codes_.push_back(reinterpret_cast<const NMHDR*>(l)->code);
            }
            return false;
        };
    }

    RecordingWindow parent_;
    Recording<SelfOpeningPicker> picker_;
    std::vector<UINT> codes_;
};

TEST_F(DateTimeCtrlTest, TakesDaysThatExistAndKeepsItsDateOtherwise) {
    ASSERT_TRUE(picker_.SetTime(Date(2012, 2, 5)));
    // 2012 is a leap year and 2011 is not, so the 29th of February is taken in one and refused in
    // the other. The first of January 1601 and the last of December 9999 are taken, while the day
    // before 1601 begins is refused.
    const struct {
        SYSTEMTIME date;
        bool taken;
    } cases[] = {
        {Date(2012, 2, 29), true},   {Date(2011, 2, 29), false}, {Date(2012, 2, 30), false},
        {Date(2012, 13, 1), false},  {Date(2012, 0, 1), false},  {Date(2012, 1, 32), false},
        {Date(1600, 12, 31), false}, {Date(1601, 1, 1), true},   {Date(9999, 12, 31), true},
        {Date(0, 1, 1), false},
    };
    for (const auto& c : cases) {
        // Each case starts from the same known date, so a refused date can be told from one that
        // was taken: the picker must still show 2012-02-05.
        ASSERT_TRUE(picker_.SetTime(Date(2012, 2, 5)));
        EXPECT_EQ(picker_.SetTime(c.date) != FALSE, c.taken)
            << c.date.wYear << "-" << c.date.wMonth << "-" << c.date.wDay;
        SYSTEMTIME now;
        ASSERT_EQ(picker_.GetTime(&now), GDT_VALID);
        const SYSTEMTIME expected = c.taken ? c.date : Date(2012, 2, 5);
        // Only year, month and day are compared, because Date() fills in no other field and the
        // picker reports a weekday as well.
        EXPECT_EQ(std::tie(now.wYear, now.wMonth, now.wDay),
                  std::tie(expected.wYear, expected.wMonth, expected.wDay));
    }
    picker_.SetTime(Date(2012, 2, 5));
    SYSTEMTIME now;
    picker_.GetTime(&now);
    // The date handed in carried no weekday, so this one is worked out by the picker; Sunday
    // counts as 0.
    EXPECT_EQ(now.wDayOfWeek, 0) << "the 5th of February 2012 was a Sunday";
    EXPECT_EQ(picker_.GetWindowText(), L"2012-02-05");

    // A picker without a window has no date to give or take: reading reports GDT_ERROR and setting
    // fails.
    CDateTimeCtrl never;
    EXPECT_EQ(never.GetTime(&now), GDT_ERROR);
    EXPECT_FALSE(never.SetTime(Date(2012, 1, 1)));
}

TEST_F(DateTimeCtrlTest, ARangeLimitsTheDatesItTakesAndMovesTheShownOneInside) {
    // Lies after the end of the range set below, so that setting the range has to pull the date
    // back to 2050-12-31.
    ASSERT_TRUE(picker_.SetTime(Date(2060, 6, 1)));
    const SYSTEMTIME first = Date(1920, 1, 1);
    const SYSTEMTIME last = Date(2050, 12, 31);
    EXPECT_FALSE(picker_.SetRange(&last, &first)) << "a range that ends before it starts";
    ASSERT_TRUE(picker_.SetRange(&first, &last));
    SYSTEMTIME now;
    ASSERT_EQ(picker_.GetTime(&now), GDT_VALID);
    EXPECT_EQ(std::tie(now.wYear, now.wMonth, now.wDay), std::make_tuple(2050, 12, 31));
    EXPECT_TRUE(codes_.empty()) << "moving the date inside is no change of the user's";
    EXPECT_FALSE(picker_.SetTime(Date(1919, 12, 31)));
    // The ends belong to the range: the first day itself is taken, the day before it was refused.
    EXPECT_TRUE(picker_.SetTime(Date(1920, 1, 1)));
    EXPECT_FALSE(picker_.SetTime(Date(2051, 1, 1)));

    // Moves only the start. The old end must still hold, so the last day of 2050 is taken and the
    // next day refused.
    const SYSTEMTIME later = Date(2000, 1, 1);
    ASSERT_TRUE(picker_.SetRange(&later, nullptr)) << "a null end keeps that end";
    EXPECT_TRUE(picker_.SetTime(Date(2050, 12, 31)));
    EXPECT_FALSE(picker_.SetTime(Date(2051, 1, 1)));
}

TEST_F(DateTimeCtrlTest, TellsItsParentOfTheUsersChangesOnly) {
    Record();
    // Made after Record(), so a notification for it would show up in the list.
    picker_.SetTime(Date(2020, 6, 1));
    EXPECT_TRUE(Notifications().empty()) << "the program's own change is not notified";
    picker_.SetFocus();
    QTest::keyClick(picker_.GetWidget(), Qt::Key_Up);  // the year goes up
    // Comparing the whole list also fails if the one key press is reported twice or together with
    // another notification.
    ASSERT_EQ(Notifications(), std::vector<UINT>{DTN_DATETIMECHANGE});
    SYSTEMTIME now;
    picker_.GetTime(&now);
    EXPECT_EQ(now.wYear, 2021);
}

TEST_F(DateTimeCtrlTest, TheCalendarReportsOpeningAndClosingHoweverItCloses) {
    Record();
    picker_.SetTime(Date(2012, 2, 5));
    SaveArtifact(picker_.GetWidget()->grab().toImage(), QStringLiteral("date_time_ctrl"));

    // Opened by its button, closed with Esc.
    const QRect field = picker_.GetWidget()->rect();
    // Six pixels in from the right edge, at half height, is where the drop-down button is hit. The
    // test then waits for the calendar instead of expecting it to be open when the click returns.
    QTest::mouseClick(picker_.GetWidget(), Qt::LeftButton, {},
                      QPoint(field.right() - 6, field.center().y()));
    ASSERT_TRUE(WaitFor([this] { return picker_.IsCalendarOpen() != FALSE; }));
    EXPECT_EQ(picker_.dropDowns, 1) << "the control is offered its own drop-down";
    QWidget* calendar = QApplication::activePopupWidget();
    ASSERT_NE(calendar, nullptr);
    SaveArtifact(calendar->grab().toImage(), QStringLiteral("date_time_ctrl_calendar"));
    QTest::keyClick(calendar, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([this] { return !picker_.IsCalendarOpen(); }));
    // Esc closes the calendar without choosing, so no DTN_DATETIMECHANGE stands between opening
    // and closing.
    EXPECT_EQ(Notifications(), (std::vector<UINT>{DTN_DROPDOWN, DTN_CLOSEUP}));

    // Opened again and closed by choosing a day: the day is taken.
    codes_.clear();
    // Opening from code is expected to notify just as the button does, which is why dropDowns
    // reaches 2 at the end.
    picker_.ShowCalendar(TRUE);
    ASSERT_TRUE(picker_.IsCalendarOpen());
    // Searches the popup found at the first opening, so the picker has to keep that popup alive
    // and use it again after it was closed.
    auto* days = calendar->findChild<QCalendarWidget*>();
    ASSERT_NE(days, nullptr);
    days->setSelectedDate(QDate(2012, 2, 9));
    // The key must go to the calendar's inner table, which Qt registers under this object name;
    // Return there confirms the selected day.
    auto* view = days->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([this] { return !picker_.IsCalendarOpen(); }));
    SYSTEMTIME now;
    picker_.GetTime(&now);
    EXPECT_EQ(now.wDay, 9);
    // The change comes before the close, so a parent that reads the date on DTN_CLOSEUP already
    // gets the new day.
    EXPECT_EQ(Notifications(), (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}));
    EXPECT_EQ(picker_.dropDowns, 2);
}

// The test runs with the machine's locale (C.UTF-8 or English as a rule): the calendar
// still names months and days in Chinese.
TEST_F(DateTimeCtrlTest, TheCalendarSpeaksChinese) {
    picker_.SetTime(Date(2012, 2, 5));
    picker_.ShowCalendar(TRUE);
    ASSERT_TRUE(picker_.IsCalendarOpen());
    QWidget* calendar = QApplication::activePopupWidget();
    ASSERT_NE(calendar, nullptr);
    auto* days = calendar->findChild<QCalendarWidget*>();
    ASSERT_NE(days, nullptr);
    EXPECT_EQ(days->locale().language(), QLocale::Chinese);
    // Checks the text itself and not just the language setting: month 2 must come out as the
    // Chinese name of February.
    EXPECT_EQ(days->locale().standaloneMonthName(2), QStringLiteral("二月"));
    SaveArtifact(calendar->grab().toImage(), QStringLiteral("date_time_ctrl_calendar_chinese"));
    picker_.ShowCalendar(FALSE);
}

TEST_F(DateTimeCtrlTest, LosesTheFocusToItsOpenCalendar) {
    picker_.SetFocus();
    // The field must really have the focus before the calendar opens, or there would be no focus
    // to lose and no WM_KILLFOCUS to examine.
    ASSERT_TRUE(WaitFor([this] { return CWnd::GetFocus() == &picker_; }));
    std::vector<bool> openAtKillFocus;
    // The state is sampled inside the message, because what matters is whether IsCalendarOpen() is
    // already true while WM_KILLFOCUS is being handled; asking afterwards could not show the
    // order.
    picker_.onMessage = [this, &openAtKillFocus](UINT m, WPARAM, LPARAM, LRESULT&) {
        if (m == WM_KILLFOCUS) {
            openAtKillFocus.push_back(picker_.IsCalendarOpen() != FALSE);
        }
        return false;
    };
    picker_.ShowCalendar(TRUE);
    ASSERT_TRUE(WaitFor([&] { return !openAtKillFocus.empty(); }));
    EXPECT_TRUE(openAtKillFocus.front()) << "the calendar is up when the field loses the focus";
    picker_.ShowCalendar(FALSE);
    // The hook refers to a local vector, so it is removed before that vector goes away; the window
    // still receives messages during TearDown.
    picker_.onMessage = nullptr;
}

// A dialog with a picker: keys in the picker's calendar are the calendar's, not the dialog's.
class PickerDialog : public CDialog {
  public:
    PickerDialog() : CDialog(DialogTemplate{WS_POPUP, 160, 80}) {}
    CDateTimeCtrl picker;
    bool calendarClosedByEsc = false;
    bool dialogStillOpen = false;

  protected:
    BOOL OnInitDialog() override {
        picker.Create(WS_CHILD | WS_VISIBLE, Rect(10, 10, 140, 24), this, 5);
        // A zero timer fires only when events are processed again, so the script runs inside the
        // modal loop and not during initialisation.
        QTimer::singleShot(0, GetWidget(), [this] {
            picker.ShowCalendar(TRUE);
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            calendarClosedByEsc = WaitFor([this] { return !picker.IsCalendarOpen(); });
            // Read before EndDialog below, which would end the dialog in any case and hide whether
            // Esc had done so.
            dialogStillOpen = !HasEnded();
            EndDialog(IDOK);
        });
        return TRUE;
    }
};

// The script ends the dialog with IDOK. Had Esc gone through to the dialog, it would have ended
// with IDCANCEL.
TEST(DateTimeCtrlInADialog, EscInTheCalendarClosesTheCalendarOnly) {
    PickerDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.calendarClosedByEsc);
    EXPECT_TRUE(dialog.dialogStillOpen) << "Esc reached the dialog";
}

}  // namespace
}  // namespace vexa::ui::test
