// The helpers of CCommonUtil for windows and the desktop: the default browser, the repeated
// mouse move and the element updates a worker posts to its dialog.
#include <QCursor>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/common_util.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/popup_driver.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

using vexa::text::Utf8ToWide;

// Points the XDG variables and PATH into the temporary folder, so the lookup meets the handlers
// and programs a test writes there and not those of the machine. Tests build a choice from three
// pieces: a program, a desktop file that runs it and a list that names the desktop file.
class DefaultBrowserTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS", "PATH"}) {
            const char* value = std::getenv(name);
            // Copied into a string at once, since the setenv calls below may invalidate what
            // getenv returned. An unset variable is kept as nullopt, so TearDown can unset it
            // again instead of leaving it empty.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (folders_.root() + "/config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (folders_.root() + "/etc").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folders_.root() + "/data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (folders_.root() + "/share").c_str(), 1);
        ::setenv("PATH", (folders_.root() + "/bin").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        }
    }
    std::string Program(const std::string& relative) {
        const std::string path = folders_.WriteFile(relative, "#!/bin/sh\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }
    // Writes a list with two handlers. No test here creates other.desktop, so a result can come
    // only from the first name.
    void Handler(const std::string& list, const std::string& desktopFile) {
        folders_.WriteFile(list, "[Default Applications]\nx-scheme-handler/http=" + desktopFile +
                                     ";other.desktop;\n");
    }
    void DesktopFile(const std::string& relative, const std::string& exec) {
        folders_.WriteFile(relative, "[Desktop Entry]\nName=Web\nExec=" + exec + "\n");
    }
    // The expected result when nothing is configured depends on the machine: this absolute path
    // lies outside the replaced variables, so it is looked up here as well.
    std::wstring SystemBrowser() const {
        return ::access("/usr/bin/x-www-browser", X_OK) == 0 ? L"/usr/bin/x-www-browser" : L"";
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(DefaultBrowserTest, IsTheProgramOfTheHttpHandlerTheUserChose) {
    EXPECT_EQ(CCommonUtil::GetDefaultBrowserPath(), SystemBrowser()) << "no choice anywhere";

    // The folder name holds a blank, so the Exec line must quote the path, and neither the quotes
    // nor the %u may end up in the result.
    const std::string system = Program("share/web browser/web");
    Handler("etc/mimeapps.list", "system-web.desktop");
    DesktopFile("share/applications/system-web.desktop", "\"" + system + "\" %u");
    EXPECT_EQ(CCommonUtil::GetDefaultBrowserPath(), Utf8ToWide(system)) << "quoted, with a blank";

    // The user's list in config now stands beside the system's in etc and must win. Its Exec has a
    // bare name, which has to be resolved through PATH to bin/my-web.
    const std::string mine = Program("bin/my-web");
    Handler("config/mimeapps.list", "my-web.desktop");
    DesktopFile("data/applications/my-web.desktop", "my-web --new-window %u");
    EXPECT_EQ(CCommonUtil::GetDefaultBrowserPath(), Utf8ToWide(mine)) << "found on PATH";

    DesktopFile("data/applications/my-web.desktop", "gone-web %u");
    EXPECT_EQ(CCommonUtil::GetDefaultBrowserPath(), Utf8ToWide(system))
        << "a handler without its program gives way to the next choice";

    // Seen from data/applications this path leads to bin/my-web, which does exist, so the name is
    // turned down for its form and not for a missing file.
    Handler("config/mimeapps.list", "../../bin/my-web");
    EXPECT_EQ(CCommonUtil::GetDefaultBrowserPath(), Utf8ToWide(system))
        << "a handler is a file name, never a path";
}

class WindowHelpersTest : public MainWindowTest {};

TEST_F(WindowHelpersTest, RepostMouseMoveTellsTheWindowWhereThePointerIs) {
    // The pointer is set in screen coordinates. The expected (80, 45) follows from a client area
    // that starts at (50, 50): 130 - 50 and 95 - 50.
    QCursor::setPos(130, 95);
    CCommonUtil::RepostMouseMove(&main_);
    const auto* move = main_.Last(WM_MOUSEMOVE);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->wParam, 0u) << "no buttons";
    EXPECT_EQ(move->lParam, MAKELPARAM(80, 45)) << "in client coordinates";
    CCommonUtil::RepostMouseMove(nullptr);  // nothing to tell
}

TEST_F(WindowHelpersTest, ElementUpdatesFromAWorkerApplyOnTheWindowThread) {
    ASSERT_TRUE(AppStyle()->AttachLayout(main_.GetSafeHwnd(), L"file_replace_wnd"));
    IPlugin* root = GetPluginByName(main_.GetSafeHwnd(), L"file_replace_wnd");
    IPlugin* text = GetPluginByName(main_.GetSafeHwnd(), L"file_replace_tips");
    IPlugin* button = GetPluginByName(main_.GetSafeHwnd(), L"file_replace_wnd_btn_yes");
    ASSERT_TRUE(root && text && button);
    // Disabled first, so that the enabling update has something to change.
    button->SetDisabled(1);
    // Runs on the window's thread as the posted messages are handled; wParam carries the address
    // of the update.
    main_.onMessage = [root](UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        if (message == kElementUpdateMessage) {
            ApplyElementUpdate(*reinterpret_cast<ElementUpdate*>(wParam), root);
        }
        return false;
    };
    // The handle is read before the thread starts, and the lambda copies it with the element
    // pointers, so the worker itself never touches main_.
    const HWND window = main_.GetSafeHwnd();
    std::thread worker([=] {
        PostMessageWithData(
            window, kElementUpdateMessage,
            CCommonUtil::MakeElementUpdate(text, kSetElementText, 0, L"已复制 3 个"));
        PostMessageWithData(window, kElementUpdateMessage,
                            CCommonUtil::MakeElementUpdate(button, kEnableElement, 0, L""));
        PostMessageWithData(window, kElementUpdateMessage,
                            CCommonUtil::MakeElementUpdate(text, kSetElementVisible, 0, L""));
        // No element change is expected for the code 9; the last check makes sure its text did not
        // reach the button.
        PostMessageWithData(window, kElementUpdateMessage,
                            CCommonUtil::MakeElementUpdate(button, 9, 0, L"ignored"));
    });
    // This thread handles no messages while it is blocked in join, so the posts must return
    // without waiting for the window.
    worker.join();
    // The elements are checked only after all four updates, the unknown one included, have reached
    // the window.
    ASSERT_TRUE(WaitFor([this] { return main_.Count(kElementUpdateMessage) == 4; }));
    EXPECT_EQ(std::wstring(text->GetText()), L"已复制 3 个");
    EXPECT_EQ(button->IsDisabled(), 0);
    EXPECT_EQ(Plugin_IsVisible(text), 0);
    EXPECT_NE(std::wstring(button->GetText()), L"ignored");
}

}  // namespace
}  // namespace vexa::app::test
