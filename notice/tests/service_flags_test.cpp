// The service's command line and its autostart entry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "notice/service/autostart_entry.h"
#include "notice/service/service_flags.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::notice::ServiceFlag;

// Only the first argument after the program name decides: {"svc", "-U", "-i"} gives Uninstall and
// the "-i" is ignored. A call without arguments is None, while an empty argument is present and so
// counts as Unknown. "-io" is Unknown too, as letters are not combined.
TEST(ServiceFlags, FirstArgumentWithoutRegardToCase) {
    const struct {
        std::vector<const char*> args;
        ServiceFlag flag;
    } cases[] = {
        {{"svc"}, ServiceFlag::None},
        {{"svc", "-i"}, ServiceFlag::Install},
        {{"svc", "-I"}, ServiceFlag::Install},
        {{"svc", "-u"}, ServiceFlag::Uninstall},
        {{"svc", "-U", "-i"}, ServiceFlag::Uninstall},
        {{"svc", "-o"}, ServiceFlag::InstallAndStart},
        {{"svc", "-O"}, ServiceFlag::InstallAndStart},
        {{"svc", "-x"}, ServiceFlag::Unknown},
        {{"svc", "-io"}, ServiceFlag::Unknown},
        {{"svc", ""}, ServiceFlag::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vexa::notice::ParseServiceFlag(static_cast<int>(c.args.size()), c.args.data()),
                  c.flag)
            << (c.args.size() > 1 ? c.args[1] : "(none)");
    }
}

class AutostartEntryTest : public vexa::test::TempFoldersTest {};

TEST_F(AutostartEntryTest, WrittenOnceAndRemoved) {
    const std::string path = vexa::notice::AutostartEntryPath();
    EXPECT_EQ(path, folders_.homeFolder() + "/.config/autostart/VexaDeviceService.desktop");
    EXPECT_FALSE(vexa::notice::HasAutostartEntry());
    ASSERT_TRUE(vexa::notice::WriteAutostartEntry("/opt/vexa/VexaDeviceService"));
    // The second write has to replace the entry, not append to it; the Exec count below depends on
    // this repeat.
    ASSERT_TRUE(vexa::notice::WriteAutostartEntry("/opt/vexa/VexaDeviceService"));
    const std::string text = vexa::test::TempFolders::ReadFile(path);
    EXPECT_NE(text.find("Exec=\"/opt/vexa/VexaDeviceService\"\n"), std::string::npos) << text;
    // The first and the last match sit at the same position only if there is exactly one Exec
    // line.
    EXPECT_EQ(text.find("Exec="), text.rfind("Exec="));
    EXPECT_TRUE(vexa::notice::RemoveAutostartEntry());
    EXPECT_FALSE(vexa::notice::HasAutostartEntry());
    EXPECT_TRUE(vexa::notice::RemoveAutostartEntry()) << "nothing to remove is no failure";
}

TEST(AutostartEntry, ExecQuotesWhatTheShellWouldRead) {
    // Two layers of escaping meet in the expected text. Inside the quotes a dollar sign,
    // backquote, quote or backslash gets a backslash, and then every backslash is doubled for the
    // desktop file. So $ ends up behind two backslashes, and one backslash in the path becomes
    // four. The space needs nothing beyond the quotes.
    const std::string text = vexa::notice::AutostartEntryText("/home/a b/$x`y\"z\\w/Svc");
    EXPECT_NE(text.find("Exec=\"/home/a b/\\\\$x\\\\`y\\\\\"z\\\\\\\\w/Svc\"\n"), std::string::npos)
        << text;
}

}  // namespace
