// The small data classes of the call log, bookmarks, alarm clocks and settings through the
// exported interface: their fields, limits and copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/bookmark.h"
#include "common/call_record.h"
#include "common/clock.h"
#include "common/package_stream.h"
#include "common/preference.h"
#include "korlib/connect/tests/scoped_time_zone.h"
#include "korlib/data/tests/record_bytes.h"

namespace {

using vexa::Bookmark;
using vexa::CallRecord;
using vexa::Preference;
using vexa::PreferenceValue;

// Checks plain data objects in memory: each test sets fields on a local object and reads them back
// through the getters. Tests that convert times fix the zone to Asia/Shanghai first, because
// SYSTEMTIME values are taken as local time while the Long accessors hold milliseconds since 1970
// in UTC. The bookmark round trip goes further, turning an object into bytes, filling a
// CPackageStream with them and reading a second object from it. Elsewhere a source object or
// buffer is changed after the call, or a value is set first, so that a shared block or a stale
// field would show.
TEST(CallRecordTest, TypeFiveReadsAsMissedButIsKept) {
    CallRecord call;
    EXPECT_TRUE(call.IsTransient());
    EXPECT_STREQ(call.GetNumber(), L"");
    call.SetType(CallRecord::call_missed_other);
    EXPECT_EQ(call.GetType(), CallRecord::call_missed);
    call.SetType(CallRecord::call_type4);
    EXPECT_EQ(call.GetType(), CallRecord::call_type4);
    call.SetNumber(nullptr);
    EXPECT_STREQ(call.GetNumber(), L"");
}

TEST(CallRecordTest, DateAsLocalTimeAndAsMilliseconds) {
    vexa::test::ScopedTimeZone zone("Asia/Shanghai");
    CallRecord call;
    call.SetDateLong(1344218400000);  // 2012-08-06 02:00 UTC
    SYSTEMTIME local;
    ASSERT_TRUE(call.GetDate(&local));
    EXPECT_EQ(local.wDay, 6);
    EXPECT_EQ(local.wHour, 10);
    EXPECT_FALSE(call.GetDate(nullptr));
    // One hour later in local time must be 3,600,000 ms more: 1344218400000 becomes 1344222000000.
    // The other parts of the struct still come from GetDate.
    local.wHour = 11;
    call.SetDate(local);
    EXPECT_EQ(call.GetDateLong(), 1344222000000);
}

TEST(BookmarkTest, TimeSettersWriteTheFieldTheirGetterReads) {
    vexa::test::ScopedTimeZone zone("Asia/Shanghai");
    Bookmark bookmark;
    // A marker in the other time field, so that a SetLastAccess writing to the wrong field would
    // be noticed.
    bookmark.SetCreatedTimeLong(1000);
    // Zeroed so that minutes, seconds and milliseconds add nothing to the expected value. The day
    // of week stays 0 (Sunday) although this date was a Monday, so the conversion has to go by the
    // date.
    SYSTEMTIME local{};
    local.wYear = 2012;
    local.wMonth = 8;
    local.wDay = 6;
    local.wHour = 10;
    EXPECT_TRUE(bookmark.SetLastAccess(local));
    EXPECT_EQ(bookmark.GetLastAccessLong(), 1344218400000);
    EXPECT_EQ(bookmark.GetLastAccess().wHour, 10);
    EXPECT_EQ(bookmark.GetCreatedTimeLong(), 1000);

    local.wDay = 7;
    EXPECT_TRUE(bookmark.SetCreatedTime(local));
    // One day is 86,400,000 ms, so 1344218400000 becomes 1344304800000, and the last access must
    // not move with it.
    EXPECT_EQ(bookmark.GetCreatedTimeLong(), 1344304800000);
    EXPECT_EQ(bookmark.GetLastAccessLong(), 1344218400000);
}

TEST(BookmarkTest, IconsAreKeptBelowSixteenMebibytes) {
    // One buffer of exactly 16 MiB serves both the largest size that is kept, 0xFFFFFF, and the
    // first that is not, 0x1000000.
    const std::vector<unsigned char> bytes(0x1000000, 0x5A);
    using Setter = bool (Bookmark::*)(const unsigned char*, std::uint32_t);
    using SizeGetter = std::uint32_t (Bookmark::*)() const;
    // Pairs each setter with its size getter as member pointers, so the three icons go through
    // identical steps.
    struct Icon {
        const char* name;
        Setter set;
        SizeGetter size;
    };
    for (const Icon& icon :
         {Icon{"favicon", &Bookmark::SetFavIcon, &Bookmark::GetFavIconSize},
          Icon{"thumbnail", &Bookmark::SetThumbIcon, &Bookmark::GetThumbIconSize},
          Icon{"touch", &Bookmark::SetTouchIcon, &Bookmark::GetTouchIconSize}}) {
        SCOPED_TRACE(icon.name);
        Bookmark bookmark;
        EXPECT_TRUE((bookmark.*icon.set)(bytes.data(), 0xFFFFFF));
        EXPECT_EQ((bookmark.*icon.size)(), 0xFFFFFFu);
        // At the limit the setter still returns true but leaves no icon, and the one stored just
        // before is gone. Callers can't tell from the result that nothing was kept.
        EXPECT_TRUE((bookmark.*icon.set)(bytes.data(), 0x1000000));
        EXPECT_EQ((bookmark.*icon.size)(), 0u);
        // Stores an icon again, otherwise the size of 0 after the null call would only be left
        // over from the oversized one.
        EXPECT_TRUE((bookmark.*icon.set)(bytes.data(), 3));
        EXPECT_TRUE((bookmark.*icon.set)(nullptr, 3));
        EXPECT_EQ((bookmark.*icon.size)(), 0u);
    }
}

TEST(BookmarkTest, RecordRoundTripKeepsTheWireFieldsOnly) {
    Bookmark bookmark;
    bookmark.SetId(9);
    bookmark.SetTitle(L"新浪");
    bookmark.SetUrl(L"https://sina.com.cn/");
    bookmark.SetVisits(4);
    // A negative time shows that the sign survives the record.
    bookmark.SetLastAccessLong(-5);
    bookmark.SetCreatedTimeLong(77);
    const unsigned char icon[] = {1, 2, 3};
    bookmark.SetThumbIcon(icon, sizeof(icon));
    // The folder flag and full path get values other than their defaults, so finding the defaults
    // in the copy proves that the record does not carry them.
    bookmark.SetFolder(true);
    bookmark.SetFullPath(L"/bookmarks/news");

    CPackageStream stream;
    vexa::test::Fill(stream, vexa::test::SerializedBytes(bookmark));
    Bookmark copy;
    ASSERT_TRUE(copy.Deserialize(&stream));
    EXPECT_EQ(copy.GetId(), 9u);
    EXPECT_STREQ(copy.GetTitle(), L"新浪");
    EXPECT_STREQ(copy.GetUrl(), L"https://sina.com.cn/");
    EXPECT_EQ(copy.GetVisits(), 4u);
    EXPECT_EQ(copy.GetLastAccessLong(), -5);
    EXPECT_EQ(copy.GetCreatedTimeLong(), 77);
    EXPECT_EQ(copy.GetFavIcon(), nullptr);
    ASSERT_EQ(copy.GetThumbIconSize(), 3u);
    EXPECT_EQ(copy.GetThumbIcon()[2], 3);
    EXPECT_FALSE(copy.IsFolder());
    EXPECT_STREQ(copy.GetFullPath(), L"");

    CPackageStream shortStream;
    const std::string bytes = vexa::test::SerializedBytes(bookmark);
    // One missing byte at the end is enough to make the record incomplete and Deserialize fail.
    vexa::test::Fill(shortStream, bytes.substr(0, bytes.size() - 1));
    Bookmark untouched;
    EXPECT_FALSE(untouched.Deserialize(&shortStream));
    EXPECT_TRUE(untouched.IsTransient());
}

TEST(ClockTest, Fields) {
    vexa::Clock clock;
    EXPECT_TRUE(clock.IsTransient());
    clock.SetHour(7);
    clock.SetMinite(45);
    clock.SetDaysofWeek(0x1F);
    clock.SetAlertOpen(true);
    clock.SetTitle(L"起床");
    clock.SetAlertAutioPath(nullptr);
    EXPECT_EQ(clock.GetHour(), 7u);
    EXPECT_EQ(clock.GetMinite(), 45u);
    EXPECT_EQ(clock.GetDaysofWeek(), 0x1Fu);
    EXPECT_TRUE(clock.IsAlertOpen());
    EXPECT_STREQ(clock.GetTitle(), L"起床");
    EXPECT_STREQ(clock.GetAlertAudioPath(), L"");
}

TEST(PreferenceTest, AddSubValueItemStoresADeepCopy) {
    Preference setting;
    setting.SetType(3);
    {
        PreferenceValue value;
        value.SetId(2);
        value.SetValueType(PreferenceValue::value_blob);
        const unsigned char bytes[] = {9, 8, 7};
        value.SetBlobValue(bytes, sizeof(bytes));
        value.SetStringValue(L"名字");
        // Needs more than 32 bits, so a copy through a narrower type would lose it.
        value.SetLongValue(1ull << 40);
        setting.AddSubValueItem(&value);
        // The original is changed after the add and destroyed at the end of the block, so the
        // stored item must own its blob and string.
        value.SetBlobValue(nullptr, 0);
        value.SetStringValue(L"changed");
    }
    // A null item is ignored, so the count below stays at 1.
    setting.AddSubValueItem(nullptr);
    ASSERT_EQ(setting.GetValueCount(), 1);
    const PreferenceValue* copy = setting.GetValueItem(0);
    EXPECT_EQ(copy->GetId(), 2u);
    EXPECT_EQ(copy->GetValueType(), PreferenceValue::value_blob);
    ASSERT_EQ(copy->GetBlobValueSize(), 3u);
    EXPECT_EQ(copy->GetBlobValue()[0], 9);
    EXPECT_STREQ(copy->GetStringValue(), L"名字");
    EXPECT_EQ(copy->GetLongValue(), 1ull << 40);
    EXPECT_EQ(setting.GetValueItem(1), nullptr);
    EXPECT_EQ(setting.GetValueItem(-1), nullptr);
    setting.ClearSetValueList();
    EXPECT_EQ(setting.GetValueCount(), 0);
}

TEST(PreferenceTest, AnEmptyBlobLeavesTheValueWithoutBlock) {
    PreferenceValue value;
    const unsigned char bytes[] = {1};
    value.SetBlobValue(bytes, 1);
    // A valid pointer with size 0 must also drop the byte stored before.
    value.SetBlobValue(bytes, 0);
    EXPECT_EQ(value.GetBlobValue(), nullptr);
    EXPECT_EQ(value.GetBlobValueSize(), 0u);
}

}  // namespace
