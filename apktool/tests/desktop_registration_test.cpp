// The install tool's desktop entry, written and removed through the real program with the
// user's folders in a temporary tree.
#include "apktool/core/desktop_registration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/desktop_entries.h"
#include "platform/base/process.h"
#include "testsupport/temp_folders.h"

namespace {

TEST(InstallToolEntry, RegisteringTwiceLeavesOneEntryAndUnregisteringRemovesIt) {
    vexa::test::TempFolders folders;
    const std::string program = std::string(std::getenv("VEXA_BIN_DIR")) + "/Instorix";
    const std::string entry = vexa::platform::UserApplicationsFolder() + "/VexaInstorix.desktop";

    // The second run must succeed over the entry left by the first, replacing it and not adding
    // another.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(vexa::platform::RunAndCapture({program, "--register"}, 60000).Succeeded());
    }
    // Counts everything in the folder, so a stray temporary or backup file would fail the test
    // too.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(vexa::platform::UserApplicationsFolder()),
                      std::filesystem::directory_iterator()),
        1);
    const std::string text = vexa::test::TempFolders::ReadFile(entry);
    EXPECT_NE(text.find("MimeType=application/vnd.android.package-archive;\n"), std::string::npos);
    // The path expected is in the test's program folder, not the build folder the binary was
    // started from. "%f" makes the desktop pass a single file.
    EXPECT_NE(text.find("Exec=\"" + folders.programFolder() + "/Instorix\" %f\n"),
              std::string::npos);

    ASSERT_TRUE(vexa::platform::RunAndCapture({program, "--unregister"}, 60000).Succeeded());
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Called in this process after the entry is gone: removing nothing counts as success.
    EXPECT_TRUE(vexa::instorix::UnregisterInstallTool()) << "nothing left to remove";
}

}  // namespace
