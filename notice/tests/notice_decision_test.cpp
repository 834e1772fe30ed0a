// The notice program's decision as a table over the settings file, a fixed day and fake
// phone steps, and the app-update cache over XML fixtures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notice/notavo/notice_decision.h"
#include "notice/notavo/update_info_cache.h"
#include "platform/base/private_profile.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"
#include "testsupport/temp_folders.h"

namespace {

using namespace vexa::notice;

// The stamps below and the 202612170000 in the table are spelled for this day, so all of them have
// to change together.
constexpr CalendarDay kToday{2026, 12, 17};
// A stored check time is the day as eight digits followed by four more digits. Only the day part
// differs from kYesterdayStamp, which lets the table show what happens to the rest of a stamp.
constexpr char kTodayStamp[] = "202612170930";
constexpr char kYesterdayStamp[] = "202612160930";

// The rows are filled by position, so a field added or moved here shifts the values in the whole
// table. Fields up to updatable are inputs; the ones from shows on are expected results.
struct Row {
    const char* name;
    int mobile, soft, startup;  // the three options
    const char* lastMobile;     // stored check times
    const char* lastSoft;
    bool singlePhone, newerFirmware;  // what the fake phone steps answer
    int updatable;
    bool shows;  // expected
    // Also compared when nothing is to be shown. The rows with shows false expect kStartOffer, so
    // the decision has to set the kind in that case too.
    NoticeKind kind;
    // The stamp expected in the file after the decision. A check that ran replaces the day and
    // keeps the last four digits: 202612160930 becomes 202612170930. With an empty stamp the
    // digits become 0000.
    const char* storedMobile;
    const char* storedSoft;
    // True when the phone part of the decision ran at all, whatever it found.
    bool phoneLooked;
};

class NoticeDecisionTest : public vexa::test::TempFoldersTest {
  protected:
    std::string Settings() const { return folders_.programFolder() + "/Mobivane.ini"; }
    // Replaces the whole settings file, so stamps written while deciding one row do not reach the
    // next.
    void Write(const Row& row) const {
        folders_.WriteFile("program/Mobivane.ini",
                           "[services]\nCheckMobileWhenConnectPhone=" + std::to_string(row.mobile) +
                               "\nCheckSoftWhenConnectPhone=" + std::to_string(row.soft) +
                               "\nCheckStartupWhenConnectPhone=" + std::to_string(row.startup) +
                               "\n[cache]\nLastMobileCheckTime=" + row.lastMobile +
                               "\nLastSoftCheckTime=" + row.lastSoft + "\n");
    }
    // Reads the stamp from the file itself, so a stamp that the decision never stored is noticed.
    // A missing key gives an empty string.
    std::string Stored(const wchar_t* key) const {
        wchar_t value[64] = {};
        vexa::platform::GetPrivateProfileString(L"cache", key, L"", value, 64, Settings());
        return vexa::text::WideToUtf8(value);
    }
};

TEST_F(NoticeDecisionTest, Table) {
    // The checks run in a fixed order: firmware, app updates, start offer. In "newer firmware" the
    // first one ends the decision, so the soft stamp stays at yesterday although its option is on.
    // In "two phones" the firmware check finds nothing but still uses up its day; the app check
    // then counts 0 and is stamped too, and the start offer is left. "firmware already today"
    // skips the phone entirely and goes straight to the app check.
    const Row rows[] = {
        {"all off", 0, 0, 0, kYesterdayStamp, kYesterdayStamp, true, true, 3, false, kStartOffer,
         kYesterdayStamp, kYesterdayStamp, false},
        {"newer firmware", 1, 1, 1, kYesterdayStamp, kYesterdayStamp, true, true, 3, true,
         kFirmwareNotice, kTodayStamp, kYesterdayStamp, true},
        {"firmware already today", 1, 1, 1, kTodayStamp, kYesterdayStamp, true, true, 3, true,
         kAppUpdateNotice, kTodayStamp, kTodayStamp, false},
        {"two phones", 1, 1, 1, kYesterdayStamp, kYesterdayStamp, false, true, 0, true, kStartOffer,
         kTodayStamp, kTodayStamp, true},
        {"failed check uses the day", 1, 0, 0, kYesterdayStamp, kYesterdayStamp, true, false, 0,
         false, kStartOffer, kTodayStamp, kYesterdayStamp, true},
        {"apps already today", 0, 1, 1, kYesterdayStamp, kTodayStamp, true, true, 3, true,
         kStartOffer, kYesterdayStamp, kTodayStamp, false},
        {"no updatable apps, no start offer", 0, 1, 0, kYesterdayStamp, kYesterdayStamp, true, true,
         0, false, kStartOffer, kYesterdayStamp, kTodayStamp, false},
        {"never checked", 1, 1, 0, "", "", true, false, 2, true, kAppUpdateNotice, "202612170000",
         "202612170000", true},
        {"only the start offer", 0, 0, 1, kYesterdayStamp, kYesterdayStamp, true, true, 3, true,
         kStartOffer, kYesterdayStamp, kYesterdayStamp, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write(row);
        std::vector<std::string> calls;
        // The steps are given by position: init, single, firmware, close, count. The count step
        // leaves no entry in calls, because calls is there to tell whether and how the phone was
        // used. The lambdas refer to row and calls, which both outlive the DecideNotice call.
        DecisionSteps steps{
            [&] { calls.push_back("init"); },
            [&] {
                calls.push_back("single");
                return row.singlePhone;
            },
            [&] {
                calls.push_back("firmware");
                return row.newerFirmware;
            },
            [&] { calls.push_back("close"); },
            [&] { return row.updatable; },
        };
        // Starts with a kind that just the "newer firmware" row expects, so in the other rows a
        // kind left unwritten fails the comparison.
        NoticeKind kind = kFirmwareNotice;
        EXPECT_EQ(DecideNotice(kToday, steps, &kind), row.shows);
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(Stored(L"LastMobileCheckTime"), row.storedMobile);
        EXPECT_EQ(Stored(L"LastSoftCheckTime"), row.storedSoft);
        EXPECT_EQ(!calls.empty(), row.phoneLooked);
        if (row.phoneLooked) {
            EXPECT_EQ(calls.front(), "init");
            EXPECT_EQ(calls.back(), "close") << "the session is closed before any notice";
            // Four calls are init, single, firmware and close. Without a single phone the firmware
            // must not be asked for, which leaves three, even though the "two phones" row would
            // answer that newer firmware exists.
            EXPECT_EQ(calls.size(), row.singlePhone ? 4u : 3u);
        }
    }
}

class UpdateInfoCacheTest : public vexa::test::TempFoldersTest {
  protected:
    // Writes to the same path on each call, so a later fixture replaces the earlier one. The path
    // comes back wide because Load takes it that way.
    std::wstring Fixture(const std::string& xml) const {
        return vexa::text::Utf8ToWide(folders_.WriteFile("cache/UpdateInfo/UpdateInfo.xml", xml));
    }
};

TEST_F(UpdateInfoCacheTest, CountIsADecimalNumberOrNothing) {
    // Blanks around the number are accepted, but the rest must be digits to the end: "3x" gives 0,
    // not 3, and "-1" gives 0 as well. The number counts only below an element named root in a
    // document that parses completely.
    const struct {
        const char* xml;
        int count;
    } cases[] = {
        {"<root><updataNum>2</updataNum></root>", 2},
        {"<root><updataNum> 12 </updataNum></root>", 12},
        {"<root><updataNum>0</updataNum></root>", 0},
        {"<root></root>", 0},
        {"<root><updataNum>abc</updataNum></root>", 0},
        {"<root><updataNum>3x</updataNum></root>", 0},
        {"<root><updataNum>-1</updataNum></root>", 0},
        {"<root><updataNum>2</updataNum>", 0},  // not well-formed
        {"<other><updataNum>2</updataNum></other>", 0},
    };
    for (const auto& c : cases) {
        // A new cache for each case keeps a count from an earlier document out of the next result.
        UpdateInfoCache cache;
        cache.Load(Fixture(c.xml));
        EXPECT_EQ(cache.ReadUpdatableCount(), c.count) << c.xml;
    }
    // After a failed Load the readers can still be called and answer as for a document without
    // apps.
    UpdateInfoCache missing;
    EXPECT_FALSE(missing.Load(L"/nonexistent/UpdateInfo.xml"));
    EXPECT_EQ(missing.ReadUpdatableCount(), 0);
    EXPECT_TRUE(missing.ReadUpdatableApps().empty());
}

TEST_F(UpdateInfoCacheTest, PathFollowsTheCacheFolderSetting) {
    // The configured folder ends in a slash and holds a blank. The joined path must not double the
    // slash or cut the value at the blank.
    folders_.WriteFile("program/Mobivane.ini", "[cache]\nCachePath=/tmp/vexa cache/\n");
    EXPECT_EQ(UpdateInfoPath(), L"/tmp/vexa cache/UpdateInfo/UpdateInfo.xml");
}

TEST_F(UpdateInfoCacheTest, AppsReadAndSelectionWrittenBackWhole) {
    // The first app has all its attributes; the second has just a name and its mark, to show how
    // absent attributes are read.
    const std::wstring path = Fixture(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><updataNum>2</updataNum>"
        "<AppInfo appName=\"com.a\" appSize=\"1.2MB\" oldVer=\"1.0\" newVer=\"2.0\" "
        "iconPath=\"/i/a.png\" displayName=\"应用甲\" isUpdate=\"0\"/>"
        "<AppInfo appName=\"com.b\" isUpdate=\"1\"/></root>\n");
    UpdateInfoCache cache;
    ASSERT_TRUE(cache.Load(path));
    const auto apps = cache.ReadUpdatableApps();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].displayName, L"应用甲");
    EXPECT_EQ(apps[0].oldVersion, L"1.0");
    EXPECT_EQ(apps[0].newVersion, L"2.0");
    EXPECT_EQ(apps[0].iconPath, L"/i/a.png");
    EXPECT_EQ(apps[1].appName, L"com.b");
    EXPECT_TRUE(apps[1].displayName.empty());

    // The mask has one character per app in document order. "10" turns com.a from 0 to 1 and com.b
    // from 1 to 0, so both directions of change are covered.
    cache.WriteUpdateSelection(L"10");
    ASSERT_TRUE(cache.Save());
    const std::string saved = vexa::test::TempFolders::ReadFile(vexa::text::WideToUtf8(path));
    // The search text spans the whole attribute list, so a lost, reordered or altered neighbour of
    // isUpdate makes it fail.
    EXPECT_NE(saved.find("appName=\"com.a\" appSize=\"1.2MB\" oldVer=\"1.0\" newVer=\"2.0\" "
                         "iconPath=\"/i/a.png\" displayName=\"应用甲\" isUpdate=\"1\""),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("appName=\"com.b\" isUpdate=\"0\""), std::string::npos) << saved;
}

TEST_F(UpdateInfoCacheTest, ASavedSelectionReadsBackWithTheSameAppsInAnyDeclaredEncoding) {
    const struct {
        const char* encoding;
        std::wstring displayName;
    } cases[] = {
        {"UTF-8", L"应用甲"},
        {"GBK", L"应用甲"},
        // libxml2 writes UTF-7 that no reader takes back, and Shift_JIS that reads a backslash
        // and "~" back as other characters: the text must become UTF-8.
        {"UTF-7", L"Notes"},
        {"Shift_JIS", L"Notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        // The bytes of the name have to fit the declared encoding. "Notes" is plain ASCII, which
        // has the same bytes in UTF-8, UTF-7 and Shift_JIS, so the conversion to UTF-8 serves
        // those cases too.
        const std::string name = std::string(c.encoding) == "GBK"
                                     ? vexa::text::WideToAnsi(c.displayName)
                                     : vexa::text::WideToUtf8(c.displayName);
        // The backslashes and the tilde are written as character references. They name the Unicode
        // characters directly, so the declared encoding cannot change them on the first Load, and
        // a difference at the end must come from saving.
        const std::wstring path =
            Fixture(std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding +
                    "\"?>\n<root><updataNum>1</updataNum><AppInfo appName=\"com.a\" "
                    "newVer=\"2.0\" iconPath=\"C:&#92;i&#92;a&#126;.png\" displayName=\"" +
                    name + "\" isUpdate=\"0\"/></root>\n");
        UpdateInfoCache cache;
        ASSERT_TRUE(cache.Load(path));
        cache.WriteUpdateSelection(L"1");
        ASSERT_TRUE(cache.Save());

        // A second cache reads the file again, so the comparison covers the saved bytes and not
        // the document still held in memory.
        UpdateInfoCache again;
        ASSERT_TRUE(again.Load(path));
        const auto apps = again.ReadUpdatableApps();
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps[0].appName, L"com.a");
        EXPECT_EQ(apps[0].displayName, c.displayName);
        EXPECT_EQ(apps[0].newVersion, L"2.0");
        EXPECT_EQ(apps[0].iconPath, L"C:\\i\\a~.png");
    }
}

TEST_F(UpdateInfoCacheTest, ASelectionThatCannotBeWrittenLeavesTheFileAsItWas) {
    const std::string xml = "<root><AppInfo appName=\"com.a\" isUpdate=\"0\"/></root>\n";
    const std::wstring path = Fixture(xml);
    UpdateInfoCache cache;
    ASSERT_TRUE(cache.Load(path));
    cache.WriteUpdateSelection(std::wstring(1, L'\x01'));  // no XML 1.0 text can hold it
    EXPECT_FALSE(cache.Save());
    // The complete text is compared, since a partly written file would also lose the apps.
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(vexa::text::WideToUtf8(path)), xml);
}

TEST_F(UpdateInfoCacheTest, EntitiesAreNeitherLoadedNorExpanded) {
    // The file holds a valid count, so an entity that was loaded and expanded would give 7 instead
    // of 0.
    const std::string secret = folders_.WriteFile("secret.txt", "7");
    UpdateInfoCache cache;
    cache.Load(Fixture("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY n SYSTEM \"file://" +
                       secret + "\">]><root><updataNum>&n;</updataNum></root>"));
    EXPECT_EQ(cache.ReadUpdatableCount(), 0);
}

}  // namespace
