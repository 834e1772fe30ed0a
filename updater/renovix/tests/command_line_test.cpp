// Renovix's command line as a table, and the program ending without a window when a required
// argument is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/base/process.h"
#include "testsupport/temp_folders.h"
#include "updater/renovix/command_line.h"

namespace vexa::renovix {
namespace {

// One row of the table. `expected` is compared only when `error` is nullopt, so rows that must
// fail leave it empty.
struct LineCase {
    const char* name;
    std::vector<std::wstring> tokens;
    UpdateArguments expected;
    std::optional<std::string> error;
};

// The parsed form of FullTokens(). The two must be changed together, because the good rows build
// their tokens from one and their expectation from the other.
UpdateArguments Full() {
    UpdateArguments a;
    a.app = L"VexaPhoneZunari";
    a.ver = L"1.0.1.0";
    a.url = L"http://h/m.xml";
    a.d = L"/opt/vexa";
    return a;
}

std::vector<std::wstring> FullTokens() {
    return {L"-app", L"VexaPhoneZunari", L"-ver", L"1.0.1.0",
            L"-url", L"http://h/m.xml",  L"-d",   L"/opt/vexa"};
}

// The extra tokens go after the required ones, so a repeated flag such as "-ver" comes second and
// shows which value wins.
std::vector<std::wstring> With(std::vector<std::wstring> more) {
    auto tokens = FullTokens();
    tokens.insert(tokens.end(), more.begin(), more.end());
    return tokens;
}

// Each row runs through ParseUpdateArguments and then ArgumentsError: parsing returns a result
// even for a bad line, and the second call judges it.
TEST(CommandLine, ReadsFlagsAndTheirValues) {
    UpdateArguments proxied = Full();
    proxied.x = L"10.0.0.1:8080";
    proxied.credentialsOnInput = true;
    // In "-x -U user:pw" the flag -U follows -x at once, so x stays empty instead of taking "-U"
    // as its value. "user:pw" is not "-", so the credentials are marked as refused and none are
    // expected from input.
    UpdateArguments noProxy = Full();
    noProxy.credentialsRefused = true;
    UpdateArguments later = Full();
    later.ver = L"2.0";
    UpdateArguments lang = Full();
    lang.lang = L"RenovixCn.dll";
    // In the row with "-q", the unknown flag stops -app from waiting for its value.
    // "VexaPhoneZunari" is then a stray value, and app counts as missing although the name is on
    // the line.
    const std::vector<LineCase> cases = {
        {"all required", FullTokens(), Full(), std::nullopt},
        {"proxy and credentials from input", With({L"-x", L"10.0.0.1:8080", L"-U", L"-"}), proxied,
         std::nullopt},
        {"-x -U v leaves x empty", With({L"-x", L"-U", L"user:pw"}), noProxy, std::nullopt},
        {"a later value replaces", With({L"-ver", L"2.0"}), later, std::nullopt},
        {"a stray value is ignored", With({L"stray", L"-lang", L"RenovixCn.dll"}), lang,
         std::nullopt},
        {"unknown flag ends the wait",
         {L"-app", L"-q", L"VexaPhoneZunari", L"-ver", L"1", L"-url", L"u", L"-d", L"/x"},
         {},
         "[app] argument not supplied."},
        {"names are case-sensitive",
         {L"-App", L"VexaPhoneZunari", L"-ver", L"1.0.1.0", L"-url", L"u", L"-d", L"/x"},
         {},
         "[app] argument not supplied."},
        {"ver missing",
         {L"-app", L"a", L"-url", L"u", L"-d", L"/x"},
         {},
         "[ver] argument not supplied."},
        {"url missing",
         {L"-app", L"a", L"-ver", L"1", L"-d", L"/x"},
         {},
         "[url] argument not supplied."},
        {"d missing",
         {L"-app", L"a", L"-ver", L"1", L"-url", L"u"},
         {},
         "[d] argument not supplied."},
        {"ver names a folder",
         {L"-app", L"a", L"-ver", L"../../x", L"-url", L"u", L"-d", L"/x"},
         {},
         "[ver] argument is no version (digits and dots only)."},
        {"app is a plain name",
         {L"-app", L"../sh", L"-ver", L"1", L"-url", L"u", L"-d", L"/x"},
         {},
         "[app] argument is no plain file name."},
        {"d is absolute",
         {L"-app", L"a", L"-ver", L"1", L"-url", L"u", L"-d", L"rel"},
         {},
         "[d] argument is no absolute folder."},
    };
    for (const LineCase& c : cases) {
        // All rows share the same checks, so the name is what tells a failing row from the others.
        SCOPED_TRACE(c.name);
        const UpdateArguments parsed = ParseUpdateArguments(c.tokens);
        // Checks both ways: a good row must give no error, and a bad row must give exactly this
        // text.
        EXPECT_EQ(ArgumentsError(parsed), c.error);
        if (!c.error) {
            EXPECT_EQ(parsed.app, c.expected.app);
            EXPECT_EQ(parsed.ver, c.expected.ver);
            EXPECT_EQ(parsed.url, c.expected.url);
            EXPECT_EQ(parsed.d, c.expected.d);
            EXPECT_EQ(parsed.lang, c.expected.lang);
            EXPECT_EQ(parsed.x, c.expected.x);
            EXPECT_EQ(parsed.credentialsOnInput, c.expected.credentialsOnInput);
            EXPECT_EQ(parsed.credentialsRefused, c.expected.credentialsRefused);
        }
    }
}

// The command line is complete but for the case of "-App", so the missing app is the one thing
// that can end the program early.
TEST(CommandLine, AMissingArgumentEndsTheProgramWithoutAWindow) {
    test::TempFolders folders;
    // VEXA_BIN_DIR must name the folder of the built program; a std::string cannot be made from
    // the null that getenv gives for an unset variable.
    const std::string program = std::string(std::getenv("VEXA_BIN_DIR")) + "/Renovix";
    // No display at all: a window would fail to open, so a clean end shows none was tried.
    const platform::RunResult run =
        platform::RunAndCapture({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                 "QT_QPA_PLATFORM=xcb", program, "-App", "VexaPhoneZunari", "-ver",
                                 "1.0.1.0", "-url", "http://127.0.0.1:9/m", "-d", "/tmp"}, 60000);
    // The exit code means something only if the program ran, so the test stops here otherwise.
    ASSERT_TRUE(run.started);
    // A dialog that ends without OK also gives 1, so the code alone does not prove the reason; the
    // log lines below do.
    EXPECT_EQ(run.exitCode, 1);
    const std::string log =
        test::TempFolders::ReadFile(folders.programFolder() + "/log/Renovix.log");
    // This line is written before the arguments are parsed, so finding it shows that logging was
    // already up when the error came.
    EXPECT_NE(log.find(">>>>>>Renovix application started."), std::string::npos);
    EXPECT_NE(log.find("[app] argument not supplied."), std::string::npos);
}

}  // namespace
}  // namespace vexa::renovix
