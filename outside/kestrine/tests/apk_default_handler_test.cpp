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

constexpr char kOurs[] = "application/vnd.android.package-archive=VexaInstorix.desktop;";

TEST(ApkDefaultHandler, EditsOnlyTheApkDefault) {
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
    };
    for (const auto& c : cases) {
        const std::string result = WithApkDefault(c.list, c.enable);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(NamesApkDefault(result), c.enable) << c.name;
    }
    EXPECT_FALSE(NamesApkDefault(std::string("[Added Associations]\n") + kOurs + "\n"));
}

TEST(ApkDefaultHandler, KestrineSetsAndRemovesTheUsersDefault) {
    test::TempFolders folders;
    const std::string program = std::string(std::getenv("VEXA_BIN_DIR")) + "/Kestrine";
    const std::string list = std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list";
    folders.WriteFile("home/.config/mimeapps.list",
                      "[Default Applications]\ntext/html=web.desktop;\n");
    ASSERT_EQ(platform::UserMimeAppsList(), list);

    EXPECT_TRUE(platform::RunAndCapture({program, "-i"}, 60000).Succeeded());
    EXPECT_TRUE(IsApkDefault());
    EXPECT_NE(test::TempFolders::ReadFile(list).find("text/html=web.desktop;"), std::string::npos);

    EXPECT_TRUE(platform::RunAndCapture({program, "-u"}, 60000).Succeeded());
    EXPECT_FALSE(IsApkDefault());
    EXPECT_EQ(test::TempFolders::ReadFile(list),
              "[Default Applications]\ntext/html=web.desktop;\n");

    EXPECT_EQ(platform::RunAndCapture({program, "-x"}, 60000).exitCode, 2);
}

}  // namespace
}  // namespace vexa::kestrine
