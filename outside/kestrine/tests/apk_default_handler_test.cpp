// The ".apk" default in the user's mimeapps.list: the edits as a table, and the Kestrine
// program on a real list in a temporary home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "outside/kestrine/apk_default_handler.h"
#include "platform/base/desktop_entries.h"
#include "platform/base/process.h"
#include "testsupport/temp_folders.h"

namespace vexa::kestrine {
namespace {

// The full line that enabling writes, spelled out here so that a change to the handler's constants
// makes the tests fail.
constexpr char kOurs[] = "application/vnd.android.package-archive=VexaInstorix.desktop;";
// The key alone, for lines that give it another value or other blanks.
constexpr char kApk[] = "application/vnd.android.package-archive";

using namespace std::string_literals;  // "..."s keeps NUL bytes

// Each row holds a list, the switch and the exact bytes expected back. An empty list gains both
// header and setting. Where another group follows, the setting goes in just before that group's
// header, so it still belongs to the defaults.
TEST(ApkDefaultHandler, EditsOnlyTheApkDefault) {
    // In the NUL row the header counts because its text ends at the first NUL, yet the bytes after
    // it must come back unchanged. In the look-alike row, " old" after the bracket means the line
    // is no header, so the defaults group goes on and the key below it is replaced.
    const struct {
        const char* name;
        std::string list;
        bool enable;
        std::string expected;
    } cases[] = {
        {"empty list, on", "", true, std::string("[Default Applications]\n") + kOurs + "\n"},
        {"other defaults kept, on",
         "[Default Applications]\ntext/html=web.desktop;\n[Added Associations]\nx/y=z.desktop;\n",
         true,
         std::string("[Default Applications]\ntext/html=web.desktop;\n") + kOurs +
             "\n[Added Associations]\nx/y=z.desktop;\n"},
        {"another handler replaced, on",
         "[Default Applications]\napplication/vnd.android.package-archive=other.desktop;\n", true,
         std::string("[Default Applications]\n") + kOurs + "\n"},
        {"ours removed, off",
         std::string("[Default Applications]\ntext/html=web.desktop;\n") + kOurs + "\n", false,
         "[Default Applications]\ntext/html=web.desktop;\n"},
        {"another handler kept, off",
         "[Default Applications]\napplication/vnd.android.package-archive=other.desktop;\n", false,
         "[Default Applications]\napplication/vnd.android.package-archive=other.desktop;\n"},
        {"same key in another group kept, off",
         std::string("[Added Associations]\n") + kOurs + "\n", false,
         std::string("[Added Associations]\n") + kOurs + "\n"},
        // The user's line ends and odd bytes stay as they are.
        {"CRLF lines kept, on", "[Default Applications]\r\ntext/html=web.desktop;\r\n", true,
         std::string("[Default Applications]\r\ntext/html=web.desktop;\r\n") + kOurs + "\n"},
        {"CRLF lines kept, off",
         std::string("[Default Applications]\r\n") + kOurs + "\r\ntext/html=web.desktop;\r\n",
         false, "[Default Applications]\r\ntext/html=web.desktop;\r\n"},
        // The desktop drops one CR before the line end: "]" and a CR is no group header.
        {"header with CR CR LF is none, on", "[Default Applications]\r\r\n", true,
         std::string("[Default Applications]\r\r\n[Default Applications]\n") + kOurs + "\n"},
        {"header after blanks, on",
         std::string("\r  [Default Applications]\t\n") + kApk + "=other.desktop;\n", true,
         std::string("\r  [Default Applications]\t\n") + kOurs + "\n"},
        {"header with NUL bytes after it, on",
         "[Added Associations]\nx/y=z.desktop;\n[Default Applications]\0\0 [D\n"s + kApk +
             "=other.desktop;\n",
         true,
         "[Added Associations]\nx/y=z.desktop;\n[Default Applications]\0\0 [D\n"s + kOurs + "\n"},
        {"look-alike header does not end the group, on",
         std::string("[Default Applications]\n[Added Associations] old\n") + kApk +
             "=other.desktop;\n",
         true, std::string("[Default Applications]\n[Added Associations] old\n") + kOurs + "\n"},
    };
    for (const auto& c : cases) {
        const std::string result = WithApkDefault(c.list, c.enable);
        EXPECT_EQ(result, c.expected) << c.name;
        // Reading back must agree with the switch: on names the install tool, off does not,
        // whether the setting was removed or another handler was there from the start.
        EXPECT_EQ(NamesApkDefault(result), c.enable) << c.name;
        // A second run with the same switch must change nothing, so repeated calls cannot pile up
        // headers or settings.
        EXPECT_EQ(WithApkDefault(result, c.enable), result) << c.name;
    }
    // The right key and value under another group do not make a default.
    EXPECT_FALSE(NamesApkDefault(std::string("[Added Associations]\n") + kOurs + "\n"));
}

// Checks the lookup alone, on lists that WithApkDefault would not write itself. With two settings
// of the key the later one decides, so ours followed by another handler counts as not named, even
// when the group is split in two.
TEST(ApkDefaultHandler, ReadsTheListAsTheDesktopDoes) {
    // Kept as std::string, since two character arrays cannot be joined with "+" in the rows below.
    const std::string ours = std::string(kApk) + "=VexaInstorix.desktop;";
    const std::string other = std::string(kApk) + "=other.desktop;";
    // Blanks before the value are dropped, but two spaces after "VexaInstorix.desktop" stay part
    // of it, so the comparison with the entry's name fails. The last row has no line end after the
    // setting, which must be read all the same.
    const struct {
        const char* name;
        std::string list;
        bool named;
    } cases[] = {
        {"last setting wins", "[Default Applications]\n" + ours + "\n" + other + "\n", false},
        {"repeated group merged, last wins",
         "[Default Applications]\n" + other + "\n[X]\n[Default Applications]\n" + ours + "\n",
         true},
        {"blanks around the equals sign",
         "[Default Applications]\r\n\f" + std::string(kApk) + " \t= VexaInstorix.desktop;\r\n",
         true},
        {"blanks after the value are part of it",
         "[Default Applications]\n" + std::string(kApk) + "=VexaInstorix.desktop  \n", false},
        {"header with CR CR LF is none", "[Default Applications]\r\r\n" + ours + "\n", false},
        {"header with NUL bytes after it", "[Default Applications]\0x\n"s + ours, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamesApkDefault(c.list), c.named) << c.name;
    }
}

// Runs the built program as its own process and checks the result from this one, so the two share
// nothing but the list on disk.
TEST(ApkDefaultHandler, KestrineSetsAndRemovesTheUsersDefault) {
    test::TempFolders folders;
    // Both environment variables must be set, as a std::string cannot be built from a null
    // pointer.
    const std::string program = std::string(std::getenv("VEXA_BIN_DIR")) + "/Kestrine";
    const std::string list = std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list";
    folders.WriteFile("home/.config/mimeapps.list",
                      "[Default Applications]\ntext/html=web.desktop;\n");
    // Stops before the program is started if the lookup leads to some other file, because that is
    // the file the program would rewrite.
    ASSERT_EQ(platform::UserMimeAppsList(), list);

    EXPECT_TRUE(platform::RunAndCapture({program, "-i"}, 60000).Succeeded());
    EXPECT_TRUE(IsApkDefault());
    // Turning the default on must keep the user's other defaults.
    EXPECT_NE(test::TempFolders::ReadFile(list).find("text/html=web.desktop;"), std::string::npos);

    EXPECT_TRUE(platform::RunAndCapture({program, "-u"}, 60000).Succeeded());
    EXPECT_FALSE(IsApkDefault());
    // Off after on gives back the starting text byte for byte: the setting was added as a line of
    // its own at the end of the group and leaves nothing behind.
    EXPECT_EQ(test::TempFolders::ReadFile(list),
              "[Default Applications]\ntext/html=web.desktop;\n");

    // 2 is the exit code for wrong usage, returned before the list is touched; a list that cannot
    // be written gives 1.
    EXPECT_EQ(platform::RunAndCapture({program, "-x"}, 60000).exitCode, 2);
}

}  // namespace
}  // namespace vexa::kestrine
