// Bookmarks and alarm clocks against the phone simulator: listing, adding, deleting and
// deleting all, with the differences between the two systems.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "korlib/data/bookmark_system.h"
#include "korlib/data/clock_system.h"
#include "korlib/data/tests/simulated_phone_test.h"
#include "phonesim/modules/bookmark_section.h"
#include "phonesim/modules/clock_section.h"

namespace {

using vexa::Bookmark;
using vexa::Clock;
using vexa::phonesim::BookmarkSection;
using vexa::phonesim::ClockSection;
using vexa::phonesim::PhoneAlarm;
using vexa::phonesim::PhoneBookmark;
using vexa::phonesim::Reply;
using vexa::phonesim::WireWriter;
using vexa::test::kUntouchedError;
using vexa::test::UnsendableTarget;

// Both fixtures use these numbers: the bookmark and clock modules give the same operation byte to
// the same action, and the module passed to Answer tells them apart.
constexpr std::uint8_t kList = 1;
constexpr std::uint8_t kAdd = 2;
constexpr std::uint8_t kDeleteAll = 18;

// Each test gets a new system with an empty cache, so a test that needs stored bookmarks calls
// ListAll first. Results are checked on both sides, in the system's cache and in the simulator's
// section.
class BookmarkSystemTest : public vexa::test::SimulatedPhoneTest {
  protected:
    BookmarkSystemTest() : SimulatedPhoneTest("127.0.0.163") {}
    void SetUp() override {
        SimulatedPhoneTest::SetUp();
        system_ = std::make_unique<TBookmarkSystemImpl>(*target_);
    }
    // A copy of the phone's bookmarks, which stays as it was while later requests change the
    // phone.
    std::vector<PhoneBookmark> PhoneBookmarks() {
        return WithSection<BookmarkSection>([](BookmarkSection& s) { return s.bookmarks; });
    }
    std::unique_ptr<TBookmarkSystemImpl> system_;
};

TEST_F(BookmarkSystemTest, ListReadsEveryBookmarkWithItsIcons) {
    const std::vector<PhoneBookmark> onPhone = PhoneBookmarks();
    ASSERT_TRUE(system_->ListAll());
    EXPECT_TRUE(system_->IsLoaded());
    ASSERT_EQ(system_->GetCount(), static_cast<int>(onPhone.size()));
    const Bookmark* first = system_->GetAt(0);
    EXPECT_STREQ(first->GetTitle(), L"百度一下");
    EXPECT_EQ(first->GetFavIconSize(), onPhone[0].favIcon.size());
    EXPECT_EQ(first->GetVisits(), static_cast<std::uint32_t>(onPhone[0].visits));
    EXPECT_EQ(first->GetCreatedTimeLong(), onPhone[0].created);
    // An index out of range gives nullptr and, as the next line shows, leaves the last error
    // alone. The clock system sets err_invalid_param in the same case.
    EXPECT_EQ(system_->GetAt(-1), nullptr);
    EXPECT_EQ(korGetLastError(), kUntouchedError);
}

TEST_F(BookmarkSystemTest, AddAndDelete) {
    ASSERT_TRUE(system_->ListAll());
    const int count = system_->GetCount();
    Bookmark* bookmark = system_->NewBookmark();
    bookmark->SetTitle(L"Debian 包");
    bookmark->SetUrl(L"https://packages.debian.org/");
    bookmark->SetVisits(3);
    const unsigned char icon[] = {0x89, 'P', 'N', 'G'};
    bookmark->SetTouchIcon(icon, sizeof(icon));
    ASSERT_TRUE(system_->AddBookmark(bookmark));
    EXPECT_FALSE(bookmark->IsTransient());
    // The cache takes in the very object that was passed, at the end of the list, and makes no
    // copy. After a successful add the test must not free it.
    EXPECT_EQ(system_->GetAt(count), bookmark);
    const PhoneBookmark stored = PhoneBookmarks().back();
    EXPECT_EQ(stored.title, "Debian 包");
    // The length is given explicitly, so exactly the four icon bytes are compared, without a
    // terminating zero.
    EXPECT_EQ(stored.touchIcon, std::string("\x89PNG", 4));

    // The delete request names the bookmark by id, title and url alone.
    const auto id = static_cast<std::int64_t>(bookmark->GetId());
    ASSERT_TRUE(system_->DeleteBookmark(bookmark));
    EXPECT_EQ(system_->GetCount(), count);
    // The record keeps its full layout, but the 3 visits and the touch icon set above go out as 0
    // and as an empty block. A change in the order or width of these fields would break the
    // comparison.
    const std::string expectedBody = WireWriter()
                                         .Int64(id)
                                         .Text("Debian 包")
                                         .Text("https://packages.debian.org/")
                                         .Int32(0)
                                         .Int64(0)
                                         .Int64(0)
                                         .Block("")
                                         .Block("")
                                         .Block("")
                                         .Take();
    EXPECT_EQ(LastRequest().body, expectedBody);
    EXPECT_EQ(PhoneBookmarks().size(), static_cast<std::size_t>(count));
}

TEST_F(BookmarkSystemTest, Refusals) {
    ASSERT_TRUE(system_->ListAll());
    auto stored = std::make_unique<Bookmark>();
    // Having an id is enough to count as stored, so the add refuses it. The object is not in the
    // cache, so the delete refuses it too, with a different error.
    stored->SetId(1);
    auto unsaved = std::make_unique<Bookmark>();
    const std::size_t sent = RequestCount();
    EXPECT_FALSE(system_->AddBookmark(stored.get()));
    EXPECT_EQ(korGetLastError(), err_item_has_id);
    EXPECT_FALSE(system_->DeleteBookmark(unsaved.get()));
    EXPECT_EQ(korGetLastError(), err_item_without_id);
    EXPECT_FALSE(system_->DeleteBookmark(stored.get()));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    // All three refusals are decided locally, before a request is sent.
    EXPECT_EQ(RequestCount(), sent);

    Answer(module_bookmark, kAdd, Reply{1, 2, {}});
    // The same object serves both failed adds. It belongs to the test's unique_ptr, so a failed
    // add must neither keep it nor give it an id.
    EXPECT_FALSE(system_->AddBookmark(unsaved.get()));
    EXPECT_EQ(korGetLastError(), err_record_count_mismatch);
    Answer(module_bookmark, kAdd,
           Reply{1, 1,
                 WireWriter()
                     .Int64(0)
                     .Text("t")
                     .Text("")
                     .Int32(0)
                     .Int64(0)
                     .Int64(0)
                     .Block("")
                     .Block("")
                     .Block("")
                     .Take()});
    // The count is right and the record is complete, but its id is 0, which would leave the
    // bookmark looking unsaved. The add reports this as a decoding failure.
    EXPECT_FALSE(system_->AddBookmark(unsaved.get()));
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
    EXPECT_TRUE(unsaved->IsTransient());
}

TEST_F(BookmarkSystemTest, DeleteAllWantsOkExactly) {
    ASSERT_TRUE(system_->ListAll());
    // The text and the count must both be right. "ok" with count 1 fails on the text, "OK" with
    // count 0 fails on the count, and each has its own error.
    Answer(module_bookmark, kDeleteAll, Reply{1, 1, WireWriter().Text("ok").Take()});
    EXPECT_FALSE(system_->DeleteAllBookmarks());
    EXPECT_EQ(korGetLastError(), err_reply_not_ok);
    // A refused delete leaves the cache as it was; it is emptied only after the phone has
    // confirmed.
    EXPECT_GT(system_->GetCount(), 0);
    Answer(module_bookmark, kDeleteAll, Reply{1, 0, WireWriter().Text("OK").Take()});
    EXPECT_FALSE(system_->DeleteAllBookmarks());
    EXPECT_EQ(korGetLastError(), err_record_count_mismatch);
    Answer(module_bookmark, kDeleteAll, Reply{1, 1, WireWriter().Text("OK").Take()});
    EXPECT_TRUE(system_->DeleteAllBookmarks());
    EXPECT_EQ(system_->GetCount(), 0);
    // The list is not merely empty but counts as not loaded, the same state as before the first
    // ListAll.
    EXPECT_FALSE(system_->IsLoaded());
}

TEST_F(BookmarkSystemTest, AListThatCannotBeSentEmptiesTheCache) {
    ASSERT_TRUE(system_->ListAll());
    UnsendableTarget target;
    // A second system on a target that cannot send. The first one keeps its loaded cache for the
    // last part of the test.
    TBookmarkSystemImpl bookmarks(target);
    EXPECT_FALSE(bookmarks.ListAll());
    EXPECT_EQ(korGetLastError(), err_socket_send_failed);
    EXPECT_FALSE(bookmarks.IsLoaded());

    // Without a phone nothing is touched.
    linkUp_ = false;
    // The failed send above has set an error, so the marker is put back; otherwise the last check
    // could not show that this call set none.
    korSetLastError(kUntouchedError);
    EXPECT_FALSE(system_->ListAll());
    // With the link down the call gives up early and keeps the loaded cache.
    EXPECT_TRUE(system_->IsLoaded());
    EXPECT_EQ(korGetLastError(), kUntouchedError);
}

// The counterpart of the bookmark fixture. The clock system differs in several ways: a failed
// listing keeps its cache, deleting all accepts looser replies, and several failures leave the
// last error unset.
class ClockSystemTest : public vexa::test::SimulatedPhoneTest {
  protected:
    ClockSystemTest() : SimulatedPhoneTest("127.0.0.164") {}
    void SetUp() override {
        SimulatedPhoneTest::SetUp();
        system_ = std::make_unique<TClockSystemImpl>(*target_);
    }
    std::vector<PhoneAlarm> PhoneAlarms() {
        return WithSection<ClockSection>([](ClockSection& s) { return s.alarms; });
    }
    std::unique_ptr<TClockSystemImpl> system_;
};

TEST_F(ClockSystemTest, ListReadsEveryAlarm) {
    // Changed before the listing, so that the flag arrives as 2 and a comparison with 1 would be
    // caught.
    WithSection<ClockSection>([](ClockSection& s) { s.alarms[0].enabled = 2; });
    const std::vector<PhoneAlarm> onPhone = PhoneAlarms();
    ASSERT_TRUE(system_->ListAll());
    EXPECT_TRUE(system_->IsLoaded());
    ASSERT_EQ(system_->GetCount(), static_cast<int>(onPhone.size()));
    const Clock* first = system_->GetAt(0);
    EXPECT_TRUE(first->IsAlertOpen());  // any byte but 0
    // The simulator's second alarm is switched off, which shows that the flag is read and not
    // simply taken as true.
    EXPECT_FALSE(system_->GetAt(1)->IsAlertOpen());
    EXPECT_EQ(first->GetHour(), static_cast<std::uint32_t>(onPhone[0].hour));
    EXPECT_EQ(first->GetDaysofWeek(), static_cast<std::uint32_t>(onPhone[0].daysOfWeek));
    EXPECT_STREQ(first->GetTitle(), L"起床");
    EXPECT_STREQ(first->GetAlertAudioPath(), L"/system/media/audio/alarms/Alarm_Classic.ogg");

    EXPECT_EQ(system_->GetAt(-1), nullptr);
    EXPECT_EQ(korGetLastError(), err_invalid_param);
    system_->Clear();
    EXPECT_FALSE(system_->IsLoaded());
    EXPECT_EQ(system_->GetCount(), 0);
}

TEST_F(ClockSystemTest, AddWritesTheEnabledFlagAsOne) {
    // No listing comes first: a clock can be added to a cache that has never been loaded.
    Clock* clock = system_->NewClock();
    clock->SetHour(6);
    clock->SetMinite(30);
    clock->SetAlertOpen(true);
    clock->SetTitle(L"早班");
    ASSERT_TRUE(system_->AddClock(clock));
    EXPECT_FALSE(clock->IsTransient());
    EXPECT_EQ(system_->GetAt(system_->GetCount() - 1), clock);
    const PhoneAlarm stored = PhoneAlarms().back();
    // Reading accepts any nonzero byte, but writing turns true into exactly 1.
    EXPECT_EQ(stored.enabled, 1);
    EXPECT_EQ(stored.title, "早班");
    EXPECT_EQ(stored.minute, 30);

    // A clock already stored would sit in the cache twice.
    const std::size_t sent = RequestCount();
    EXPECT_FALSE(system_->AddClock(clock));
    EXPECT_EQ(RequestCount(), sent);
}

TEST_F(ClockSystemTest, AddFailures) {
    auto clock = std::make_unique<Clock>();
    clock->SetTitle(L"mine");
    // The connection closes after the request was sent, so the failure is one of receiving and
    // sets an error, unlike the two failures further down.
    SetFaults(ClosesBeforeReply());
    EXPECT_FALSE(system_->AddClock(clock.get()));
    EXPECT_EQ(korGetLastError(), err_socket_receive_failed);
    // The faults stay on until they are replaced, so each one is switched off before the next
    // step.
    SetFaults({});

    // Puts the marker back after the receive error, so that the check below covers both the wrong
    // module and the id 0.
    korSetLastError(kUntouchedError);
    vexa::phonesim::FaultSwitches wrongModule;
    wrongModule.wrongModule = true;
    SetFaults(wrongModule);
    EXPECT_FALSE(system_->AddClock(clock.get()));
    SetFaults({});
    // Id 0 in the reply: the clock's fields are not read back.
    Answer(module_clock, kAdd, Reply{1, 1, WireWriter().Int64(0).Int32(1).Int32(2).Take()});
    // The values 1 and 2 after the id would overwrite the clock if they were read. The title
    // "mine" shows that reading stops at the id. The bookmark system sets
    // err_protocol_decode_failed for an id of 0, while this one sets no error.
    EXPECT_FALSE(system_->AddClock(clock.get()));
    EXPECT_EQ(korGetLastError(), kUntouchedError);
    EXPECT_STREQ(clock->GetTitle(), L"mine");
    EXPECT_TRUE(clock->IsTransient());
}

TEST_F(ClockSystemTest, DeleteAllTakesOkInAnyCase) {
    ASSERT_TRUE(system_->ListAll());
    // Neither the lower case nor the record count of 0 matters here, although the bookmark system
    // refuses a reply for either reason.
    Answer(module_clock, kDeleteAll, Reply{1, 0, WireWriter().Text("ok").Take()});
    EXPECT_TRUE(system_->DeleteAllClocks());
    EXPECT_EQ(system_->GetCount(), 0);
    EXPECT_FALSE(system_->IsLoaded());
    Answer(module_clock, kDeleteAll, Reply{1, 1, WireWriter().Text("busy").Take()});
    // Some other text still means failure, but no error is set, so a caller learns of it only from
    // the return value.
    EXPECT_FALSE(system_->DeleteAllClocks());
    EXPECT_EQ(korGetLastError(), kUntouchedError);
}

TEST_F(ClockSystemTest, AFailedListKeepsTheCache) {
    ASSERT_TRUE(system_->ListAll());
    const int count = system_->GetCount();
    vexa::phonesim::FaultSwitches wrongModule;
    // The reply arrives but names another module, so it is refused as a whole.
    wrongModule.wrongModule = true;
    SetFaults(wrongModule);
    EXPECT_FALSE(system_->ListAll());
    EXPECT_EQ(system_->GetCount(), count);
    SetFaults({});
    // The reply announces 4 records and carries none. The cache keeps its old clocks, so it is not
    // emptied before the new records have been read.
    Answer(module_clock, kList, Reply{1, 4, {}});
    EXPECT_FALSE(system_->ListAll());
    EXPECT_EQ(korGetLastError(), err_protocol_decode_failed);
    EXPECT_EQ(system_->GetCount(), count);

    // A list that cannot be sent leaves the last error as it was.
    korSetLastError(kUntouchedError);
    // The bookmark system reports err_socket_send_failed in the same situation; here the return
    // value is the only sign.
    UnsendableTarget target;
    TClockSystemImpl clocks(target);
    EXPECT_FALSE(clocks.ListAll());
    EXPECT_EQ(korGetLastError(), kUntouchedError);
}

}  // namespace
