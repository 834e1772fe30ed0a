// The texts the debug-bridge client reads and writes: device lists, package names, phone
// shell words, the package manager's verdicts and the install place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korlib/connect/device_list.h"
#include "korlib/connect/install_place.h"
#include "korlib/connect/package_manager_output.h"
#include "korlib/connect/package_name.h"
#include "korlib/connect/phone_shell_quote.h"

namespace {

using Serials = std::vector<std::wstring>;

// The state is compared whole and case-sensitively after a tab, so "devices", "Device" and "c
// device" with its space all drop out. A phone that is offline or unauthorized is left out, and
// the others keep their order.
TEST(DeviceList, KeepsOnlyDevicesThatAreReady) {
    const struct {
        const wchar_t* list;
        Serials serials;
    } cases[] = {
        {L"", {}},
        {L"emulator-5554\toffline\n0123456789\tdevice\n", {L"0123456789"}},
        {L"a\tdevice\nb\tunauthorized\nc\tdevice\n", {L"a", L"c"}},
        {L"127.0.0.1:40001\tdevice", {L"127.0.0.1:40001"}},  // last line without LF
        {L"a\tdevices\nb\tDevice\nc device\n\n", {}},        // the state must be exactly "device"
        {L"\u4E2D\tdevice\n", {L"\u4E2D"}},
        {L"\tdevice\na\tdevice\n", {L"a"}},  // no serial, no device
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDeviceList(c.list), c.serials) << c.list;
    }
}

// Of 40 ready devices the first 32, serial0 to serial31, are kept in order and the remaining eight
// are dropped.
TEST(DeviceList, StopsAtThirtyTwoDevices) {
    std::wstring list;
    for (int i = 0; i < 40; ++i) {
        list += L"serial" + std::to_wstring(i) + L"\tdevice\n";
    }
    const Serials serials = ParseDeviceList(list);
    ASSERT_EQ(serials.size(), 32u);
    EXPECT_EQ(serials.front(), L"serial0");
    EXPECT_EQ(serials.back(), L"serial31");
}

// A name needs at least two segments joined by single dots. Each begins with an ASCII letter and
// goes on with letters, digits or underscores, so Com.Vexa_2.x9 passes while com._vexa fails on
// the first character after its dot.
TEST(PackageName, FollowsTheAndroidRule) {
    const struct {
        const wchar_t* name;
        bool valid;
    } cases[] = {
        {L"com.vexa.zunaria", true},
        {L"com.vexa.zunaria.apk", true},
        {L"a.b", true},
        {L"Com.Vexa_2.x9", true},
        {L"", false},
        {L"vexa", false},  // one segment
        {L".com.vexa", false},
        {L"com..vexa", false},
        {L"com.vexa.", false},
        {L"com.2vexa", false},  // a segment starts with a letter
        {L"com._vexa", false},
        {L"com.vexa-app", false},
        {L"com.vexa;reboot", false},
        {L"com.vexa reboot", false},
        {L"com.vexa'x", false},
        {L"com.v\u00E9xa", false},  // ASCII letters only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidPackageName(c.name), c.valid) << c.name;
    }
}

// Between single quotes the shell takes every character literally, so only the quote itself needs
// work: it closes the word, adds an escaped quote and opens it again, four characters in all. A
// text of two quotes thus becomes 1 + 4 + 4 + 1 = 10 characters, and empty text still yields a
// word.
TEST(PhoneShellQuote, MakesOneWordOfAnyText) {
    const struct {
        const wchar_t* text;
        const wchar_t* quoted;
    } cases[] = {
        {L"/data/local/tmp/a.apk", L"'/data/local/tmp/a.apk'"},
        {L"", L"''"},
        {L"/sdcard/my app; reboot.apk", L"'/sdcard/my app; reboot.apk'"},
        {L"/sdcard/$(id)`x`\"y\".apk", L"'/sdcard/$(id)`x`\"y\".apk'"},
        {L"/sdcard/it's.apk", L"'/sdcard/it'\\''s.apk'"},
        {L"''", L"''\\'''\\'''"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteForPhoneShell(c.text), c.quoted) << c.text;
    }
}

// A result of kPending means that more output is needed. Only what follows the .apk path is
// searched for a verdict, so the x in /sdcard/[x].apk is not taken for the code. Failure counts
// once its closing bracket is there, even with nothing between the brackets.
TEST(PackageManagerOutput, InstallVerdicts) {
    using R = PackageManagerResult;
    const struct {
        const char* output;
        R result;
        const wchar_t* failureText;
    } cases[] = {
        {"", R::kPending, L""},
        {"\tpkg: /data/local/tmp/a.apk\r\n", R::kPending, L""},
        {"\tpkg: /data/local/tmp/a.apk\r\nSuccess", R::kSuccess, L""},
        {"\tpkg: /data/local/tmp/a.apk\r\nFailure [INSTALL_FAILED_OLDER_SDK]\r\n", R::kFailure,
         L"INSTALL_FAILED_OLDER_SDK"},
        // The code is complete only with its closing bracket.
        {"\tpkg: /data/local/tmp/a.apk\r\nFailure [INSTALL_FAILED", R::kPending, L""},
        {"\tpkg: /data/local/tmp/a.apk\r\nFailure", R::kPending, L""},
        // Brackets in the path are not the code.
        {"\tpkg: /sdcard/[x].apk\r\nFailure [INSTALL_FAILED_INVALID_APK]", R::kFailure,
         L"INSTALL_FAILED_INVALID_APK"},
        {"\tpkg: /sdcard/[x].apk\r\nFailure [", R::kPending, L""},
        // Without the .apk path in front, neither word counts.
        {"Success\r\n", R::kPending, L""},
        {"Failure [INSTALL_FAILED_DEXOPT]\r\n", R::kPending, L""},
        {"\tpkg: /a.apk\r\nFailure []", R::kFailure, L""},
    };
    for (const auto& c : cases) {
        const InstallOutputVerdict verdict = ReadInstallOutput(c.output);
        EXPECT_EQ(verdict.result, c.result) << c.output;
        EXPECT_EQ(verdict.failureText, c.failureText) << c.output;
    }
    EXPECT_TRUE(InstallOutputNamesPackage("\tpkg: /a.apk"));
    EXPECT_FALSE(InstallOutputNamesPackage("Error: no package specified"));
}

TEST(PackageManagerOutput, UninstallVerdicts) {
    using R = PackageManagerResult;
    // No package line has to come first here, unlike with an install, and a word cut short stays
    // pending because its rest may still arrive.
    EXPECT_EQ(ReadUninstallOutput(""), R::kPending);
    EXPECT_EQ(ReadUninstallOutput("Succ"), R::kPending);
    EXPECT_EQ(ReadUninstallOutput("Success\r\n"), R::kSuccess);
    EXPECT_EQ(ReadUninstallOutput("Failure [DELETE_FAILED_INTERNAL_ERROR]"), R::kFailure);
}

TEST(InstallPlace, FollowsTheFreeStorage) {
    using P = InstallPlace;
    constexpr std::uint64_t MiB = 1 << 20;
    const auto figures = [](std::uint64_t dataFree, std::uint64_t dataTotal, bool mounted,
                            std::uint64_t sdFree) {
        return std::optional<PhoneStorageFigures>({dataFree, dataTotal, mounted, sdFree});
    };
    const struct {
        std::optional<PhoneStorageFigures> figures;
        // With 1000 MiB in total, 101 MiB free keeps this order in phone memory, while 100 MiB or
        // a single byte sends it to the card.
        P memoryFirst;
        // The card needs more than 10 MiB free: exactly 10 MiB falls back to phone memory, and one
        // byte more is enough.
        P sdCardFirst;
        // The second try goes to the card only when there are figures and their mounted flag is
        // true; nullopt means no second try.
        std::optional<P> memoryFirstRetry;
    } cases[] = {
        {std::nullopt, P::kPhoneMemory, P::kPhoneMemory, std::nullopt},
        {figures(0, 1000 * MiB, true, 0), P::kPhoneMemory, P::kPhoneMemory, P::kSdCard},
        {figures(101 * MiB, 1000 * MiB, true, 11 * MiB), P::kPhoneMemory, P::kSdCard, P::kSdCard},
        {figures(100 * MiB, 1000 * MiB, true, 10 * MiB), P::kSdCard, P::kPhoneMemory, P::kSdCard},
        {figures(1, 1000 * MiB, false, 10 * MiB + 1), P::kSdCard, P::kSdCard, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseMemoryFirst(c.figures), c.memoryFirst);
        EXPECT_EQ(ChooseSdCardFirst(c.figures), c.sdCardFirst);
        EXPECT_EQ(RetryPlace(false, c.figures), c.memoryFirstRetry);
        // The card-first order retries in phone memory in every row, even without figures.
        EXPECT_EQ(RetryPlace(true, c.figures), P::kPhoneMemory);
    }
}

}  // namespace
