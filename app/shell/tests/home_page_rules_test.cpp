// The home page's rules that depend on their inputs only, and the connect window's list
// height and refused models.
#include "app/shell/home_page_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/shell/connect_hwndobj.h"
#include "app/shell/incompatible_model_tip.h"
#include "platform/base/win_time.h"

namespace vexa::shell {
namespace {

// Checks the rules with tables of inputs and expected results, most of them placed on both sides
// of a limit. Versions, restore paths, list heights and models go straight into their function.
// Backup ages make a round trip: a time is formatted as stored text and then read back against a
// given present. That text holds local time, so those tests share a fixture that sets a fixed time
// zone and puts the old one back.
TEST(HomePageRules, ThePhoneScreenNeedsVersionNumber235) {
    const struct {
        const wchar_t* version;
        int number;
        bool screen;
    } cases[] = {
        {L"2.3.4", 234, false},
        {L"2.3.5", 235, true},
        {L"4.1", 41, false},
        {L"4.0.3", 403, true},
        {L"4.4.2", 442, true},
        {L"", 0, false},
        {L"beta", 0, false},
        {L"2.3.5-r1", 235, true},
        {L"9.9.9.9.9.9.9.9.9.9.9.9", 2147483647, true},  // saturates instead of overflowing
    };
    // The digits are joined without their dots and compared with 235, so "4.1" gives 41 and no
    // screen, while "4.0.3" gives 403. Reading stops at other characters: "2.3.5-r1" stays 235 and
    // does not become 2351.
    for (const auto& c : cases) {
        EXPECT_EQ(AndroidVersionNumber(c.version), c.number) << c.version;
        EXPECT_EQ(IsPhoneScreenVersion(c.version), c.screen) << c.version;
    }
}

class BackupTimeTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // The value is copied because setenv may invalidate the pointer, and a null pointer must
        // not reach std::string.
        savedZone_ = zone ? zone : "";
        // Tells an unset variable from an empty one, so that TearDown restores the right state.
        hadZone_ = zone != nullptr;
        setenv("TZ", "Asia/Shanghai", 1);
    }
    void TearDown() override {
        if (hadZone_) {
            setenv("TZ", savedZone_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
    }

    // The stored text of the local time `secondsBefore` before `now`.
    static std::wstring StoredBefore(std::time_t now, std::int64_t secondsBefore) {
        SYSTEMTIME local{};
        EXPECT_TRUE(platform::TimeToLocalSystemTime(now - secondsBefore, &local));
        // The text ends at the minute, so seconds would be lost; the test's present time has none.
        return FormatBackupTime(local);
    }

    std::string savedZone_;
    bool hadZone_ = false;
};

TEST_F(BackupTimeTextTest, TellsTheAgeInTheLargestUnit) {
    SYSTEMTIME local{};
    local.wYear = 2026;
    local.wMonth = 12;
    local.wDay = 17;
    local.wHour = 15;
    local.wMinute = 30;
    std::time_t now = 0;
    ASSERT_TRUE(platform::LocalSystemTimeToTime(local, &now));
    EXPECT_EQ(FormatBackupTime(local), L"202612171530");

    constexpr std::int64_t kMinute = 60;
    constexpr std::int64_t kHour = 60 * kMinute;
    constexpr std::int64_t kDay = 24 * kHour;
    const struct {
        std::int64_t before;
        const wchar_t* age;
    } cases[] = {
        {0, L"10分钟之内"},          {9 * kMinute, L"10分钟之内"},
        {10 * kMinute, L"10分钟前"}, {59 * kMinute, L"59分钟前"},
        {kHour, L"1小时前"},         {23 * kHour + 59 * kMinute, L"23小时前"},
        {25 * kHour, L"1天前"},      {30 * kDay, L"30天前"},
        {31 * kDay, L"1个月前"},     {45 * kDay, L"1个月前"},
        {364 * kDay, L"12个月前"},   {365 * kDay, L"1年前"},
        {800 * kDay, L"2年前"},      {-5 * kMinute, L"10分钟之内"},  // in the future
        {-3 * kDay, L"10分钟之内"},
    };
    // Ages are rounded down: 23 hours 59 minutes is 23 hours, 45 days is one month, 800 days is
    // two years. Days are used up to 30 and months up to 364, where 364 / 30 gives 12. A time in
    // the future counts as under ten minutes.
    for (const auto& c : cases) {
        EXPECT_EQ(BackupTimeText(StoredBefore(now, c.before), now),
                  std::wstring(L"上次备份时间：") + c.age)
            << c.before;
    }
}

TEST_F(BackupTimeTextTest, AStoredTextThatIsNoTimeCountsAsNoBackup) {
    const std::time_t now = 1'800'000'000;
    // Covers wrong lengths, a letter, month 13, 30 February, hour 25, minute 60 and a zero date.
    // The last text has twelve characters but starts with a space, so a length check alone would
    // let it through.
    for (const wchar_t* stored :
         {L"", L"20261217153", L"2026121715301", L"2026121715a0", L"202613171530", L"202602301530",
          L"202612172500", L"202612171560", L"000001010000", L" 02612171530"}) {
        EXPECT_EQ(BackupTimeText(stored, now), L"从未进行过备份") << stored;
    }
}

TEST(HomePageRules, TheRestoreFollowsTheExtensionCaseSensitively) {
    const struct {
        const wchar_t* path;
        RestoreKind kind;
    } cases[] = {
        {L"/home/u/VEXA/backup/2026.bkg", RestoreKind::Backup},
        {L"/home/u/old.bkp", RestoreKind::OlderBackup},
        {L"/home/u/2026.BKG", RestoreKind::Unknown},
        {L"/home/u/old.Bkp", RestoreKind::Unknown},
        {L"/home/u/notes.txt", RestoreKind::Unknown},
        {L"/home/u/bkg", RestoreKind::Unknown},
        {L"/home/u/a.bkg.zip", RestoreKind::Unknown},
    };
    for (const auto& c : cases) {
        // Only the final extension counts, and it needs its dot: "bkg" and "a.bkg.zip" are both
        // unknown.
        EXPECT_EQ(RestoreKindOf(c.path), c.kind) << c.path;
    }
}

TEST(ConnectWindowRules, TheListShowsAtMostThreeRows) {
    const struct {
        int rows;
        int height;
    } cases[] = {{0, 1}, {1, 41}, {2, 81}, {3, 121}, {4, 121}, {32, 121}, {-1, 1}};
    // Each row adds 40 to a base of 1, so three rows give 121, which is also the cap. A negative
    // count is treated as zero.
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceListHeight(c.rows), c.height) << c.rows;
    }
}

TEST(ConnectWindowRules, TwoModelsAreRefusedExactly) {
    EXPECT_TRUE(IsRefusedPhoneModel(L"K512"));
    EXPECT_TRUE(IsRefusedPhoneModel(L"R286"));
    // Near misses in case and length show that neither a prefix nor a case-insensitive match is
    // enough.
    for (const wchar_t* model : {L"k512", L"R2860", L"R28", L"Z1", L""}) {
        EXPECT_FALSE(IsRefusedPhoneModel(model)) << model;
    }
}

}  // namespace
}  // namespace vexa::shell
