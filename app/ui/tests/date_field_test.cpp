// The contact editor's date field: its text form, its focus notification and the device
// operation it holds while its calendar is open.
#include "app/ui/date_field.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/ui/device_operation_guard.h"
#include "app/ui/tests/popup_driver.h"
#include "platform/ui/edit.h"

namespace vexa::app::test {
namespace {

// A message number from the private range above WM_USER. The main window counts its arrivals,
// which is how the tests see the field report a lost focus.
constexpr UINT kFieldLeft = WM_USER + 77;

// Puts a real date field on the main window that the base fixture provides, so focus changes and
// the calendar popup run as they do in use.
class DateFieldTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        field_ = std::make_unique<CVexaDateTimeCtrl>();
        ASSERT_TRUE(field_->Create(WS_CHILD | WS_VISIBLE, RECT{20, 20, 160, 44}, &main_, 3));
    }
    void TearDown() override {
        // The field is a child of main_, so it goes first, before the base fixture starts taking
        // its own things down.
        field_.reset();
        MainWindowTest::TearDown();
    }
    std::wstring Text() const {
        std::wstring text;
        field_->GetDateText(text);
        return text;
    }

    std::unique_ptr<CVexaDateTimeCtrl> field_;
};

TEST_F(DateFieldTest, TakesDatesAsTextAndGivesThemBackInTheSameForm) {
    const struct {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"2012-02-05", L"2012-02-05"},
        {L"2012-2-5", L"2012-02-05"},
        {L"2012-13-01", L"2000-06-15"},  // no such month
        {L"0000-01-01", L"2000-06-15"},  // no year 0
        {L"2012-01-32", L"2000-06-15"},
        {L"2012-02-30", L"2000-06-15"},  // the 30th of February does not exist
        {L"2011-02-29", L"2000-06-15"},
        {L"2012-02-29", L"2012-02-29"},
        {L"1600-12-31", L"2000-06-15"},  // before the picker's first day
        {L"", L"2000-06-15"},
        {L"生日", L"2000-06-15"},
        {L"-001--1--1", L"2000-06-15"},
    };
    for (const auto& c : cases) {
        // A known date goes in first, so a refused text shows as 2000-06-15 still standing. An
        // accepted one comes back padded: 2012-2-5 reads 2012-02-05.
        field_->SetDateText(L"2000-06-15");
        field_->SetDateText(c.text);
        EXPECT_EQ(Text(), c.shown)
            << "from \"" << QString::fromWCharArray(c.text).toStdString() << "\"";
    }
    // A field that was never created has no date, and this is its text form. The table above feeds
    // the same text back in and it is refused, so it cannot be used to clear a date.
    CVexaDateTimeCtrl unmade;
    std::wstring text;
    unmade.GetDateText(text);
    EXPECT_EQ(text, L"-001--1--1") << "no date at all";
}

TEST_F(DateFieldTest, TellsItsOwnerWhenTheFocusLeavesButNotForItsOwnCalendar) {
    CEdit other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, RECT{200, 20, 300, 44}, &main_, 4));
    field_->m_hNotifyWnd = main_.GetSafeHwnd();
    field_->m_nNotifyMessage = kFieldLeft;
    field_->SetFocus();
    ASSERT_TRUE(WaitFor([this] { return CWnd::GetFocus() == field_.get(); }));

    // Opening the calendar begins a device operation, and none can begin unless a DeviceGuardState
    // exists, so the guard comes first.
    DeviceGuardState guard;
    field_->ShowCalendar(TRUE);
    // A count of zero proves something only once the focus has really moved, so the test waits
    // until the focused widget sits in the active popup.
    ASSERT_TRUE(WaitFor([] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == QApplication::activePopupWidget();
    }));
    EXPECT_EQ(main_.Count(kFieldLeft), 0u) << "the focus went to the field's calendar";
    SaveWindow(*field_, "date_field");
    field_->ShowCalendar(FALSE);
    ASSERT_TRUE(WaitFor([this] { return CWnd::GetFocus() == field_.get(); }))
        << "the field takes the focus back when the calendar closes";

    // Moving to a sibling control is a real loss. The count reaches exactly 1, so opening and
    // closing the calendar added nothing before it.
    other.SetFocus();
    ASSERT_TRUE(WaitFor([this] { return main_.Count(kFieldLeft) == 1; }));

    // Message 0 turns the notice off, so the count stays at the 1 from the step before. The short
    // wait runs the event loop, giving a posted notice time to arrive.
    field_->m_nNotifyMessage = 0;
    field_->SetFocus();
    other.SetFocus();
    QTest::qWait(20);
    EXPECT_EQ(main_.Count(kFieldLeft), 1u) << "no message chosen: nothing sent";
}

TEST_F(DateFieldTest, HoldsADeviceOperationExactlyWhileItsCalendarIsOpen) {
    DeviceGuardState guard;
    // One field and one guard serve the three ways of closing, so an operation left behind by one
    // way would also spoil the count of 1 in the next round.
    const struct {
        const char* name;
        std::function<void()> close;
    } closings[] = {
        {"Esc", [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); }},
        {"a day chosen",
         [] {
             QWidget* popup = QApplication::activePopupWidget();
             ASSERT_NE(popup, nullptr);
             // This is the object name Qt gives the day grid inside its calendar widget. Return
             // pressed there chooses the selected day.
             auto* days = popup->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
             ASSERT_NE(days, nullptr);
             QTest::keyClick(days, Qt::Key_Return);
         }},
        {"closed by the program", [this] { field_->ShowCalendar(FALSE); }},
    };
    for (const auto& c : closings) {
        field_->ShowCalendar(TRUE);
        ASSERT_TRUE(field_->IsCalendarOpen()) << c.name;
        EXPECT_EQ(guard.BusyCount(), 1) << c.name;
        EXPECT_TRUE(field_->HoldsDeviceOperation());
        c.close();
        ASSERT_TRUE(WaitFor([this] { return !field_->IsCalendarOpen(); })) << c.name;
        EXPECT_EQ(guard.BusyCount(), 0) << c.name;
        EXPECT_TRUE(guard.IsIdle()) << c.name;
    }

    // Refused while a disconnect runs: closing then ends nothing.
    guard.ForbidOperations();
    field_->ShowCalendar(TRUE);
    EXPECT_FALSE(field_->HoldsDeviceOperation());
    // The refused calendar took no operation, so closing it must leave the count at 0 and not pull
    // it below.
    field_->ShowCalendar(FALSE);
    EXPECT_EQ(guard.BusyCount(), 0);
    guard.AllowOperations();
}

TEST_F(DateFieldTest, ADisconnectNeverHangsOnAFieldThatGoesAwayWithItsCalendarOpen) {
    DeviceGuardState guard;
    field_->ShowCalendar(TRUE);
    ASSERT_EQ(guard.BusyCount(), 1);
    std::atomic<bool> released{false};
    std::thread disconnect([&] {
        // The steps do nothing, because only the waiting and the returned value matter here.
        DeviceDisconnectSteps steps;
        steps.postDisconnectedNotice = [] {};
        steps.closeSession = [] {};
        steps.releaseSession = [] {};
        steps.clearSerialNumber = [] {};
        steps.postReleasedNotice = [] {};
        released = RunDeviceDisconnect(guard, steps);
    });
    QTest::qWait(30);
    EXPECT_FALSE(released) << "the disconnect waits while the calendar is open";
    // Destroying the field is the only thing that ends its operation here. The count drops from 1
    // to 0, which lets the waiting disconnect go on and return true.
    field_.reset();  // the editor closes with the calendar still open
    // The outcome is stored and checked after the join. An ASSERT at this point would leave the
    // function with the thread still joinable, and its destructor would then terminate the
    // program.
    const bool done = WaitFor([&] { return released.load(); });
    disconnect.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(guard.BusyCount(), 0);
    // RunDeviceDisconnect leaves operations forbidden when it returns, so one allow is needed to
    // match it.
    guard.AllowOperations();
}

TEST_F(DateFieldTest, TwoFieldsEachEndTheirOwnOperation) {
    DeviceGuardState guard;
    CVexaDateTimeCtrl second;
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE, RECT{20, 60, 160, 84}, &main_, 5));
    field_->ShowCalendar(TRUE);
    second.ShowCalendar(TRUE);  // the first calendar closes as the second opens
    EXPECT_TRUE(second.HoldsDeviceOperation());
    // The first popup may or may not have gone by now, so the expected count is 1 or 2. The fixed
    // 1 belongs to the second field.
    EXPECT_EQ(guard.BusyCount(), (field_->IsCalendarOpen() ? 1 : 0) + 1)
        << "one operation for each calendar that is open";
    second.ShowCalendar(FALSE);
    // If the first calendar is already shut, closing it again must not end anything more. The
    // count settles at 0 either way.
    field_->ShowCalendar(FALSE);
    ASSERT_TRUE(WaitFor([&] { return guard.BusyCount() == 0; }));
    EXPECT_FALSE(field_->HoldsDeviceOperation());
    EXPECT_FALSE(second.HoldsDeviceOperation());
}

}  // namespace
}  // namespace vexa::app::test
