// The proxy record of section [internet], its password protected for the current user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>

#include "outside/jotter/jotter.h"
#include "platform/base/user_secret.h"
#include "settings/QLM.h"
#include "settings/tests/settings_fixture.h"

namespace vexa::settings::test {
namespace {

InternetSettings Record(int usage, const std::wstring& server, int port,
                        const std::wstring& account, const std::wstring& password) {
    InternetSettings record{};
    record.proxyUsage = usage;
    // The record starts as all zeros and at most 255 of the 256 characters are filled, so the last
    // one stays the terminating null even when a longer text is passed.
    std::wcsncpy(record.proxyServer, server.c_str(), 255);
    record.proxyPort = port;
    std::wcsncpy(record.proxyAccount, account.c_str(), 255);
    std::wcsncpy(record.proxyPassword, password.c_str(), 255);
    return record;
}

// A record whose every field holds something, to see which fields a read sets.
InternetSettings Filled() {
    // No case expects any of these values, and usage 9 is outside the stored range 0 to 3, so a
    // field that a read leaves untouched shows up as a mismatch.
    return Record(9, L"old server", 99, L"old account", L"old password");
}

struct Expected {
    int usage;
    std::wstring server;
    int port;
    std::wstring account;
    std::wstring password;
};

// Compares texts up to their null instead of whole fields, because a read may empty a field by
// setting just its first character and leave the old ones behind it.
void ExpectRecord(const InternetSettings& r, const Expected& e) {
    EXPECT_EQ(r.proxyUsage, e.usage);
    EXPECT_EQ(std::wstring(r.proxyServer), e.server);
    EXPECT_EQ(r.proxyPort, e.port);
    EXPECT_EQ(std::wstring(r.proxyAccount), e.account);
    EXPECT_EQ(std::wstring(r.proxyPassword), e.password);
}

class ProxySettings : public SettingsTest {
  protected:
    // The log has to run before a record is read or written, since a password that cannot be
    // opened or protected is reported there.
    void SetUp() override { ASSERT_EQ(LOG_Init(), 1); }
    void TearDown() override { LOG_Free(); }

    std::string Log() const {
        return vexa::test::TempFolders::ReadFile(folders_.programFolder() + "/log/qlm_tests.log");
    }
    std::wstring StoredPassword() const {
        return Stored(L"internet", L"ProxyPassword").value_or(L"(missing)");
    }
};

// The usage decides what reaches the file: 0 keeps nothing, 1 keeps the account and password, 2
// and 3 add the server and port. What is not kept is written as the empty text or port 0, which
// also wipes a value stored before. Usages 7 and -1 lie outside 0 to 3 and are stored as 0.
TEST_F(ProxySettings, WritingStoresWhatEachUsageKeeps) {
    struct Case {
        InternetSettings record;
        const wchar_t* usage;
        const wchar_t* server;
        const wchar_t* port;
        const wchar_t* account;
        bool password;
    };
    const Case cases[] = {
        {Record(0, L"proxy", 8080, L"me", L"pw"), L"0", L"", L"0", L"", false},
        {Record(7, L"proxy", 8080, L"me", L"pw"), L"0", L"", L"0", L"", false},
        {Record(-1, L"proxy", 8080, L"me", L"pw"), L"0", L"", L"0", L"", false},
        {Record(1, L"proxy", 8080, L"me", L"pw"), L"1", L"", L"0", L"me", true},
        {Record(2, L"proxy", 8080, L"me", L"pw"), L"2", L"proxy", L"8080", L"me", true},
        {Record(3, L"proxy", -5, L"me", L"pw"), L"3", L"proxy", L"-5", L"me", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.proxyUsage);
        EXPECT_EQ(QLM_SetInternetSettings(&c.record), 1);
        EXPECT_EQ(Stored(L"internet", L"ProxyUsage"), c.usage);
        EXPECT_EQ(Stored(L"internet", L"ProxyServer"), c.server);
        EXPECT_EQ(Stored(L"internet", L"ProxyPort"), c.port);
        EXPECT_EQ(Stored(L"internet", L"ProxyAccount"), c.account);
        if (c.password) {
            EXPECT_TRUE(StoredPassword().starts_with(L"enc1:")) << StoredPassword();
        } else {
            EXPECT_EQ(StoredPassword(), L"");
        }
    }
}

TEST_F(ProxySettings, ReadingGivesBackWhatEachUsageKept) {
    struct Case {
        InternetSettings written;
        Expected read;
    };
    // An umlaut, a space, an equals sign and two Chinese characters: a wrong conversion to or from
    // UTF-8 around the protecting would change the text.
    const std::wstring password = L"p\u00E4ss w=rd \u5BC6\u7801";
    const Case cases[] = {
        {Record(0, L"proxy", 8080, L"me", password), {0, L"", 0, L"", L""}},
        {Record(1, L"proxy", 8080, L"me", password), {1, L"", 0, L"me", password}},
        {Record(2, L"proxy.lan", 3128, L"me", password), {2, L"proxy.lan", 3128, L"me", password}},
        {Record(3, L"10.0.0.1", 80, L"\u7528\u6237", L""),
         {3, L"10.0.0.1", 80, L"\u7528\u6237", L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.proxyUsage);
        ASSERT_EQ(QLM_SetInternetSettings(&c.written), 1);
        InternetSettings read = Filled();
        EXPECT_EQ(QLM_GetInternetSettings(&read), 1);
        ExpectRecord(read, c.read);
    }
    EXPECT_EQ(Log().find("ss w=rd"), std::string::npos);
}

// The file is laid down as raw text, so it can hold what the setter does not write, such as usage
// 01. The port is read digit by digit up to the first other character: 8080abc gives 8080, while
// abc80 and -80 stop at once and give 0.
TEST_F(ProxySettings, ReadingFollowsTheStoredTexts) {
    struct Case {
        const char* file;
        Expected read;
    };
    const Case cases[] = {
        // A missing section or usage, and any usage text but exactly 1, 2 or 3: usage 0.
        {"", {0, L"", 0, L"", L""}},
        {"[internet]\nProxyServer=s\nProxyAccount=a\n", {0, L"", 0, L"", L""}},
        {"[internet]\nProxyUsage=01\nProxyServer=s\nProxyAccount=a\n", {0, L"", 0, L"", L""}},
        {"[internet]\nProxyUsage=2.0\nProxyServer=s\n", {0, L"", 0, L"", L""}},
        {"[internet]\nProxyUsage=4\nProxyServer=s\n", {0, L"", 0, L"", L""}},
        // Usage 1 ignores a stored server and port.
        {"[internet]\nProxyUsage= 1 \nProxyServer=s\nProxyPort=80\nProxyAccount=a\n"
         "ProxyPassword=legacy\n",
         {1, L"", 0, L"a", L"legacy"}},
        // The port is the number at the start of its text.
        {"[internet]\nProxyUsage=2\nProxyServer=s\nProxyPort=8080abc\n", {2, L"s", 8080, L"", L""}},
        {"[internet]\nProxyUsage=3\nProxyServer=s\nProxyPort=abc80\n", {3, L"s", 0, L"", L""}},
        {"[internet]\nProxyUsage=3\nProxyServer=s\nProxyPort=-80\n", {3, L"s", 0, L"", L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteSettings(c.file);
        InternetSettings read = Filled();
        EXPECT_EQ(QLM_GetInternetSettings(&read), 1);
        ExpectRecord(read, c.read);
    }
}

// The server and account are cut by the read itself, whose room of 255 includes the null. The
// password is read with room for 4096, as its protected form is longer than the clear text, and is
// cut to 254 after opening.
TEST_F(ProxySettings, LongTextsReadAsTheirFirst254Characters) {
    const std::wstring text(300, L'\u5BC6');
    // The three bytes are the UTF-8 form of U+5BC6, so a line holds 300 characters in 900 bytes. A
    // limit counted in bytes would keep 84 whole characters instead of 254.
    const std::string utf8Line = [] {
        std::string line;
        for (int i = 0; i < 300; ++i) {
            line += "\xE5\xAF\x86";
        }
        return line;
    }();
    WriteSettings("[internet]\nProxyUsage=2\nProxyServer=" + utf8Line + "\nProxyPort=1\n" +
                  "ProxyAccount=" + utf8Line + "\nProxyPassword=" + utf8Line + "\n");
    InternetSettings read{};
    EXPECT_EQ(QLM_GetInternetSettings(&read), 1);
    ExpectRecord(read, {2, text.substr(0, 254), 1, text.substr(0, 254), text.substr(0, 254)});

    // The longest password a record holds, protected, still fits what the reader takes in.
    const InternetSettings longest = Record(1, L"", 0, L"a", text.substr(0, 255));
    // 255 characters go in and 254 come back: the field has room for 255 and a null, so all of
    // them are protected and stored, and the reader drops the last one after opening.
    ASSERT_EQ(QLM_SetInternetSettings(&longest), 1);
    read = {};
    EXPECT_EQ(QLM_GetInternetSettings(&read), 1);
    EXPECT_EQ(std::wstring(read.proxyPassword), text.substr(0, 254));
}

TEST_F(ProxySettings, AClearTextPasswordOfAnOlderVersionIsProtectedAtTheNextWrite) {
    WriteSettings("[internet]\nProxyUsage=1\nProxyAccount=me\nProxyPassword=old secret\n");
    InternetSettings read{};
    EXPECT_EQ(QLM_GetInternetSettings(&read), 1);
    ExpectRecord(read, {1, L"", 0, L"me", L"old secret"});

    // Writing back the record just read is enough to protect the password, since the setter
    // protects any password that is not empty without looking at the stored one.
    ASSERT_EQ(QLM_SetInternetSettings(&read), 1);
    const std::wstring stored = StoredPassword();
    EXPECT_TRUE(stored.starts_with(L"enc1:")) << stored;
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(SettingsPath()).find("old secret"),
              std::string::npos);
    InternetSettings again{};
    EXPECT_EQ(QLM_GetInternetSettings(&again), 1);
    ExpectRecord(again, {1, L"", 0, L"me", L"old secret"});
}

TEST_F(ProxySettings, APasswordThatCannotBeOpenedReadsEmptyWithOneLogLine) {
    const InternetSettings written = Record(2, L"proxy", 8080, L"me", L"top secret");
    ASSERT_EQ(QLM_SetInternetSettings(&written), 1);
    const std::wstring sealed = StoredPassword();

    // Another user (another key), a lost key and a changed value.
    const auto readWithoutPassword = [&](const char* why) {
        SCOPED_TRACE(why);
        const std::string logBefore = Log();
        const auto linesBefore = std::count(logBefore.begin(), logBefore.end(), '\n');
        InternetSettings read = Filled();
        EXPECT_EQ(QLM_GetInternetSettings(&read), 1);
        ExpectRecord(read, {2, L"proxy", 8080, L"me", L""});
        const std::string log = Log();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), linesBefore + 1) << log;
        EXPECT_NE(log.find("[InternetSettings]"), std::string::npos);
        EXPECT_EQ(log.find("top secret"), std::string::npos);
        EXPECT_EQ(log.find("enc1:"), std::string::npos);
    };
    // Another configuration folder leads the key lookup to a place without this user's key. Once
    // the variable is unset, the first key file is used again.
    setenv("XDG_CONFIG_HOME", (folders_.root() + "/other-user").c_str(), 1);
    readWithoutPassword("another user");
    unsetenv("XDG_CONFIG_HOME");
    // The key is saved before its file is removed and put back afterwards, so the last case fails
    // through the changed text alone.
    const std::string key = vexa::test::TempFolders::ReadFile(platform::UserSecretKeyFile());
    std::filesystem::remove(platform::UserSecretKeyFile());
    readWithoutPassword("lost key");
    folders_.WriteFile("home/.config/VexaPhoneZunari/user.key", key);
    std::wstring changed = sealed;
    // Position 12 lies behind the five characters of the enc1: prefix, so the text still counts as
    // protected. Taking B where an A stands makes sure that the character really changes.
    changed[12] = changed[12] == L'A' ? L'B' : L'A';
    Store(L"internet", L"ProxyPassword", changed.c_str());
    readWithoutPassword("changed value");

    // With the key and the text as they were, the password opens again, so the failed reads left
    // no lasting state behind.
    Store(L"internet", L"ProxyPassword", sealed.c_str());
    InternetSettings read{};
    EXPECT_EQ(QLM_GetInternetSettings(&read), 1);
    EXPECT_EQ(std::wstring(read.proxyPassword), L"top secret");
}

TEST_F(ProxySettings, APasswordThatCannotBeProtectedIsNotStored) {
    const InternetSettings first = Record(1, L"", 0, L"me", L"first");
    ASSERT_EQ(QLM_SetInternetSettings(&first), 1);
    const std::wstring sealed = StoredPassword();
    // The user's configuration folder cannot be made: no key, so no protected password.
    setenv("XDG_CONFIG_HOME", folders_.WriteFile("not-a-folder", "").c_str(), 1);
    const InternetSettings second = Record(2, L"proxy", 3128, L"you", L"second secret");
    // The password is the last of the five writes, so the result is 0 although usage, server, port
    // and account already hold the new values.
    EXPECT_EQ(QLM_SetInternetSettings(&second), 0);
    EXPECT_EQ(Stored(L"internet", L"ProxyUsage"), L"2");  // the writes before it stay
    EXPECT_EQ(Stored(L"internet", L"ProxyAccount"), L"you");
    EXPECT_EQ(StoredPassword(), sealed);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(SettingsPath()).find("second secret"),
              std::string::npos);
    EXPECT_EQ(Log().find("second secret"), std::string::npos);
}

TEST_F(ProxySettings, RefusedWritesAndNullRecords) {
    EXPECT_EQ(QLM_SetInternetSettings(nullptr), 0);
    EXPECT_EQ(QLM_GetInternetSettings(nullptr), 0);
    // A server text with a line break would add keys of its own: the write is refused
    // there, the keys after it stay as they were.
    const InternetSettings evil =
        Record(2, L"proxy\n[config]\nUpdateUrl=http://evil", 1, L"a", L"");
    EXPECT_EQ(QLM_SetInternetSettings(&evil), 0);
    EXPECT_EQ(Stored(L"config", L"UpdateUrl"), std::nullopt);
    EXPECT_EQ(Stored(L"internet", L"ProxyUsage"), L"2");
    EXPECT_EQ(Stored(L"internet", L"ProxyServer"), std::nullopt);
    // Fields without a terminating null are taken whole and nothing beyond them.
    InternetSettings unterminated = Record(2, L"", 1, L"", L"");
    // All 256 characters become s, the last one included, so no null ends the field. The setter's
    // length search stops at the field size and 256 characters are stored, although the reader
    // would keep 254.
    std::wmemset(unterminated.proxyServer, L's', 256);
    EXPECT_EQ(QLM_SetInternetSettings(&unterminated), 1);
    EXPECT_EQ(Stored(L"internet", L"ProxyServer"), std::wstring(256, L's'));
}

}  // namespace
}  // namespace vexa::settings::test
