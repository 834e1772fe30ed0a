// The contact search: the name tests over prepared readings (checked against the pinyin
// library and against listing every choice of readings), and the search worker filling a
// real contact list and the call-record view from the simulated sample phone's caches.
#include "app/contacts/contact_search_helper.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/contacts/call_record_wnd.h"
#include "app/contacts/contact_search_index.h"
#include "app/contacts/name_readings.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/ui/tests/node_reading.h"
#include "common/call_record.h"
#include "common/call_record_system.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "phonesim/modules/call_log_section.h"
#include "phonesim/modules/contacts_section.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/artifacts.h"

namespace vexa::app::test {
namespace {

using contact_search::NameReadings;
using contact_search::QueryMatcher;

// Runs the whole name test for one pair, with readings prepared on the spot and a fresh matcher
// for the query.
bool Matches(const std::wstring& name, const std::wstring& query) {
    QueryMatcher matcher(query);
    return matcher.Matches(NameReadings::Of(name));
}

// The full-reading test as written out: every choice of readings joined, the first
// occurrence of the query at the start of a reading it covers whole.
bool JoinedByListing(const std::vector<std::vector<std::wstring>>& readings,
                     const std::wstring& query) {
    // pick[i] is the reading chosen for character i. The search starts with the first reading of
    // each, and every entry of readings must hold at least one.
    std::vector<std::size_t> pick(readings.size(), 0);
    for (;;) {
        std::wstring joined;
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < readings.size(); ++i) {
            starts.push_back(joined.size());
            joined += readings[i][pick[i]];
        }
        // Only the first occurrence counts. In "zhangsan" the readings start at 0 and 5; "an" is
        // first found at 2, which is no start, so this choice fails and the later "an" is not
        // tried.
        const std::size_t at = joined.find(query);
        for (std::size_t i = 0; at != std::wstring::npos && i < starts.size(); ++i) {
            // The query must cover the reading it starts in but may end inside a later one:
            // "zhangs" has 6 letters against the 5 of "zhang" and matches, while "sa" has 2
            // against the 3 of "san" and does not.
            if (starts[i] == at && query.size() >= readings[i][pick[i]].size()) {
                return true;
            }
        }
        // Counts up like an odometer with the first character turning fastest. With 2 and 3
        // readings the picks run (0,0), (1,0), (0,1), (1,1), (0,2), (1,2); then the carry passes
        // the last character and the listing is over.
        std::size_t i = 0;
        while (i < pick.size() && ++pick[i] == readings[i].size()) {
            pick[i++] = 0;
        }
        if (i == pick.size()) {
            return false;
        }
    }
}

class NameReadingsTest : public ::testing::Test {
  protected:
    // The readings come from the pinyin library, so it is initialised once before the first test
    // of this suite.
    static void SetUpTestSuite() { ASSERT_EQ(LKW_Init(), 1); }
};

TEST_F(NameReadingsTest, InitialsFullReadingsAndTheNameItselfFindAName) {
    // The false cases mark the limits: "zha" stops short of the whole first reading, "ang" starts
    // inside one, and "zhangsi" runs on into letters that no reading of the second character has.
    // "DAVIS" fails because letter case counts, while "davis" and "Davis" both match.
    struct Case {
        const wchar_t* name;
        const wchar_t* query;
        bool found;
    } cases[] = {
        {L"张三", L"zs", true},
        {L"张三", L"zhangsan", true},
        {L"张三", L"zhangs", true},
        {L"张三", L"san", true},
        {L"张三", L"s", true},
        {L"张三", L"张", true},
        {L"张三", L"zha", false},
        {L"张三", L"sa", false},
        {L"张三", L"ang", false},
        {L"张三", L"zhangsi", false},
        {L"单伟", L"sw", true},
        {L"单伟", L"dw", true},
        {L"单伟", L"chanw", true},
        {L"单伟", L"shanwei", true},
        {L"单伟", L"danwei", true},

        {L"曾乐", L"cengle", true},

        {L"Anna Davis", L"davis", true},
        {L"Anna Davis", L"Davis", true},
        {L"Anna Davis", L"DAVIS", false},
        {L"", L"a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Matches(c.name, c.query), c.found)
            << text::WideToUtf8(c.name) << " / " << text::WideToUtf8(c.query);
    }
}

TEST_F(NameReadingsTest, TheInitialsTestAnswersAsThePinyinLibraryDoes) {
    // Beside plain Chinese names there are characters with several readings, accented Latin
    // letters and punctuation, where a rewritten initials test could easily part from the library.
    const std::vector<std::wstring> names = {L"张三",  L"单伟长",   L"欧阳重阳", L"Zoë Søren",
                                             L"a*b|c", L"解曾乐乐", L"王-小明",  L"司马光"};
    const std::vector<std::wstring> queries = {L"z",  L"zs",  L"sw", L"dwc",  L"oyz", L"c",
                                               L"b|", L"xzl", L"cy", L"wxm",  L"-",   L"smg",
                                               L"s",  L"ab",  L"ac", L"zoës", L"gz",  L"x"};
    for (const std::wstring& name : names) {
        // Prepared once per name and used for all 18 queries, so a matcher must work from readings
        // that were made without knowing the query.
        const NameReadings prepared = NameReadings::Of(name);
        for (const std::wstring& query : queries) {
            QueryMatcher matcher(query);
            // Both answers are compared, found and not found, so a test that matches too much
            // fails just as one that matches too little.
            EXPECT_EQ(matcher.HeadsContain(prepared.heads),
                      LKW_MatchPinYinHead(name.c_str(), query.c_str(), LKW_MATCH_CONTAINS) == 1)
                << text::WideToUtf8(name) << " / " << text::WideToUtf8(query);
        }
    }
}

TEST_F(NameReadingsTest, TheFullReadingTestAnswersAsListingEveryChoiceDoes) {
    // The names have at most four characters, which keeps the listing of all choices short.
    const std::vector<std::wstring> names = {L"单单单", L"长乐重阳", L"解曾",
                                             L"行长行", L"朝阳区",   L"a单b"};
    // "an", "ng" and "gyue" start inside a reading, so they exercise the rule that the first
    // occurrence decides.
    const std::vector<std::wstring> queries = {L"shan",   L"danshan", L"chans",    L"chanchan",
                                               L"an",     L"zhang",   L"changle",  L"gyue",
                                               L"zhong",  L"xiezeng", L"jieceng",  L"hangzhangxing",
                                               L"xing",   L"ng",      L"chaoyang", L"zhaoyangqu",
                                               L"yangqu", L"ashanb",  L"bshan",    L"qu"};
    for (const std::wstring& name : names) {
        const NameReadings prepared = NameReadings::Of(name);
        for (const std::wstring& query : queries) {
            QueryMatcher matcher(query);
            // Both sides work on the same prepared readings. This checks the matching alone, not
            // whether the readings themselves are right.
            EXPECT_EQ(matcher.JoinedReadingsMatch(prepared.readings),
                      JoinedByListing(prepared.readings, query))
                << text::WideToUtf8(name) << " / " << text::WideToUtf8(query);
        }
    }
}

TEST_F(NameReadingsTest, ALongNameOfPolyphonicCharactersAnswersAtOnce) {
    // 2^60 choices of readings: listing them would never end.
    const std::wstring name(60, L'单');
    const NameReadings prepared = NameReadings::Of(name);
    ASSERT_EQ(prepared.readings.size(), 60u);
    // The text follows real readings of the character, shan, dan and chan, and fails only at the
    // final x. A matcher that backtracked through the choices would get lost here.
    QueryMatcher absent(L"shandanchanx");
    EXPECT_FALSE(absent.Matches(prepared));
    // The same character takes a different reading from one place to the next: dan, shan, chan,
    // shan.
    QueryMatcher present(L"danshanchanshan");
    EXPECT_TRUE(present.Matches(prepared));
}

// The search worker against the sample phone.
class ContactSearchTest : public ContactsSessionTest {
  protected:
    ContactSearchTest() : ContactsSessionTest("127.0.0.172", PhoneSetup{}) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        {
            // Held for this block only, so that the store is free again when the loads below make
            // the phone read from it.
            auto lock = phone_.Store().Lock();
            // A contact without a name, and call records of two numbers that differ only in
            // letter case, the first of them also a contact's number.
            phonesim::PhoneContact nameless;
            phonesim::ContactRow number;
            number.type = 2;
            // The test of the nameless contact relies on "0000999" occurring in this number and in
            // no other contact's.
            number.Data(1) = "13800009999";
            nameless.Rows(phonesim::kRowPhone).push_back(number);
            auto& contacts = phone_.Store().Section<phonesim::ContactsSection>();
            contacts.AddContact(std::move(nameless));
            // Both contacts get the same number and 甲 is added first, which is what the
            // call-record test expects to decide the group's contact.
            for (const char* owner : {"甲", "乙"}) {
                phonesim::PhoneContact contact;
                phonesim::ContactRow name;
                name.Data(3) = owner;
                contact.Rows(phonesim::kRowName).push_back(name);
                phonesim::ContactRow shared;
                shared.type = 2;
                shared.Data(1) = "1008x6";
                contact.Rows(phonesim::kRowPhone).push_back(shared);
                contacts.AddContact(std::move(contact));
            }
            auto& calls = phone_.Store().Section<phonesim::CallLogSection>();
            std::int64_t date = 1700000000000;
            // Each record is dated 60000 later than the one before, so they are added oldest first
            // and the newest-first order expected of the view is not simply the order of adding.
            for (const char* dialled : {"1008x6", "1008X6", "1008x6"}) {
                phonesim::PhoneCall call;
                call.number = dialled;
                call.date = date;
                call.type = 1;
                date += 60000;
                calls.Add(call);
            }
        }
        // The search reads the contacts and call records already loaded into the session, so both
        // have to be loaded before a text is given to the helper.
        ASSERT_EQ(contacts_->LoadSimpleAll(), vexa::kContactsLoaded);
        ASSERT_GT(contacts_->GetContactCount(contact_store_all), 100);
        ASSERT_EQ(session_->GetCallRecordSystem()->ListAll(), 0);
        ASSERT_TRUE(list_.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{200, 0, 640, 580},
                                   host_.GetSafeHwnd(), 101));
        ASSERT_TRUE(view_.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{200, 0, 640, 580},
                                   host_.GetSafeHwnd(), 105));
        CCallRecordWnd::Targets targets;
        // Only the page is set. The other members keep their defaults, which lets a test look up a
        // posted message through a default Targets.
        targets.page = host_.GetSafeHwnd();
        view_.SetTargets(targets);
        helper_ = std::make_unique<CContactSearchHelper>();
        helper_->SetTargets(&list_, &view_);
    }
    void TearDown() override {
        // The helper holds plain pointers to both windows, so it goes first; a search still
        // running could otherwise deliver to a window that is already destroyed.
        helper_.reset();
        list_.DestroyWindow();
        view_.DestroyWindow();
        ContactsSessionTest::TearDown();
    }

    void Search(const std::wstring& text, int mode = CContactSearchHelper::kSearchContacts) {
        // The mode is set first, so that the text is searched in the right one. The call does not
        // wait for the result.
        helper_->SetMode(mode);
        helper_->SetQuery(text);
    }
    // Waits until the worker has taken every text and is idle again.
    bool WaitUntilDone(int searches) {
        // Both conditions are needed: the count can be reached while another search is under way,
        // and the helper can look idle before it has taken the text. The count runs over the
        // helper's whole life, so a test's second search waits for 2.
        return WaitFor([&] { return helper_->SearchesRun() >= searches && helper_->IsIdle(); },
                       60000);
    }
    // A set drops the row order and any repeated contact, so it compares which contacts are listed
    // and not how often.
    std::set<vexa::Contact*> Listed() const {
        std::set<vexa::Contact*> listed;
        for (const auto& [row, contact] : list_.RowMap()) {
            listed.insert(contact);
        }
        return listed;
    }
    // What the search must find for the text, by the same tests one contact at a time.
    std::set<vexa::Contact*> Expected(const std::wstring& query) {
        std::set<vexa::Contact*> expected;
        QueryMatcher matcher(query);
        for (int i = 0; i < contacts_->GetContactCount(contact_store_all); ++i) {
            vexa::Contact* contact = contacts_->GetContact(contact_store_all, i);
            bool hit = matcher.Matches(NameReadings::Of(contact->GetFullName()));
            for (int p = 0; !hit && p < contact->GetPhoneCount(); ++p) {
                // Numbers are compared as plain text, so "x6" and "X6" differ. An empty query is
                // found in any number, so Expected(L"") holds at least each contact with a phone,
                // although the search itself answers an empty text with an empty list.
                hit = std::wstring(contact->GetPhone(p)->GetNumber()).find(query) !=
                      std::wstring::npos;
            }
            if (hit) {
                expected.insert(contact);
            }
        }
        return expected;
    }
    // Gives the first match in store order, or null when no contact has exactly this name.
    vexa::Contact* ContactNamed(const std::wstring& name) {
        for (int i = 0; i < contacts_->GetContactCount(contact_store_all); ++i) {
            vexa::Contact* contact = contacts_->GetContact(contact_store_all, i);
            if (contact->GetFullName() == name) {
                return contact;
            }
        }
        return nullptr;
    }

    CPbListWnd list_;
    CCallRecordWnd view_;
    std::unique_ptr<CContactSearchHelper> helper_;
};

TEST_F(ContactSearchTest, ThreeQuickLettersEndWithTheResultOfAllThree) {
    Search(L"m");
    Search(L"ma");
    Search(L"mar");
    // Waits for one search and not three, because a letter may be overtaken by the next before the
    // worker gets to it.
    ASSERT_TRUE(WaitUntilDone(1));
    // The worker may be idle for a moment between two letters, so the list itself is awaited until
    // it holds the result for the last text.
    ASSERT_TRUE(WaitFor([&] { return helper_->IsIdle() && Listed() == Expected(L"mar"); }))
        << Listed().size() << " listed, " << Expected(L"mar").size() << " expected";
    EXPECT_LE(helper_->SearchesRun(), 3);
    // Without this, two empty sets would pass as equal.
    EXPECT_FALSE(Listed().empty());
    EXPECT_EQ(NodeOf(list_, pb_list_skin::kCaption)->GetText(), std::wstring(L"全选"))
        << "the finished search restores the caption";
}

TEST_F(ContactSearchTest, TheSameTextTwiceSearchesOnceAndTheEmptyTextEmptiesTheList) {
    Search(L"li");
    ASSERT_TRUE(WaitUntilDone(1));
    ASSERT_EQ(Listed(), Expected(L"li"));
    Search(L"li");
    // That no second search starts can only be seen by giving one the time to run.
    QTest::qWait(100);
    EXPECT_EQ(helper_->SearchesRun(), 1);
    Search(L"");
    ASSERT_TRUE(WaitUntilDone(2));
    EXPECT_EQ(list_.RowCount(), 0);
    Search(L"");
    ASSERT_TRUE(WaitUntilDone(3)) << "an empty text is searched each time";
}

TEST_F(ContactSearchTest, ANamelessContactIsFoundOnlyByItsNumbers) {
    Search(L"0000999");
    ASSERT_TRUE(WaitUntilDone(1));
    // Asserted and not just expected, because the next line takes the first row without checking
    // for an empty map.
    ASSERT_EQ(list_.RowCount(), 1);
    vexa::Contact* found = list_.RowMap().begin()->second;
    EXPECT_TRUE(found->GetFullName().empty());
    // Every letter query passes it by: it has no name to match.
    Search(L"a");
    ASSERT_TRUE(WaitUntilDone(2));
    EXPECT_EQ(Listed().count(found), 0u);
    EXPECT_EQ(Listed(), Expected(L"a"));
}

// The index passes by an entry that lacks a character of the text without testing it: what it
// finds must be what the full tests find, for text that only the first letters, the full
// readings, the name itself (letter case, Chinese characters) or the numbers hold.
TEST_F(ContactSearchTest, TheIndexFindsWhatTheFullTestsFind) {
    // The index is used here without worker or window, so a difference points at the index or its
    // entry test.
    ContactSearchIndex index;
    ASSERT_TRUE(index.Build(contacts_, [] { return false; }));
    // "nna D" starts inside a word and spans the space, so it can only be found in the name as
    // written.
    for (const std::wstring query :
         {L"a", L"zw", L"zhang", L"Anna", L"nna D", L"张", L"1380", L"x6", L"X6", L"1", L""}) {
        ContactSearchQuery matcher(query);
        std::set<vexa::Contact*> found;
        for (const ContactSearchEntry& entry : index.Entries()) {
            if (matcher.Matches(entry)) {
                found.insert(entry.contact);
            }
        }
        EXPECT_EQ(found, Expected(query)) << vexa::text::WideToUtf8(query);
    }
}

// The hits reach the list in one step and each row takes its texts when first shown or read:
// every row, painted or not, shows its own contact's name, numbers and favourite star.
TEST_F(ContactSearchTest, EveryFoundRowShowsItsContactsNameNumbersAndStar) {
    Search(L"1");
    ASSERT_TRUE(WaitUntilDone(1));
    ASSERT_EQ(Listed(), Expected(L"1"));
    ASSERT_GT(list_.RowCount(), 30) << "more rows than the list shows at once";
    // Grabbing the widget paints the rows in view, so the loop below meets both painted rows and
    // rows that have not been shown.
    EXPECT_TRUE(ui::test::SaveArtifact(list_.GetWidget()->grab().toImage(), "contact_search_rows"));
    int favourites = 0;
    for (const auto& [row, contact] : list_.RowMap()) {
        IPlugin* rows = list_.RowList();
        EXPECT_EQ(std::wstring(RowList_GetPartText(rows, row, pb_list_skin::kName)),
                  CPbListWnd::NameText(*contact));
        EXPECT_EQ(std::wstring(RowList_GetPartText(rows, row, pb_list_skin::kNumbers)),
                  CPbListWnd::NumbersText(*contact));
        const bool starred = RowList_IsPartVisible(rows, row, pb_list_skin::kFavorite) != 0;
        EXPECT_EQ(starred, contact->IsFavorite()) << contact->GetFullName();
        favourites += starred ? 1 : 0;
    }
    // The comparison above would also pass if no contact were a favourite, so at least one star is
    // required.
    EXPECT_GT(favourites, 0) << "the sample phone's favourites are among the hits";
}

TEST_F(ContactSearchTest, AStopEndsTheSearchAndLeavesTheListToThePage) {
    Search(L"a");
    EXPECT_TRUE(helper_->Stop(1500));
    // The search may or may not have delivered before the stop, so no particular count is
    // expected, only that it stays the same.
    const int rows = list_.RowCount();
    QTest::qWait(100);
    EXPECT_EQ(list_.RowCount(), rows) << "nothing reaches the list after the stop";
    // A new text after the stop is searched again.
    Search(L"a");
    ASSERT_TRUE(WaitFor([&] { return helper_->IsIdle() && Listed() == Expected(L"a"); }));
}

TEST_F(ContactSearchTest, CallRecordsAreGroupedPerNumberIgnoringLetterCase) {
    Search(L"1008", CContactSearchHelper::kSearchCallRecords);
    ASSERT_TRUE(WaitUntilDone(1));
    ASSERT_TRUE(view_.SearchFinished());
    // Three records in two spellings of the number must end up in a single row.
    ASSERT_EQ(view_.Rows().size(), 1u);
    const CRecordOfSpecialNumber* group = view_.Rows().front();
    ASSERT_EQ(group->m_records.size(), 3u);
    // The group shows the spelling that both the oldest and the newest record have.
    EXPECT_EQ(group->m_strNumber, L"1008x6");
    EXPECT_EQ(group->m_contactId, ContactNamed(L"甲")->GetId())
        << "the first contact with that number";
    for (std::size_t i = 1; i < group->m_records.size(); ++i) {
        EXPECT_GE(group->m_records[i - 1]->GetDateLong(), group->m_records[i]->GetDateLong())
            << "newest first";
    }
    EXPECT_EQ(NodeOf(view_.List(), call_record_skin::kCaption)->GetText(),
              std::wstring(L"搜索结果"));

    // The empty text empties the view and lets it report its selection.
    host_.received.clear();
    Search(L"", CContactSearchHelper::kSearchCallRecords);
    ASSERT_TRUE(WaitUntilDone(2));
    EXPECT_TRUE(view_.Rows().empty());
    // Lets posted messages arrive before the check; the host's record was cleared above, so what
    // is found stems from the empty search.
    Settle();
    EXPECT_FALSE(Posted(CCallRecordWnd::Targets{}.buttonStates).empty());
}

}  // namespace
}  // namespace vexa::app::test
