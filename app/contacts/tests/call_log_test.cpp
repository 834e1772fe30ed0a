// The call log view: its texts, and the view with its number list and detail pane over the
// simulated sample phone with a call log of a few hundred calls over some dozens of numbers
// (known and unknown, of every type): grouping, classes, checks, the row menu, deletion on
// the phone, recipients, adding a number to the contacts, and the detail pane.
#include <gtest/gtest.h>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/contacts/call_log_text.h"
#include "app/contacts/call_record_wnd.h"
#include "app/contacts/quick_add_contact_dlg.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/tests/node_reading.h"
#include "common/call_record.h"
#include "common/call_record_system.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "phonesim/modules/call_log_section.h"
#include "phonesim/modules/contacts_section.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

namespace list_skin = vexa::app::call_record_list_skin;
namespace detail_skin = vexa::app::call_detail_skin;

// Sets TZ for the lifetime of the object.
class ZoneScope {
  public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        // The old value is copied because setenv may invalidate the pointer that getenv returned.
        old_ = old ? old : "";
        setenv("TZ", zone, 1);
        // The C library keeps its own parsed zone; tzset makes it read the changed variable.
        tzset();
    }
    ~ZoneScope() {
        // A variable that was not set is removed again, not left as an empty string, which would
        // be a different state.
        had_ ? setenv("TZ", old_.c_str(), 1) : unsetenv("TZ");
        tzset();
    }

  private:
    bool had_ = false;
    std::string old_;
};

TEST(CallLogTexts, DurationsAndTimesAsTheListAndThePaneShowThem) {
    struct Duration {
        std::uint32_t seconds;
        const wchar_t* shortForm;
        const wchar_t* longForm;
    };
    // Zero parts are left out of the short form: 3605 is one hour and 5 seconds, so no minutes
    // appear. Only a total of 0 prints zero seconds. The long form always has three two-digit
    // fields, so 3725, which is 3600 + 2 * 60 + 5, reads 01:02:05.
    for (const Duration& d :
         {Duration{3725, L"1时2分5秒", L"01:02:05"}, Duration{59, L"59秒", L"00:00:59"},
          Duration{0, L"0秒", L"00:00:00"}, Duration{3720, L"1时2分", L"01:02:00"},
          Duration{3605, L"1时5秒", L"01:00:05"}, Duration{125, L"2分5秒", L"00:02:05"},
          // Whole minutes and hours read as such, not as "0秒".
          Duration{120, L"2分", L"00:02:00"}, Duration{7200, L"2小时", L"02:00:00"}}) {
        EXPECT_EQ(FormatCallDuration(d.seconds, false), d.shortForm) << d.seconds;
        EXPECT_EQ(FormatCallDuration(d.seconds, true), d.longForm) << d.seconds;
    }
    // LocalTimeToUnixMs depends on the local zone, so the zone is fixed here; otherwise the
    // expected milliseconds would hold only on machines set to the same offset.
    ZoneScope zone("Asia/Shanghai");
    // The third field of SYSTEMTIME is the day of the week, left at 0, so the 5 after it is the
    // day of the month.
    const SYSTEMTIME when{2014, 3, 0, 5, 8, 7, 30, 0};
    std::wstring date;
    std::wstring time;
    // The last argument selects the form with the year. The seconds, 30 here, are dropped in both
    // forms, and the out strings receive the two halves of the returned text.
    EXPECT_EQ(FormatCallDateTime(when, &date, &time, false), L"03/05 08:07");
    EXPECT_EQ(date, L"03/05");
    EXPECT_EQ(FormatCallDateTime(when, &date, &time, true), L"2014-03-05 08:07");
    EXPECT_EQ(date, L"2014-03-05");
    EXPECT_EQ(time, L"08:07");
    // 08:07:30 in Shanghai is 00:07:30 UTC.
    EXPECT_EQ(LocalTimeToUnixMs(when), 1393978050000LL);
    // A type without a label gives an empty text and not a placeholder; the detail pane test
    // relies on this for type 6 as well.
    EXPECT_EQ(NumberTypeText(2), L"手机");
    EXPECT_EQ(NumberTypeText(11), L"ISDN");
    EXPECT_EQ(NumberTypeText(6), L"");
}

// The sample phone's call log replaced by 320 calls over 40 numbers: the first ten are
// numbers of sample contacts, the rest unknown; the types run through 1 to 5.
constexpr int kCalls = 320;
// Must divide kCalls evenly: 320 / 40 gives the 8 calls per number that the grouping test expects.
constexpr int kNumbers = 40;
constexpr int kKnownNumbers = 10;
constexpr std::int64_t kFirstCallMs = 1600000000000;

class CallLogTest : public ContactsSessionTest {
  protected:
    CallLogTest() : ContactsSessionTest("127.0.0.236", PhoneSetup{}) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so without this check
        // the code below would run on a session that was never set up.
        if (HasFatalFailure()) {
            return;
        }
        std::vector<std::string> numbers;
        // Stops at ten numbers or at the end of the cache, whichever comes first; the assertion
        // after the loop catches a sample with too few usable contacts.
        for (int i = 0; i < contacts_->GetContactCount(contact_store_all) &&
                        static_cast<int>(numbers.size()) < kKnownNumbers;
             ++i) {
            vexa::Contact* contact = contacts_->GetContact(contact_store_all, i);
            if (contact->GetPhoneCount() > 0 && !contact->GetFullName().empty()) {
                const std::string number =
                    vexa::text::WideToUtf8(contact->GetPhone(0)->GetNumber());
                // Groups are formed per exact number, so a number shared by two contacts must be
                // taken once, or there would be fewer than 40 groups.
                if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
                    numbers.push_back(number);
                    // Kept as wide text, the form in which the view's groups hold their numbers,
                    // while the phone's store takes UTF-8.
                    known_.insert(contact->GetPhone(0)->GetNumber());
                }
            }
        }
        ASSERT_EQ(static_cast<int>(numbers.size()), kKnownNumbers);
        // Gives 13900001010 to 13900001039, thirty different numbers.
        for (int i = kKnownNumbers; i < kNumbers; ++i) {
            numbers.push_back("1390000" + std::to_string(1000 + i));
        }
        {
            // The lock covers the rewriting of the whole log and is released at the end of this
            // block, before ListAll loads the calls.
            auto lock = phone_.Store().Lock();
            auto& log = phone_.Store().Section<phonesim::CallLogSection>();
            log.calls.clear();
            for (int i = 0; i < kCalls; ++i) {
                phonesim::PhoneCall call;
                // Numbers come back in a scattered order so that first appearance matters.
                call.number = numbers[(i * 7) % kNumbers];
                // Each number gets calls of every type.
                call.type = static_cast<std::uint8_t>((i + i / kNumbers) % 5 + 1);
                // Hours repeat with i % 13, so dates do not follow the order of insertion and the
                // newest-first sorting is really exercised. The extra seconds stay below one hour,
                // which keeps all dates distinct.
                call.date = kFirstCallMs + (i % 13) * 3'600'000LL + i * 1000LL;
                // Types 3 and 5 both read as missed and last 0 seconds; the detail pane test
                // expects 00:00:00 for them.
                call.duration = call.type == 3 || call.type == 5 ? 0 : 30 + i;
                // Only numbers of sample contacts carry a stored name, so an empty record name
                // marks an unknown number in the tests below.
                call.name = (i * 7) % kNumbers < kKnownNumbers ? "known" : "";
                call.numberType = static_cast<std::uint8_t>(i % 12);
                call.numberFrom = i % 2 ? "广东深圳" : "北京";
                log.Add(call);
            }
        }
        store_ = session_->GetCallRecordSystem();
        // The record cache has to be filled before the view groups it; the view's groups point
        // into this cache.
        ASSERT_EQ(store_->ListAll(), 0);
        ASSERT_EQ(store_->GetCount(), kCalls);
        ASSERT_TRUE(view_.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 798, 529},
                                   host_.GetSafeHwnd(), 105));
        CCallRecordWnd::Targets targets;
        // The host window plays the page, so the messages the view posts can be read back through
        // Posted.
        targets.page = host_.GetSafeHwnd();
        view_.SetTargets(targets);
        host_.SetWindowPos(nullptr, 0, 0, 798, 529, SWP_NOZORDER | SWP_NOMOVE);
        // DeleteChecked waits inside its message box, so the answer has to come from a timer that
        // runs in the box's own event loop. Each box leaves its text in boxTexts_, which lets
        // tests count the boxes as well as read them.
        boxPoll_.callTo([this] {
            if (CVexaMessageBoxImpl* box = OpenWindowOf<CVexaMessageBoxImpl>()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(answer_);
            }
        });
    }
    void TearDown() override {
        // The timer stops first so that it cannot fire into a half-destroyed fixture, and the view
        // goes before the base class ends the session whose records its groups point to.
        boxPoll_.stop();
        view_.DestroyWindow();
        ContactsSessionTest::TearDown();
    }

    // Reloads and shows the class, letting the posted reports arrive.
    void Show(int callClass) {
        // The groups are built anew here, so group pointers taken before a call to Show must not
        // be used after it.
        view_.ReloadGroups();
        view_.ShowClass(callClass);
        Settle();
    }
    CCallRecordListWnd& List() { return view_.List(); }
    IPlugin* Rows() { return List().RowList(); }
    CallRow RowAt(int index) { return RowList_GetRowAt(Rows(), index); }
    std::wstring PartText(CallRow row, const wchar_t* part) {
        const wchar_t* text = RowList_GetPartText(Rows(), row, part);
        return text ? text : L"";
    }
    bool Checked(CallRow row) { return RowList_GetPartCheck(Rows(), row, list_skin::kCheck) != 0; }
    bool AllSelected() { return NodeOf(List(), list_skin::kSelectAll)->GetCheck() != 0; }
    void ClickRow(CallRow row, const wchar_t* part, Qt::MouseButton button = Qt::LeftButton) {
        // The row is scrolled into view first, because the rectangle read next is where the click
        // goes.
        RowList_EnsureVisible(Rows(), row);
        RECT rect{};
        // A failed ASSERT leaves only this helper, so the calling test goes on without the click.
        ASSERT_TRUE(RowList_GetRowRect(Rows(), row, part, &rect));
        // With a part, the click hits its centre; without one, it lands 120 pixels right of the
        // row's centre.
        ClickAt(List(), CentreOf(rect) + (part ? QPoint() : QPoint(120, 0)), button);
        Settle();
    }
    // The last state message the page got.
    std::pair<WPARAM, LPARAM> LastState() {
        // As the tests below expect it, wParam is 0 when a single unknown number is checked and 1
        // otherwise, and lParam is 1 once any row is checked. The pair 99, 99 stands for no
        // message yet and matches none of the expected states.
        const auto posted = Posted(CCallRecordWnd::Targets{}.buttonStates);
        return posted.empty()
                   ? std::pair<WPARAM, LPARAM>{99, 99}
                   : std::pair<WPARAM, LPARAM>{posted.back().wParam, posted.back().lParam};
    }
    // The state message comes posted, and a loaded machine can deliver it late: succeeds once
    // the last one the page got is `expected`.
    ::testing::AssertionResult StateBecomes(std::pair<WPARAM, LPARAM> expected) {
        // Compares the latest message and not any earlier one, so a matching state that has since
        // been replaced does not count.
        if (WaitFor([&] { return LastState() == expected; }, 60000)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the last state is " << LastState().first << "," << LastState().second;
    }
    std::set<std::int64_t> PhoneCallIds() {
        // The ids are copied under the lock, so a test can hold one set from before a deletion and
        // compare it with a later one.
        auto lock = phone_.Store().Lock();
        std::set<std::int64_t> ids;
        for (const auto& call : phone_.Store().Section<phonesim::CallLogSection>().calls) {
            ids.insert(call.id);
        }
        return ids;
    }

    // Answers message boxes with answer_ and records their texts.
    struct Poll : QTimer {
        void callTo(std::function<void()> body) {
            // Using the timer itself as the context object ends the connection together with the
            // timer.
            QObject::connect(this, &QTimer::timeout, this, std::move(body));
            // The timer repeats, so one start serves all the boxes a test opens, until TearDown
            // stops it.
            start(5);
        }
    } boxPoll_;
    int answer_ = IDOK;
    std::vector<std::wstring> boxTexts_;
    std::set<std::wstring> known_;
    vexa::TCallRecordSystem* store_ = nullptr;
    CCallRecordWnd view_;
};

TEST_F(CallLogTest, ReloadGroupsPerExactNumberInOrderOfFirstAppearanceNewestFirst) {
    EXPECT_EQ(view_.ReloadGroups(), kNumbers);
    // The expected order is worked out independently from the cache: a number is added the first
    // time it occurs while walking the records.
    std::vector<std::wstring> firstSeen;
    for (int i = 0; i < store_->GetCount(); ++i) {
        const std::wstring number = store_->GetAt(i)->GetNumber();
        if (std::find(firstSeen.begin(), firstSeen.end(), number) == firstSeen.end()) {
            firstSeen.push_back(number);
        }
    }
    int known = 0;
    for (std::size_t g = 0; g < view_.Groups().size(); ++g) {
        const CRecordOfSpecialNumber& group = *view_.Groups()[g];
        EXPECT_EQ(group.m_strNumber, firstSeen[g]);
        EXPECT_EQ(group.m_records.size(), static_cast<std::size_t>(kCalls / kNumbers));
        for (std::size_t i = 1; i < group.m_records.size(); ++i) {
            // Equal dates would be accepted too; only an older call before a newer one fails.
            EXPECT_GE(group.m_records[i - 1]->GetDateLong(), group.m_records[i]->GetDateLong());
        }
        // Checks both directions: a sample contact's number must have found its contact, and an
        // invented number must have none.
        EXPECT_EQ(group.HasContact(), known_.count(group.m_strNumber) == 1);
        known += group.HasContact() ? 1 : 0;
    }
    // Shows that all ten contact numbers really occurred as groups.
    EXPECT_EQ(known, kKnownNumbers);
    // GetNameForRecord gives the contact's name of a record's number.
    const CRecordOfSpecialNumber* contactGroup = nullptr;
    for (const auto& group : view_.Groups()) {
        if (group->HasContact()) {
            contactGroup = group.get();
            break;
        }
    }
    ASSERT_NE(contactGroup, nullptr);
    EXPECT_EQ(view_.GetNameForRecord(contactGroup->m_records.front()),
              contactGroup->GetContactName());
    EXPECT_FALSE(contactGroup->GetContactName().empty());
    // A null record is allowed and gives an empty name.
    EXPECT_EQ(view_.GetNameForRecord(nullptr), L"");
}

TEST_F(CallLogTest, EachClassListsTheNumbersWithSuchCallsAndItsLatestCall) {
    struct Case {
        int callClass;
        std::set<int> types;  // as GetType reports them (stored 5 reads 3)
        const wchar_t* title;
        const char* shot;
    };
    // GetType reports a stored 5 as 3, so the set for all calls needs no 5, and missed calls cover
    // both stored types.
    for (const Case& c : {Case{call_log_class::kAll, {1, 2, 3, 4}, L"全部通话", "call_log_all"},
                          Case{call_log_class::kMissed, {3}, L"未接电话", "call_log_missed"},
                          Case{call_log_class::kReceived, {1}, L"已接电话", nullptr},
                          Case{call_log_class::kDialled, {2}, L"已拨电话", nullptr}}) {
        // Each class ends in the same state, 1 and 0, so without clearing, the message from the
        // previous class would satisfy the check at the end of the loop.
        host_.received.clear();
        Show(c.callClass);
        // The numbers with a call of the class, in group order.
        std::vector<const CRecordOfSpecialNumber*> expected;
        for (const auto& group : view_.Groups()) {
            for (const vexa::CallRecord* r : group->m_records) {
                if (c.types.count(r->GetType())) {
                    expected.push_back(group.get());
                    // One call is enough to list a number; going on would add the same group once
                    // per matching call.
                    break;
                }
            }
        }
        const std::vector<CRecordOfSpecialNumber*> rows = view_.Rows();
        ASSERT_EQ(rows.size(), expected.size()) << c.callClass;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i], expected[i]);
        }
        EXPECT_EQ(TextOf(List(), list_skin::kClassTitle), c.title);
        // The first row is current and the pane shows its calls of the class.
        EXPECT_EQ(List().CurrentRow(), RowAt(0));
        CRecordOfSpecialNumber* first = rows.front();
        // Records are newest first, so the first of the class is the latest call, whose time and
        // duration the row must show.
        const vexa::CallRecord* latest = first->FirstOfClass(c.callClass);
        SYSTEMTIME when{};
        latest->GetDate(&when);
        EXPECT_EQ(PartText(RowAt(0), list_skin::kTime),
                  FormatCallDateTime(when, nullptr, nullptr, false));
        EXPECT_EQ(PartText(RowAt(0), list_skin::kDuration),
                  FormatCallDuration(latest->GetDuration(), false));
        // The pane lists only the calls of the shown class. For missed calls that is 3 or 4 of a
        // number's 8, because types 3 and 5 together occur that often in eight successive types.
        EXPECT_EQ(view_.Detail().CallRows().size(),
                  static_cast<std::size_t>(first->CountOfClass(c.callClass)));
        EXPECT_TRUE(StateBecomes({1, 0})) << "nothing checked";
        if (c.shot) {
            SaveWindow(view_, c.shot);
        }
    }
    // The parent node of the classes lists nothing and leaves the title.
    Show(contact_node::kCallRecordRoot);
    EXPECT_TRUE(view_.Rows().empty());
    EXPECT_EQ(TextOf(List(), list_skin::kClassTitle), L"已拨电话");
    // With no rows there is nothing to select, so the box is disabled and also unchecked.
    EXPECT_TRUE(NodeOf(List(), list_skin::kSelectAll)->IsDisabled());
    EXPECT_FALSE(AllSelected());
}

TEST_F(CallLogTest, ChecksSelectAllAndTheStateMessage) {
    Show(call_log_class::kAll);
    // Only three rows: the search path fills the list with groups of its own.
    view_.ClearSearchRows();
    std::vector<CRecordOfSpecialNumber*> three;
    for (const auto& group : view_.Groups()) {
        // The first group taken must be without a contact, because the recipients check below
        // expects the text to start with an empty name; the next two may be any groups that follow
        // it.
        if (three.size() < 3 && (three.empty() ? !group->HasContact() : true)) {
            three.push_back(group.get());
        }
    }
    for (CRecordOfSpecialNumber* group : three) {
        view_.AddSearchRow(group);
    }
    // Only after this call does the list count as a finished search, which SearchFinished checks
    // below.
    view_.EndSearch(true);
    Settle();
    EXPECT_EQ(TextOf(List(), list_skin::kClassTitle), L"搜索结果");
    EXPECT_TRUE(view_.SearchFinished());

    // The middle row is clicked first, then the first and the third, so click order differs from
    // row order.
    ClickRow(RowAt(1), list_skin::kCheck);
    ASSERT_EQ(List().CheckedRows().size(), 1u);
    EXPECT_FALSE(AllSelected());
    // The second group may be known or unknown, depending on the sample, so the expected wParam is
    // derived: 0 if it is unknown, 1 if it is known.
    const bool unknown = three[1]->GetRecordName().empty();
    EXPECT_TRUE(StateBecomes({unknown ? 0u : 1u, 1}));
    ClickRow(RowAt(0), list_skin::kCheck);
    ClickRow(RowAt(2), list_skin::kCheck);
    EXPECT_EQ(List().CheckedRows().size(), 3u);
    // Checking the last open row by hand must turn select-all on, without a click on it.
    EXPECT_TRUE(AllSelected());
    EXPECT_TRUE(StateBecomes({1, 1})) << "several checked";
    // Recipients in checked order; a number without contact has an empty name.
    std::wstring expected;
    // Built in row order 0, 1, 2 although the clicks went 1, 0, 2, so the text must not depend on
    // the order of clicking.
    for (CRecordOfSpecialNumber* group : three) {
        expected += group->GetContactName() + L"<" + group->GetNumber() + L">;";
    }
    EXPECT_EQ(view_.GetRecipientsText(), expected);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(expected.rfind(L"<" + three[0]->GetNumber() + L">;", 0), 0u)
        << "the first has no contact";

    // Unchecking through select-all.
    ClickAt(List(), CentreOf(NodeOf(List(), list_skin::kSelectAll)));
    Settle();
    EXPECT_TRUE(List().CheckedRows().empty());
    EXPECT_TRUE(StateBecomes({1, 0}));
    EXPECT_EQ(view_.GetRecipientsText(), L"");
}

TEST_F(CallLogTest, TheRowMenuChecksTheHotRowOrKeepsTheChecksAndTellsThePage) {
    CCallRecordWnd::Targets targets;
    Show(call_log_class::kAll);
    ClickRow(RowAt(0), list_skin::kCheck);
    ClickRow(RowAt(1), list_skin::kCheck);
    ASSERT_EQ(List().CheckedRows().size(), 2u);
    std::vector<MenuCommand> shown;
    const auto chooseFirstEnabled = [&](int downs) {
        // The menu blocks the right click until something is chosen, so the key presses are queued
        // before the click. The lambda runs after chooseFirstEnabled has returned, which is why
        // downs is captured by value while the rest is by reference.
        Soon([&, downs] {
            ASSERT_TRUE(
                WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
            // The commands are copied while the menu is open, so that the test can examine them
            // after it has closed.
            shown = List().RowMenu();
            QWidget* menu = QApplication::activePopupWidget();
            for (int i = 0; i < downs; ++i) {
                QTest::keyClick(menu, Qt::Key_Down);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
    };
    // On a checked row: both stay checked, "添加到联系人" is greyed.
    chooseFirstEnabled(1);
    ClickRow(RowAt(1), nullptr, Qt::RightButton);
    // A right click on a row that is already checked must not narrow the selection.
    EXPECT_EQ(List().CheckedRows().size(), 2u);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].disabled);
    EXPECT_EQ(shown[2].id, CCallRecordListWnd::kMenuDelete);
    // On an unchecked row: only it stays checked, and 32910 is offered.
    chooseFirstEnabled(1);
    ClickRow(RowAt(3), nullptr, Qt::RightButton);
    // A right click outside the selection replaces it: rows 0 and 1 lose their checks and row 3
    // gets one.
    ASSERT_EQ(List().CheckedRows().size(), 1u);
    EXPECT_EQ(List().CheckedRows()[0], RowAt(3));
    EXPECT_FALSE(shown[0].disabled);
    // Each command reaches the page as its message.
    host_.received.clear();
    for (const auto& [command, message] :
         std::map<UINT, UINT>{{CCallRecordListWnd::kMenuAddToContacts, targets.addNumber},
                              {CCallRecordListWnd::kMenuSendSms, targets.reply},
                              {CCallRecordListWnd::kMenuDelete, targets.deleteRecords}}) {
        // The command goes straight to the list window, so the mapping is tested without driving
        // the menu again.
        List().SendMessage(WM_COMMAND, command, 0);
        Settle();
        EXPECT_EQ(Posted(message).size(), 1u) << message;
    }
}

TEST_F(CallLogTest, DeletingAsksDeletesTheCheckedCallsOnThePhoneAndRemovesTheirRows) {
    Show(call_log_class::kMissed);
    // Nothing checked.
    view_.DeleteChecked(call_log_class::kMissed);
    // Only the hint appears, and no question follows it.
    ASSERT_EQ(boxTexts_.size(), 1u);
    EXPECT_EQ(boxTexts_[0], L"请选择要删除的通话记录");
    // Taken before any question is answered; it serves both as proof that No changes nothing and
    // as the base for the difference after Yes.
    const std::set<std::int64_t> before = PhoneCallIds();
    const std::size_t rows = view_.Rows().size();

    ClickRow(RowAt(0), list_skin::kCheck);
    ClickRow(RowAt(2), list_skin::kCheck);
    // The groups are fetched now because their rows disappear with the deletion, while the groups
    // themselves are still read at the end.
    std::vector<CRecordOfSpecialNumber*> doomed = {List().GroupOfRow(RowAt(0)),
                                                   List().GroupOfRow(RowAt(2))};
    // No keeps everything.
    answer_ = IDNO;
    view_.DeleteChecked(call_log_class::kMissed);
    ASSERT_EQ(boxTexts_.size(), 2u);
    EXPECT_EQ(boxTexts_[1], L"确定删除选中的通话记录吗？");
    EXPECT_EQ(PhoneCallIds(), before);
    EXPECT_EQ(view_.Rows().size(), rows);

    // Yes deletes exactly the missed calls of the two numbers.
    std::set<std::int64_t> expectedGone;
    std::size_t otherCalls = 0;
    for (CRecordOfSpecialNumber* group : doomed) {
        for (vexa::CallRecord* call : group->RecordsOfClass(call_log_class::kMissed)) {
            expectedGone.insert(static_cast<std::int64_t>(call->GetId()));
        }
        // Of a number's 8 calls, 3 or 4 are missed, so 4 or 5 per group must survive.
        otherCalls += group->m_records.size() - group->CountOfClass(call_log_class::kMissed);
    }
    answer_ = IDYES;
    std::wstring remind;
    QTimer watch;
    // The progress dialog exists only while DeleteChecked runs, so its text is picked up by a
    // timer during the call. If it were never seen, remind would stay empty and the comparison
    // below would fail.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (CVexaProgressDlg* dialog = view_.DeleteDialog()) {
            remind = dialog->m_strRemind;
        }
    });
    watch.start(2);
    view_.DeleteChecked(call_log_class::kMissed);
    watch.stop();
    Settle();
    EXPECT_EQ(remind, L"正在删除通话记录");
    // The three are the hint, the question answered No and the question answered Yes.
    EXPECT_EQ(boxTexts_.size(), 3u) << "no failure is reported";
    std::set<std::int64_t> gone;
    const std::set<std::int64_t> after = PhoneCallIds();
    // Needs both ranges sorted, which std::set guarantees; the result is what the phone had before
    // and lacks now.
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(gone, gone.end()));
    EXPECT_EQ(gone, expectedGone);
    EXPECT_EQ(view_.Rows().size(), rows - 2);
    EXPECT_TRUE(List().CheckedRows().empty());
    std::size_t left = 0;
    for (CRecordOfSpecialNumber* group : doomed) {
        left += group->m_records.size();
    }
    // The rows are gone from the missed list, yet the groups keep their received, dialled and
    // other calls.
    EXPECT_EQ(left, otherCalls) << "their calls of other classes stay until the next reload";
}

TEST_F(CallLogTest, APhoneThatRefusesStopsTheDeletionWithItsTextKeepingWhatIsLeft) {
    Show(call_log_class::kAll);
    ClickRow(RowAt(0), list_skin::kCheck);
    ClickRow(RowAt(1), list_skin::kCheck);
    ASSERT_EQ(List().CheckedRows().size(), 2u);
    CRecordOfSpecialNumber* done = List().GroupOfRow(RowAt(0));
    CRecordOfSpecialNumber* refused = List().GroupOfRow(RowAt(1));
    std::set<std::int64_t> expectedGone;
    // Only the first number's calls are expected to go, all 8 of them, because the deletion stops
    // at the second.
    for (const vexa::CallRecord* call : done->m_records) {
        expectedGone.insert(static_cast<std::int64_t>(call->GetId()));
    }
    const std::size_t refusedCalls = refused->m_records.size();
    // The phone no longer has the second number's newest call: it refuses to delete it.
    const auto vanished = static_cast<std::int64_t>(refused->m_records.front()->GetId());
    {
        auto lock = phone_.Store().Lock();
        ASSERT_TRUE(phone_.Store().Section<phonesim::CallLogSection>().Erase(vanished));
    }
    // Taken after the removal above, so the vanished call does not show up among the deleted ones.
    const std::set<std::int64_t> before = PhoneCallIds();
    answer_ = IDYES;
    view_.DeleteChecked(call_log_class::kAll);
    Settle();
    // The first box is the question and the second reports the failure.
    ASSERT_EQ(boxTexts_.size(), 2u);
    EXPECT_EQ(boxTexts_[1], L"删除通话记录失败");
    std::set<std::int64_t> gone;
    const std::set<std::int64_t> after = PhoneCallIds();
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(gone, gone.end()));
    // Equality also proves that none of the refused number's remaining calls were deleted.
    EXPECT_EQ(gone, expectedGone);
    // A row handle of 0 means that the group has no row.
    EXPECT_EQ(List().RowOfGroup(done), 0) << "the finished number's row is gone";
    EXPECT_NE(List().RowOfGroup(refused), 0) << "the refused number's row stays";
    // The refused number keeps all its records in the view, including the one the phone no longer
    // has.
    EXPECT_EQ(refused->m_records.size(), refusedCalls);
    EXPECT_EQ(view_.Rows().size(), static_cast<std::size_t>(kNumbers - 1));
    // The refused row stays checked, so the user can try again without selecting it anew.
    EXPECT_EQ(List().CheckedRows().size(), 1u);
}

TEST_F(CallLogTest, ACancelledDeletionReportsNoFailure) {
    Show(call_log_class::kAll);
    ClickRow(RowAt(0), list_skin::kCheck);
    ClickRow(RowAt(1), list_skin::kCheck);
    ASSERT_EQ(List().CheckedRows().size(), 2u);
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (CVexaProgressDlg* dialog = view_.DeleteDialog()) {
            // Set on every tick while the dialog is open, so the request arrives as early as the
            // timer allows.
            dialog->m_bCancelRequested = true;
        }
    });
    cancel.start(1);
    answer_ = IDYES;
    view_.DeleteChecked(call_log_class::kAll);
    cancel.stop();
    Settle();
    // The question is the only box: stopping on request must not be reported like a refusal.
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"确定删除选中的通话记录吗？"});
    // When the cancel takes effect depends on timing: the first number may be finished, leaving 39
    // rows, or not, leaving 40.
    EXPECT_LE(view_.Rows().size(), static_cast<std::size_t>(kNumbers));
    EXPECT_GE(view_.Rows().size(), static_cast<std::size_t>(kNumbers - 1))
        << "the cancel stops before the second number";
}

TEST_F(CallLogTest, AnUnknownNumberAddedToTheContactsShowsItsNewName) {
    Show(call_log_class::kAll);
    CallRow unknownRow = 0;
    // Row handles are never 0 for a real row, so 0 doubles as not found and ends the search once a
    // row is set.
    for (int i = 0; i < RowList_GetRowCount(Rows()) && !unknownRow; ++i) {
        if (!List().GroupOfRow(RowAt(i))->HasContact()) {
            unknownRow = RowAt(i);
        }
    }
    ASSERT_NE(unknownRow, 0);
    CRecordOfSpecialNumber* group = List().GroupOfRow(unknownRow);
    // Without a contact the name column falls back to the number.
    EXPECT_EQ(PartText(unknownRow, list_skin::kName), group->GetNumber());
    ClickRow(unknownRow, list_skin::kCheck);
    EXPECT_TRUE(StateBecomes({0, 1})) << "an unknown number can be added";

    std::wstring asked;
    vexa::Contact* added = nullptr;
    // Has to be arranged before AddCheckedToContacts, which runs the dialog modally and returns
    // only once it has closed.
    WhenOpen<CQuickAddContactDlg>([&](CQuickAddContactDlg& dialog) {
        asked = dialog.NumberEdit().GetWindowText();
        dialog.NameEdit().SetWindowText(L"新朋友");
        dialog.Submit();
        // Read right after Submit, while the dialog object still exists; it stays null if storing
        // failed, which the assertion below catches.
        added = dialog.m_pCreated;
    });
    view_.AddCheckedToContacts();
    Settle();
    EXPECT_EQ(asked, group->GetNumber());
    ASSERT_NE(added, nullptr);
    // The group is linked by the contact's id, not by the pointer, in keeping with how groups
    // remember contacts.
    EXPECT_EQ(group->m_contactId, added->GetId());
    EXPECT_EQ(group->GetContactName(), L"新朋友");
    // The same row shows the new name at once; the groups are not reloaded in between.
    EXPECT_EQ(PartText(unknownRow, list_skin::kName), L"新朋友");
}

}  // namespace
}  // namespace vexa::app::test

namespace vexa::app::test {
namespace {

namespace detail_skin = vexa::app::call_detail_skin;

// The detail pane over the same call log.
class CallDetailTest : public CallLogTest {
  protected:
    // Returns the first matching group or null, so callers assert before using it. The view owns
    // the group, and a reload of the groups ends its life.
    CRecordOfSpecialNumber* GroupWhere(const std::function<bool(CRecordOfSpecialNumber&)>& test) {
        for (const auto& group : view_.Groups()) {
            if (test(*group)) {
                return group.get();
            }
        }
        return nullptr;
    }
    std::wstring Text(const wchar_t* name) { return TextOf(view_.Detail(), name); }
    std::wstring RowPart(IPlugin* row, const wchar_t* part) {
        for (IPlugin* child = row->GetFirstChild(); child; child = child->GetNextSibling()) {
            // Matches the beginning of the child's name, so a child whose name continues after the
            // part is found as well.
            if (std::wstring(child->GetName()).rfind(part, 0) == 0) {
                return child->GetText() ? child->GetText() : L"";
            }
        }
        return L"";
    }
};

TEST_F(CallDetailTest, AKnownNumberShowsItsContactAndTheCallsOfTheClassNewestFirst) {
    Show(call_log_class::kMissed);
    CRecordOfSpecialNumber* group =
        GroupWhere([](CRecordOfSpecialNumber& g) { return g.HasContact(); });
    ASSERT_NE(group, nullptr);
    const int missed = group->CountOfClass(call_log_class::kMissed);
    // Together these two make the test meaningful: with no missed calls, or with nothing but
    // missed calls, a pane that ignored the class could still pass.
    ASSERT_GT(missed, 0);
    ASSERT_LT(missed, static_cast<int>(group->m_records.size()));
    EXPECT_EQ(view_.Detail().Show(group, call_log_class::kMissed), missed);
    EXPECT_TRUE(IsShown(view_.Detail(), detail_skin::kHaveRecord));
    EXPECT_FALSE(IsShown(view_.Detail(), detail_skin::kNoRecord));
    EXPECT_EQ(Text(detail_skin::kName), group->GetContactName());
    EXPECT_EQ(Text(detail_skin::kCount), L"通话记录（" + std::to_wstring(missed) + L"）");
    // A copy, because RecordsOfClass returns the group's reusable filter list, which a later call
    // for another class would change.
    const std::vector<vexa::CallRecord*> calls = group->RecordsOfClass(call_log_class::kMissed);
    EXPECT_EQ(Text(detail_skin::kNumber), calls.front()->GetNumber());
    EXPECT_EQ(Text(detail_skin::kNumberType), NumberTypeText(calls.front()->GetNumberType()));
    ASSERT_EQ(view_.Detail().CallRows().size(), calls.size());
    // Row i is compared with call i, so both the contents and the newest-first order are checked.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SYSTEMTIME when{};
        calls[i]->GetDate(&when);
        std::wstring date;
        std::wstring time;
        FormatCallDateTime(when, &date, &time, true);
        IPlugin* row = view_.Detail().CallRows()[i];
        EXPECT_EQ(RowPart(row, detail_skin::kRowDate), date);
        EXPECT_EQ(RowPart(row, detail_skin::kRowTime), time);
        // Missed calls are stored with duration 0, and the pane uses the long form, which keeps
        // all three fields.
        EXPECT_EQ(RowPart(row, detail_skin::kRowDuration), L"00:00:00");
    }
    SaveWindow(view_.Detail(), "call_detail_known");
}

TEST_F(CallDetailTest, AnUnknownNumberReadsUnknownWithTheDefaultHeadAndTheTipFollowsThePlace) {
    view_.ReloadGroups();
    CRecordOfSpecialNumber* group =
        GroupWhere([](CRecordOfSpecialNumber& g) { return !g.HasContact(); });
    ASSERT_NE(group, nullptr);
    // The group is handed to the pane directly, without choosing a class in the list first; the
    // return value is the number of calls shown.
    EXPECT_EQ(view_.Detail().Show(group, call_log_class::kAll),
              static_cast<int>(group->m_records.size()));
    EXPECT_EQ(Text(detail_skin::kName), L"未知");
    EXPECT_TRUE(IsShown(view_.Detail(), detail_skin::kDefaultHead));
    EXPECT_FALSE(view_.Detail().PhotoPlayer().IsWindowVisible());
    const std::wstring place = group->m_records.front()->GetNumberFrom();
    EXPECT_EQ(Text(detail_skin::kLocation), place);
    // The fixture's places have two or four characters, so this gives an empty tip; the
    // five-character place in the loop below covers the other branch.
    EXPECT_EQ(view_.Detail().LocationTip(), place.size() > 4 ? place : L"");
    SaveWindow(view_.Detail(), "call_detail_unknown");

    // Tips: four characters or fewer give none.
    for (const auto& [from, tip] : std::map<std::wstring, std::wstring>{
             {L"北京", L""}, {L"广东深圳", L""}, {L"广东省深圳", L"广东省深圳"}}) {
        // Records and group are built by hand, so place and type can be varied without touching
        // the phone or the cache.
        vexa::CallRecord call;
        call.SetNumberFrom(from.c_str());
        call.SetNumber(L"10086");
        call.SetType(vexa::CallRecord::call_incoming);
        call.SetNumberType(static_cast<vexa::CallRecord::CallLabel>(6));
        CRecordOfSpecialNumber single;
        single.m_records.push_back(&call);
        ASSERT_EQ(view_.Detail().Show(&single, call_log_class::kAll), 1);
        EXPECT_EQ(view_.Detail().LocationTip(), tip) << from;
        EXPECT_EQ(Text(detail_skin::kNumberType), L"") << "type 6 has no text";
    }
    // A contact without a name; a group without calls of the class leaves the pane as it was.
    vexa::Contact nameless;
    // The id must not be 0, which would mean no contact at all and lead to the text for unknown
    // numbers instead.
    nameless.SetId(987654321);
    // A copy takes the nameless contact, so the view's own group keeps the state it had.
    CRecordOfSpecialNumber named = *group;
    named.SetContact(&nameless);
    view_.Detail().Show(&named, call_log_class::kAll);
    EXPECT_EQ(Text(detail_skin::kName), L"无姓名");
    CRecordOfSpecialNumber empty;
    // Nothing to show returns 0 and leaves the earlier name standing, so the next line expects the
    // same text as before.
    EXPECT_EQ(view_.Detail().Show(&empty, call_log_class::kAll), 0);
    EXPECT_EQ(Text(detail_skin::kName), L"无姓名");
}

TEST_F(CallDetailTest, AReloadOfTheContactsOrTheGroupsNeverLeavesTheViewAFreedOne) {
    Show(call_log_class::kAll);
    CRecordOfSpecialNumber* group =
        GroupWhere([](CRecordOfSpecialNumber& g) { return g.HasContact(); });
    ASSERT_NE(group, nullptr);
    // Copied before the reloads, so the later comparisons do not rest on anything the cache may
    // free.
    const std::wstring name = group->GetContactName();
    ASSERT_EQ(view_.Detail().Show(group, call_log_class::kAll),
              static_cast<int>(group->m_records.size()));
    // The contact cache is loaded anew (every contact the group saw is freed), while the view
    // still shows the calls: the pane finds the contact again by its id.
    ASSERT_EQ(contacts_->LoadSimpleAll(), 0);
    EXPECT_EQ(view_.Detail().Show(group, call_log_class::kAll),
              static_cast<int>(group->m_records.size()));
    EXPECT_EQ(Text(detail_skin::kName), name);
    // The contact is gone from the phone and the cache: its name stays, without a photo.
    {
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<phonesim::ContactsSection>().DeleteAllContacts();
    }
    ASSERT_EQ(contacts_->LoadSimpleAll(), 0);
    // The id is no longer in the cache, so no contact object is found; the name still appears
    // because the group stored its own copy.
    view_.Detail().Show(group, call_log_class::kAll);
    EXPECT_EQ(Text(detail_skin::kName), name);
    EXPECT_FALSE(view_.Detail().PhotoPlayer().IsWindowVisible());
    // Rows reported current are posted by id: groups rebuilt before the reports arrive are
    // never reached through them.
    for (int i = 0; i < 5; ++i) {
        // Calls the view directly and not through Show, which would settle after each round; this
        // way reports from replaced groups are still waiting when the next groups are built.
        view_.ReloadGroups();
        view_.ShowClass(call_log_class::kAll);
    }
    // All waiting reports are delivered now, after four of the five sets of groups have been
    // replaced.
    Settle();
    EXPECT_TRUE(IsShown(view_.Detail(), detail_skin::kHaveRecord));
}

}  // namespace
}  // namespace vexa::app::test
