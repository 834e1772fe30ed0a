// The value kinds through the exported functions, bound to their sections and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/QLM.h"
#include "settings/tests/settings_fixture.h"
#include "settings/value_kinds.h"

namespace vexa::settings::test {
namespace {

// The tables tie each exported function to its section and key, and one loop runs the same checks
// over all rows of a table. A setter bound to a wrong key shows up because the loop looks into the
// file through Stored, not just through the getter beside it.
struct TextBinding {
    const wchar_t* section;
    const wchar_t* key;
    int (*get)(wchar_t*, int);
    int (*set)(const wchar_t*);  // null for keys that only the installed file provides
};

const TextBinding kTexts[] = {
    {L"config", L"Language", QLM_GetLanguage, QLM_SetLanguage},
    {L"sync", L"MediaPath", QLM_GetMediaSyncPath, QLM_SetMediaSyncPath},
    {L"config", L"UpdateUrl", QLM_GetUpdateUrl, nullptr},
    {L"config", L"VexaWebsite", QLM_GetVexaWebUrl, nullptr},
    {L"config", L"UserGuide", QLM_GetUserGuideUrl, nullptr},
    {L"config", L"Feedback", QLM_GetFeedbackUrl, nullptr},
    {L"config", L"BugReport", QLM_GetBugReportUrl, nullptr},
    {L"config", L"DownloadServer", QLM_GetDownloadServerUrl, nullptr},
    {L"config", L"DownloadReferer", QLM_GetDownloadRefererUrl, nullptr},
    {L"config", L"AccountServer", QLM_GetAccountServerUrl, nullptr},
    {L"config", L"AccountUserCenter", QLM_GetAccountUserCenterUrl, nullptr},
    {L"config", L"AccountRegisterServer", QLM_GetAccountRegisterUrl, nullptr},
    {L"config", L"AccountSignKey", QLM_GetAccountSignKey, nullptr},
    {L"config", L"AccountAppKey", QLM_GetAccountAppKey, nullptr},
    {L"config", L"FirmwareSigningKey", QLM_GetFirmwareSigningKey, nullptr},
    {L"MPL", L"default", QLM_GetMPLDefault, nullptr},
    {L"QPL", L"default", QLM_GetQPLDefault, nullptr},
    {L"APL", L"default", QLM_GetAPLDefault, nullptr},
    {L"VSM", L"Platform0", QLM_GetMtkVSM, nullptr},
    {L"VSM", L"Platform1", QLM_GetQtlVSM, nullptr},
    {L"VSM", L"Platform2", QLM_GetArdVSM, nullptr},
};

// Folders come back in a string instead of a caller's buffer, so the getter is given no size and
// its limit of 259 characters holds for all callers.
struct FolderBinding {
    const wchar_t* section;
    const wchar_t* key;
    int (*get)(std::wstring&);
    int (*set)(const wchar_t*);
};

const FolderBinding kFolders[] = {
    {L"app", L"DownloadPath", QLM_GetDownloadPath, QLM_SetDownloadPath},
    {L"backup", L"BackupPath", QLM_GetBackupPath, QLM_SetBackupPath},
    {L"download", L"AppPath", QLM_GetAppDownloadPath, QLM_SetAppDownloadPath},
    {L"download", L"ThemePath", QLM_GetThemeDownloadPath, QLM_SetThemeDownloadPath},
    {L"download", L"WallpaperPath", QLM_GetWallpaperDownloadPath, QLM_SetWallpaperDownloadPath},
    {L"download", L"EbookPath", QLM_GetEbookDownloadPath, QLM_SetEbookDownloadPath},
    {L"download", L"MusicPath", QLM_GetMusicDownloadPath, QLM_SetMusicDownloadPath},
    {L"download", L"VideoPath", QLM_GetVideoDownloadPath, QLM_SetVideoDownloadPath},
    {L"download", L"FirmwarePath", QLM_GetFirmwareDownloadPath, QLM_SetFirmwareDownloadPath},
    {L"cache", L"CachePath", QLM_GetCachePath, QLM_SetCachePath},
};

struct IntegerBinding {
    const wchar_t* section;
    const wchar_t* key;
    int (*get)(int*);
    int (*set)(int);
};

// Integers and options (options without a range read like integers).
const IntegerBinding kIntegers[] = {
    {L"config", L"MsgLoadLimitNum", QLM_GetLoadMessageLimit, QLM_SetLoadMessageLimit},
    {L"network", L"ConnectTimeout", QLM_GetConnectTimeout, QLM_SetConnectTimeout},
    {L"network", L"LowSpeedTimeout", QLM_GetLowSpeedTimeout, QLM_SetLowSpeedTimeout},
    {L"sync", L"SyncApp", QLM_GetSyncApp, QLM_SetSyncApp},
    {L"sync", L"SyncBase", QLM_GetSyncBase, QLM_SetSyncBase},
    {L"sync", L"SyncMode", QLM_GetSyncMode, QLM_SetSyncMode},
    {L"sync", L"PhoneSyncPath", QLM_GetPhoneSyncPath, QLM_SetPhoneSyncPath},
    {L"modem", L"TransAlert", QLM_GetTransAlertSize, QLM_SetTransAlertSize},
    {L"modem", L"TransReset", QLM_GetTransReset, QLM_SetTransReset},
    {L"modem", L"TransSent", QLM_GetTransSentSize, QLM_SetTransSentSize},
    {L"modem", L"TransRecv", QLM_GetTransRecvSize, QLM_SetTransRecvSize},
    {L"backup", L"NotifyType", QLM_GetBackupNotification, QLM_SetBackupNotification},
    {L"options", L"CloseOption", QLM_GetAppCloseOption, QLM_SetAppCloseOption},
    {L"options", L"InstallPlaceOption", QLM_GetAppInstallPlaceOption, QLM_SetAppInstallPlaceOption},
    {L"options", L"UploadPlaceOption", QLM_GetFileUploadPlaceOption, QLM_SetFileUploadPlaceOption},
};

// Flags have a table of their own because they do not keep the number given: the setters store 5
// and -1 as 1, and the getters give 1 for a stored number of exactly 1 and 0 for the others.
const IntegerBinding kFlags[] = {
    {L"config", L"AutoUpdate", QLM_GetAutoUpdate, QLM_SetAutoUpdate},
    {L"config", L"HaveNewVersion", QLM_GetNewVersionMark, QLM_SetNewVersionMark},
    {L"options", L"EnquiryCloseOption", QLM_GetEnquiryOfAppCloseOption,
     QLM_SetEnquiryOfAppCloseOption},
    {L"options", L"AutoStartWithComputer", QLM_IsAutoStartWithComputer,
     QLM_SetAutoStartWithComputer},
    {L"options", L"AutoStartWhenConnectPhone", QLM_IsAutoStartWhenConnectPhone,
     QLM_SetAutoStartWhenConnectPhone},
    {L"options", L"IsPopupInstallPlaceWnd", QLM_GetIsPopupInstallPlaceWnd,
     QLM_SetIsPopupInstallPlaceWnd},
    {L"sync", L"SameName", QLM_GetSameNameAllowed, QLM_SetSameNameAllowed},
    {L"notify", L"call", QLM_IsNotifyCallIn, QLM_SetNotifyCallIn},
    {L"notify", L"message", QLM_IsNotifyMessageIn, QLM_SetNotifyMessageIn},
    {L"app", L"AutoStartDownloadWhenStartApp", QLM_IsAutoStartDownloadWhenStartApp,
     QLM_SetAutoStartDownloadWhenStartApp},
    {L"app", L"AutoStartInstallWhenConnectPhone", QLM_IsAutoStartInstallWhenConnectPhone,
     QLM_SetAutoStartInstallWhenConnectPhone},
    {L"services", L"CheckStartupWhenConnectPhone", QLM_IsCheckStartupWhenConnectPhone,
     QLM_SetCheckStartupWhenConnectPhone},
    {L"services", L"CheckMobileWhenConnectPhone", QLM_IsCheckMobileWhenConnectPhone,
     QLM_SetCheckMobileWhenConnectPhone},
    {L"services", L"CheckSoftWhenConnectPhone", QLM_IsCheckSoftWhenConnectPhone,
     QLM_SetCheckSoftWhenConnectPhone},
};

struct TimeBinding {
    const wchar_t* section;
    const wchar_t* key;
    int (*get)(SettingTime*);
    int (*set)(const SettingTime*);
};

const TimeBinding kTimes[] = {
    {L"backup", L"LastTime", QLM_GetLastBackupTime, QLM_SetLastBackupTime},
    {L"cache", L"LastSoftCheckTime", QLM_GetLastSoftCheckTime, QLM_SetLastSoftCheckTime},
    {L"cache", L"LastMobileCheckTime", QLM_GetLastMobileCheckTime, QLM_SetLastMobileCheckTime},
};

std::wstring Name(const wchar_t* section, const wchar_t* key) {
    return std::wstring(L"[") + section + L"] " + key;
}

// The trace needs narrow text. The cast loses nothing, as the section and key names used here are
// plain ASCII.
std::string Describe(const wchar_t* section, const wchar_t* key) {
    std::string text;
    for (const wchar_t c : Name(section, key)) {
        text += static_cast<char>(c);
    }
    return text;
}

// Compares the bytes of all fields at once. This holds as long as the struct has no padding
// between its fields, because the content of padding is not defined.
bool operator==(const SettingTime& a, const SettingTime& b) {
    return std::memcmp(&a, &b, sizeof(SettingTime)) == 0;
}

class ValueKinds : public SettingsTest {};

TEST_F(ValueKinds, TextsReadAndWriteTheirKeys) {
    for (const TextBinding& b : kTexts) {
        SCOPED_TRACE(Describe(b.section, b.key));
        wchar_t buffer[64] = L"old";
        EXPECT_EQ(b.get(buffer, 64), 1);  // missing: the empty text
        EXPECT_EQ(std::wstring(buffer), L"");
        // The value carries its own section and key, so a getter that reads another row's key
        // gives a different text. It starts with two Chinese characters to take the conversion
        // along, and it has to stay below the 64 characters of the buffer, or it would come back
        // cut.
        const std::wstring value = L"\u7B80\u4F53 " + Name(b.section, b.key);
        if (b.set) {
            EXPECT_EQ(b.set(value.c_str()), 1);
        } else {
            Store(b.section, b.key, value.c_str());
        }
        EXPECT_EQ(Stored(b.section, b.key), value);
        EXPECT_EQ(b.get(buffer, 64), 1);
        EXPECT_EQ(std::wstring(buffer), value);
    }
}

// Whatever line endings the file has (LF, CR LF, a lone CR, none at the end), a value that
// a setter reports as written reads back, and the section is not doubled.
TEST_F(ValueKinds, AWriteReadsBackWhateverTheLineEndings) {
    for (const char* file :
         {"[config", "[config\r", "[config\n", "[config\r\n", "[config]\r",
          "[config]\rLanguage=en\r[next]\rk=v\r", "[other]\rk=v\r\n[config]\n"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(file)));
        WriteSettings(file);
        ASSERT_EQ(QLM_SetLanguage(L"zh-CN"), 1);
        wchar_t buffer[16] = L"old";
        EXPECT_EQ(QLM_GetLanguage(buffer, 16), 1);
        EXPECT_EQ(std::wstring(buffer), L"zh-CN");
        const std::string written = vexa::test::TempFolders::ReadFile(SettingsPath());
        // The first and last position agree when the section name occurs once. A write that did
        // not recognise the header, for instance one without its closing bracket, would have added
        // a second one.
        EXPECT_EQ(written.find("config"), written.rfind("config")) << written;
    }
}

// A size of 1 leaves no room for a character beside the null and is refused with the buffer
// untouched. From 2 on the text is cut to one character less than the size: abcdef gives abc for 4
// and a for 2.
TEST_F(ValueKinds, TextGetterChecksItsBufferAndCutsToIt) {
    Store(L"config", L"Language", L"abcdef");
    wchar_t buffer[8] = L"keep";
    EXPECT_EQ(QLM_GetLanguage(buffer, 1), 0);
    EXPECT_EQ(std::wstring(buffer), L"keep");
    EXPECT_EQ(QLM_GetLanguage(nullptr, 8), 0);
    EXPECT_EQ(QLM_GetLanguage(buffer, 4), 1);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    EXPECT_EQ(QLM_GetLanguage(buffer, 2), 1);
    EXPECT_EQ(std::wstring(buffer), L"a");
}

// Reading finds language and CALL although the functions ask for Language and call. Writing
// replaces the key's line in place with the spelling of the code, while the section headers and
// the CALL line, which is not written, keep theirs.
TEST_F(ValueKinds, NamesCompareWithoutCaseAndWritesUseTheCatalogueSpelling) {
    WriteSettings("[CONFIG]\nlanguage = en \n[Notify]\nCALL=1\n");
    wchar_t buffer[16];
    EXPECT_EQ(QLM_GetLanguage(buffer, 16), 1);
    EXPECT_EQ(std::wstring(buffer), L"en");
    int flag = 0;
    EXPECT_EQ(QLM_IsNotifyCallIn(&flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(QLM_SetLanguage(L"zh"), 1);
    EXPECT_EQ(QLM_SetNotifyMessageIn(1), 1);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(SettingsPath()),
              "[CONFIG]\nLanguage=zh\n[Notify]\nCALL=1\nmessage=1\n");
}

// An accepted line break would end the MediaPath value and let the rest be read as a section and
// key of their own. The absent AutoUpdate key shows that no part of the text after the break was
// written.
TEST_F(ValueKinds, TextSetterRefusesALineBreakAndNullRemovesTheKey) {
    EXPECT_EQ(QLM_SetMediaSyncPath(L"a\n[config]\nAutoUpdate=1"), 0);
    EXPECT_EQ(Stored(L"config", L"AutoUpdate"), std::nullopt);
    EXPECT_EQ(QLM_SetMediaSyncPath(L"/media"), 1);
    EXPECT_EQ(QLM_SetMediaSyncPath(nullptr), 1);
    EXPECT_EQ(Stored(L"sync", L"MediaPath"), std::nullopt);
}

TEST_F(ValueKinds, FoldersReadAndWriteTheirKeysUpTo259Characters) {
    // With the leading slash this makes 300 characters, 41 more than a folder getter gives back.
    // The setter still reports success, and the cut shows when the folder is read.
    const std::wstring longFolder = L"/" + std::wstring(299, L'\u6587');
    for (const FolderBinding& b : kFolders) {
        SCOPED_TRACE(Describe(b.section, b.key));
        std::wstring out = L"previous";
        EXPECT_EQ(b.get(out), 1);
        EXPECT_EQ(out, L"");
        const std::wstring folder = L"/home/\u7528\u6237/" + std::wstring(b.key) + L"/";
        EXPECT_EQ(b.set(folder.c_str()), 1);
        EXPECT_EQ(Stored(b.section, b.key), folder);
        EXPECT_EQ(b.get(out), 1);
        EXPECT_EQ(out, folder);
        EXPECT_EQ(b.set(longFolder.c_str()), 1);
        EXPECT_EQ(b.get(out), 1);
        EXPECT_EQ(out, longFolder.substr(0, 259));
    }
}

// Reading takes the number at the start of the text: 12abc gives 12, and a text that starts with a
// letter gives 0. A missing key and an empty text give 0 with result 1 as well, so the result does
// not tell whether the key exists.
TEST_F(ValueKinds, IntegersStoreDecimalAndReadTheLeadingNumber) {
    struct StoredCase {
        const wchar_t* text;  // null: the key is missing
        int value;
    };
    const StoredCase cases[] = {
        {L"42", 42}, {L"-17", -17}, {L"12abc", 12},   {L"abc", 0},
        {L"", 0},    {L" 9 ", 9},   {L"C:\\sync", 0}, {nullptr, 0},
    };
    for (const IntegerBinding& b : kIntegers) {
        SCOPED_TRACE(Describe(b.section, b.key));
        // The smallest int is written as a difference because the literal 2147483648 does not fit
        // a 32-bit int, and the minus sign would be applied to it only afterwards.
        EXPECT_EQ(b.set(-2147483647 - 1), 1);
        EXPECT_EQ(Stored(b.section, b.key), L"-2147483648");
        int out = 5;
        EXPECT_EQ(b.get(&out), 1);
        EXPECT_EQ(out, -2147483647 - 1);
        for (const StoredCase& c : cases) {
            Store(b.section, b.key, c.text);
            out = 5;
            EXPECT_EQ(b.get(&out), 1);
            EXPECT_EQ(out, c.value) << (c.text ? c.text : L"(missing)");
        }
        EXPECT_EQ(b.get(nullptr), 0);
    }
}

// The stored text goes through the integer reading first and is then compared with 1. That is why
// 1abc and a 1 between spaces count as set, while 2, -1 and yes do not.
TEST_F(ValueKinds, FlagsAreOneOnlyForAStoredOne) {
    struct StoredCase {
        const wchar_t* text;
        int value;
    };
    const StoredCase cases[] = {
        {L"1", 1}, {L" 1 ", 1}, {L"1abc", 1}, {L"2", 0},    {L"-1", 0},
        {L"0", 0}, {L"yes", 0}, {L"", 0},     {nullptr, 0},
    };
    struct Written {
        int value;
        const wchar_t* text;
    };
    // Setters reduce the value before it is written: 5 and -1 both end as the text 1. Stored as it
    // stands, a 5 would read back as 0, like the 2 above.
    const Written writes[] = {{1, L"1"}, {0, L"0"}, {5, L"1"}, {-1, L"1"}};
    for (const IntegerBinding& b : kFlags) {
        SCOPED_TRACE(Describe(b.section, b.key));
        for (const StoredCase& c : cases) {
            Store(b.section, b.key, c.text);
            int out = 7;
            EXPECT_EQ(b.get(&out), 1);
            EXPECT_EQ(out, c.value) << (c.text ? c.text : L"(missing)");
        }
        for (const Written& w : writes) {
            EXPECT_EQ(b.set(w.value), 1);
            EXPECT_EQ(Stored(b.section, b.key), w.text) << w.value;
        }
        EXPECT_EQ(b.get(nullptr), 0);
    }
}

// The setter takes no value, so the mark can be set through it but not withdrawn. Before the first
// call the missing key reads as 0.
TEST_F(ValueKinds, ConnectedToPhoneIsRecordedOnce) {
    int out = 7;
    EXPECT_EQ(QLM_IsEverConnectedToPhone(&out), 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(QLM_SetConnectedToPhone(), 1);
    EXPECT_EQ(Stored(L"config", L"EverConnectedToPhone"), L"1");
    EXPECT_EQ(QLM_IsEverConnectedToPhone(&out), 1);
    EXPECT_EQ(out, 1);
}

// The range is checked when reading, not when writing: the setter puts 5 into the file unchanged
// and reports success, and the getter then gives 0 for it, as for the other numbers outside 0 to
// 2.
TEST_F(ValueKinds, FirmwareUpdateOptionReadsOnlyZeroToTwo) {
    struct Case {
        const wchar_t* stored;
        int value;
    };
    const Case cases[] = {{L"0", 0}, {L"1", 1},  {L"2", 2}, {L"3", 0},
                          {L"5", 0}, {L"-1", 0}, {L"x", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        Store(L"config", L"FirmwareUpdateOption", c.stored);
        int out = 9;
        EXPECT_EQ(QLM_GetFirmwareUpdateOption(&out), 1);
        EXPECT_EQ(out, c.value) << (c.stored ? c.stored : L"(missing)");
    }
    EXPECT_EQ(QLM_SetFirmwareUpdateOption(5), 1);
    EXPECT_EQ(Stored(L"config", L"FirmwareUpdateOption"), L"5");
    int out = 9;
    EXPECT_EQ(QLM_GetFirmwareUpdateOption(&out), 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(QLM_GetFirmwareUpdateOption(nullptr), 0);
}

// The year takes four digits; month, day, hour and minute take two each. A shorter text gives the
// fields it has digits for and 0 for the rest: in 2024031 the month is 03 and the day is the
// single digit 1. The getter does not hold the numbers against a calendar, so 2024 alone gives
// month 0 and day 0.
TEST_F(ValueKinds, TimesAreTwelveDigits) {
    struct Case {
        const wchar_t* stored;
        SettingTime time;
    };
    const Case cases[] = {
        {L"202403091530", {2024, 3, 9, 15, 30}},
        {L"000101010000", {1, 1, 1, 0, 0}},
        {L"2024", {2024, 0, 0, 0, 0}},
        {L"20240", {2024, 0, 0, 0, 0}},
        {L"2024031", {2024, 3, 1, 0, 0}},
        {L"20240309153059", {2024, 3, 9, 15, 30}},  // more than twelve: cut
        {L"abc", {0, 0, 0, 0, 0}},
        {L"", {0, 0, 0, 0, 0}},
        {nullptr, {0, 0, 0, 0, 0}},
    };
    for (const TimeBinding& b : kTimes) {
        SCOPED_TRACE(Describe(b.section, b.key));
        for (const Case& c : cases) {
            Store(b.section, b.key, c.stored);
            SettingTime out{7, 7, 7, 7, 7};
            EXPECT_EQ(b.get(&out), 1);
            EXPECT_TRUE(out == c.time) << (c.stored ? c.stored : L"(missing)");
        }
        const SettingTime written{2031, 12, 31, 23, 59};
        EXPECT_EQ(b.set(&written), 1);
        EXPECT_EQ(Stored(b.section, b.key), L"203112312359");
        SettingTime out{};
        EXPECT_EQ(b.get(&out), 1);
        EXPECT_TRUE(out == written);
        const SettingTime small{5, 1, 2, 3, 4};
        EXPECT_EQ(b.set(&small), 1);
        EXPECT_EQ(Stored(b.section, b.key), L"000501020304");

        // Fields that do not fit their digits are refused and nothing is written.
        for (const SettingTime& wide :
             {SettingTime{10000, 1, 1, 0, 0}, SettingTime{2024, 100, 1, 0, 0},
              SettingTime{2024, 1, 1, 0, -1}, SettingTime{-1, 1, 1, 0, 0}}) {
            // One number in each of these does not fit its place: 10000 needs five digits, 100
            // needs three, and a minus sign has no room among the twelve digits.
            EXPECT_EQ(b.set(&wide), 0);
        }
        EXPECT_EQ(Stored(b.section, b.key), L"000501020304");
        EXPECT_EQ(b.set(nullptr), 0);
        EXPECT_EQ(b.get(nullptr), 0);
    }
}

TEST_F(ValueKinds, DatesAreYearMonthDayWithFullStops) {
    SYSTEMTIME day{};
    day.wYear = 2024;
    day.wMonth = 3;
    day.wDay = 9;
    day.wHour = 11;  // not stored
    EXPECT_EQ(QLM_SetTransRecentDay(&day), 1);
    EXPECT_EQ(Stored(L"modem", L"TransRecentDay"), L"2024.03.09");

    struct Case {
        const wchar_t* stored;
        WORD year, month, day;
    };
    // Digits are taken by position: four for the year, two from the sixth character for the month
    // and two from the ninth for the day. So 1999-12-31 reads like a date with full stops, and 20
    // gives the year 20.
    const Case cases[] = {
        {L"2024.03.09", 2024, 3, 9},
        {L"1999-12-31", 1999, 12, 31},  // the separators are not looked at
        {L"2024.03.09 extra", 2024, 3, 9},
        {L"2024.0", 2024, 0, 0},  // shorter texts give the digits they have
        {L"2024", 2024, 0, 0},
        {L"20", 20, 0, 0},
        {L"", 0, 0, 0},
        {nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Store(L"modem", L"TransRecentDay", c.stored);
        // The pattern in all eight members, together with the comparison of the whole struct
        // below, shows that the getter also clears the members that have no stored value, such as
        // the hour and the day of the week.
        SYSTEMTIME out{0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A};
        EXPECT_EQ(QLM_GetTransRecentDay(&out), 1);
        SYSTEMTIME expected{};
        expected.wYear = c.year;
        expected.wMonth = c.month;
        expected.wDay = c.day;
        EXPECT_TRUE(std::memcmp(&out, &expected, sizeof(out)) == 0)
            << (c.stored ? c.stored : L"(missing)") << ": " << out.wYear << "." << out.wMonth << "."
            << out.wDay;
    }
    EXPECT_EQ(QLM_GetTransRecentDay(nullptr), 0);
    EXPECT_EQ(QLM_SetTransRecentDay(nullptr), 0);
}

// Commas are counted without a look at what stands between them. An empty text therefore counts as
// one language, and a,,b, as four: three commas plus one.
TEST_F(ValueKinds, LanguageListCountsCommasPlusOne) {
    struct Case {
        const wchar_t* stored;
        int count;
    };
    const Case cases[] = {{nullptr, 1}, {L"", 1}, {L"zh-CN", 1}, {L"zh-CN,en", 2}, {L"a,,b,", 4}};
    for (const Case& c : cases) {
        Store(L"options", L"Languages", c.stored);
        wchar_t buffer[32];
        int count = 0;
        EXPECT_EQ(QLM_GetLanOptions(buffer, 32, &count), 1);
        EXPECT_EQ(count, c.count) << (c.stored ? c.stored : L"(missing)");
    }
    wchar_t buffer[32];
    int count = 0;
    EXPECT_EQ(QLM_GetLanOptions(buffer, 1, &count), 0);
    EXPECT_EQ(QLM_GetLanOptions(buffer, 32, nullptr), 0);
}

// The lookup searches the values of a section for the model and gives the name of the key that
// lists it. Without a match it gives the value of the default key instead, so the output is a key
// name in one case and a value in the other.
TEST_F(ValueKinds, ModelLookupGivesTheListingKeyElseTheDefault) {
    using Lookup = int (*)(const wchar_t*, wchar_t*, int);
    const std::pair<const wchar_t*, Lookup> lookups[] = {
        {L"MPL", QLM_GetMPLByModel}, {L"QPL", QLM_GetQPLByModel}, {L"APL", QLM_GetAPLByModel}};
    for (const auto& [section, lookup] : lookups) {
        SCOPED_TRACE(Describe(section, L"(lookup)"));
        wchar_t out[32] = L"old";
        EXPECT_EQ(lookup(L"VX-1", out, 32), 1);  // missing section: the empty default
        EXPECT_EQ(std::wstring(out), L"");

        Store(section, L"default", L"GENERIC");
        Store(section, L"FAMILY-A", L"VX-1,VX-2");
        Store(section, L"FAMILY-B", L"VX-3");
        struct Case {
            const wchar_t* model;
            const wchar_t* entry;
        };
        // The value is searched as plain text and not split at its commas, so a model that is the
        // beginning of a listed one matches too: VX would be found in VX-1. The model GENERIC
        // meets the value of the default key itself and gives that key's name.
        const Case cases[] = {
            {L"VX-1", L"FAMILY-A"}, {L"VX-2", L"FAMILY-A"},
            {L"VX-3", L"FAMILY-B"}, {L"1,VX", L"FAMILY-A"},    // anywhere in the value
            {L"vx-1", L"GENERIC"},                             // case-sensitive
            {L"VX-9", L"GENERIC"},  {L"GENERIC", L"default"},  // "default" is a key as well
        };
        for (const Case& c : cases) {
            EXPECT_EQ(lookup(c.model, out, 32), 1) << c.model;
            EXPECT_EQ(std::wstring(out), c.entry) << c.model;
        }
        // Room for "FAMILY-" only: a listed model fails instead of falling back.
        EXPECT_EQ(lookup(L"VX-2", out, 8), 0);
        // VX-9 is not listed, so the default text is given: GENERIC has seven characters and fits
        // 8 with its null, whereas the key name FAMILY-A would need 9.
        EXPECT_EQ(lookup(L"VX-9", out, 8), 1);
        EXPECT_EQ(std::wstring(out), L"GENERIC");
        EXPECT_EQ(lookup(L"VX-9", out, 5), 1);  // the default is cut like any text
        EXPECT_EQ(std::wstring(out), L"GENE");
        EXPECT_EQ(lookup(nullptr, out, 32), 0);
        EXPECT_EQ(lookup(L"VX-1", nullptr, 32), 0);
        EXPECT_EQ(lookup(L"VX-1", out, 1), 0);
    }
}

TEST_F(ValueKinds, ModelLookupSeesOnlyTheKeyNamesThatFitItsList) {
    // 30 names of 19 characters and a null fill 600 characters: only the first 15 fit the
    // list, so a model listed under a later key is not found.
    std::string text = "[MPL]\ndefault=GENERIC\n";
    for (int i = 0; i < 30; ++i) {
        char line[64];
        // Padding to 13 digits makes each name 6 + 13 = 19 characters long. The semicolon closes
        // each model, so a search for MODEL-1; does not also match the beginning of MODEL-10;.
        std::snprintf(line, sizeof(line), "ENTRY-%013d=MODEL-%d;\n", i, i);
        text += line;
    }
    WriteSettings(text);
    wchar_t out[32];
    EXPECT_EQ(QLM_GetMPLByModel(L"MODEL-3;", out, 32), 1);
    EXPECT_EQ(std::wstring(out), L"ENTRY-0000000000003");
    EXPECT_EQ(QLM_GetMPLByModel(L"MODEL-29;", out, 32), 1);
    // MODEL-29; is in the file, yet the lookup ends as for an unlisted model, with result 1 and
    // the default. The caller gets no sign that the list of names was cut.
    EXPECT_EQ(std::wstring(out), L"GENERIC");
}

// A page takes two reads: UrlType in [tivola] gives the name of a section, and the page's key is
// then read from that section. Switching all pages from live to trial thus takes one changed key.
TEST_F(ValueKinds, StorePagesComeFromTheSectionThatUrlTypeNames) {
    using Getter = int (*)(std::wstring&);
    const std::pair<const wchar_t*, Getter> pages[] = {
        {L"GuessYouLikePage", QLM_GetTivolaUrlOfGuessYouLikePage},
        {L"AppRecommandPage", QLM_GetTivolaUrlOfRecommandAppPage},
        {L"HomePage", QLM_GetTivolaUrlOfHomePage},
        {L"AppPage", QLM_GetTivolaUrlOfAppPage},
        {L"GamePage", QLM_GetTivolaUrlOfGamePage},
        {L"StoreServer", QLM_GetTivolaStoreServerUrl},
        {L"FileUrlPassPhrase", QLM_GetTivolaPassPhrase},
    };
    for (const auto& [key, get] : pages) {
        SCOPED_TRACE(Describe(L"tivola", key));
        // Both sections hold the key, each with its own name in the address, so a read from the
        // wrong section gives a wrong text and not merely an empty one.
        Store(L"live", key, (std::wstring(L"http://live/") + key).c_str());
        Store(L"trial", key, (std::wstring(L"http://trial/") + key).c_str());
        std::wstring out = L"old";
        Store(L"tivola", L"UrlType", nullptr);
        EXPECT_EQ(get(out), 1);
        EXPECT_EQ(out, L"");
        // TRIAL in capitals still finds the section trial, because section names compare without
        // case.
        for (const wchar_t* urlType : {L"live", L"TRIAL"}) {
            Store(L"tivola", L"UrlType", urlType);
            EXPECT_EQ(get(out), 1);
            EXPECT_EQ(out, std::wstring(L"http://") +
                               (urlType == std::wstring(L"live") ? L"live/" : L"trial/") + key);
        }
        for (const wchar_t* urlType : {L"", L"unknown"}) {
            Store(L"tivola", L"UrlType", urlType);
            out = L"old";
            EXPECT_EQ(get(out), 1);
            EXPECT_EQ(out, L"");
        }
    }
}

// Without a settings path nothing is read or written; the option and time getters still
// give 0 and the other getters leave their outputs alone.
TEST_F(ValueKinds, WithoutAPathEverythingFailsAndOutputsFollowTheirKind) {
    // This file exists and holds a value, so the failures below come from the empty path and not
    // from a missing file. The last check reads it again to show that no setter reached it.
    WriteSettings("[config]\nLanguage=zh\nCloseOption=1\n");
    // The functions behind the exported ones are called directly, because they take the file as an
    // argument and the exported ones offer no way to pass an empty path.
    const SettingsFile none{std::string()};
    const Setting key{L"config", L"Language"};

    wchar_t buffer[8] = L"keep";
    EXPECT_EQ(GetText(none, key, buffer, 8), 0);
    EXPECT_EQ(std::wstring(buffer), L"keep");
    std::wstring folder = L"keep";
    EXPECT_EQ(GetFolder(none, key, folder), 0);
    EXPECT_EQ(folder, L"keep");
    int value = 7;
    EXPECT_EQ(GetInteger(none, key, &value), 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(GetFlag(none, key, &value), 0);
    EXPECT_EQ(value, 7);
    // The variable still holds 7 from the calls before, so the 0 seen afterwards was set by the
    // getter although it failed.
    EXPECT_EQ(GetOption(none, {L"options", L"CloseOption"}, &value), 0);
    EXPECT_EQ(value, 0);
    value = 7;
    EXPECT_EQ(GetFirmwareOption(none, key, &value), 0);
    EXPECT_EQ(value, 0);
    SettingTime time{1, 2, 3, 4, 5};
    EXPECT_EQ(GetTime(none, key, &time), 0);
    EXPECT_TRUE(time == SettingTime{});
    SYSTEMTIME day{};
    day.wYear = 7;
    EXPECT_EQ(GetDate(none, key, &day), 0);
    EXPECT_EQ(day.wYear, 7);
    int count = 7;
    EXPECT_EQ(GetList(none, key, buffer, 8, &count), 0);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(LookupModel(none, L"MPL", L"x", buffer, 8), 0);
    // A missing path and an unknown UrlType differ: the first gives 0 and leaves the text alone,
    // the second gives 1 and empties it.
    EXPECT_EQ(GetStorePageAddress(none, L"HomePage", folder), 0);
    EXPECT_EQ(folder, L"keep");

    EXPECT_EQ(SetText(none, key, L"en"), 0);
    EXPECT_EQ(SetInteger(none, key, 1), 0);
    EXPECT_EQ(SetFlag(none, key, 1), 0);
    const SettingTime when{2024, 1, 1, 0, 0};
    EXPECT_EQ(SetTime(none, key, &when), 0);
    EXPECT_EQ(SetDate(none, key, &day), 0);
    EXPECT_EQ(Stored(L"config", L"Language"), L"zh");
}

}  // namespace
}  // namespace vexa::settings::test
