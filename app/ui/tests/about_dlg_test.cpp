// The about dialog: what it shows, where it opens and how it closes.
#include "app/ui/about_dlg.h"

#include <gtest/gtest.h>

#include "app/ui/common_util.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/popup_driver.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

IPlugin* NodeOf(CWnd& window, const wchar_t* name) {
    return GetPluginByName(window.GetSafeHwnd(), name);
}

std::wstring TextOf(CWnd& window, const wchar_t* name) {
    IPlugin* node = NodeOf(window, name);
    const wchar_t* text = node ? node->GetText() : nullptr;
    return text ? text : L"";
}

class AboutDlgTest : public MainWindowTest {};

TEST_F(AboutDlgTest, ShowsNameVersionAndNoticeCentredOverTheMainWindow) {
    std::wstring title, version, copyright;
    RECT placed{};
    CAbout about;
    WhenOpen<CAbout>([&](CAbout& open) {
        title = open.m_pRoot->GetText();
        version = TextOf(open, about_skin::kVersion);
        copyright = TextOf(open, about_skin::kCopyright);
        open.GetWindowRect(&placed);
        SaveWindow(open, "about_dialog");
        ClickNode(open, NodeOf(open, about_skin::kClose));
    });
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(title, L"VEXA手机祖纳");
    // The test program carries the suite's version, as every built program does.
    EXPECT_EQ(version, vexa::text::Utf8ToWide(VEXA_SUITE_VERSION));
    EXPECT_EQ(version, CModulePath::GetFileVersion());
    EXPECT_EQ(copyright, LoadResString(163));
    EXPECT_FALSE(copyright.empty());
    // 360 x 190 over the main window at (50, 50), 600 x 400.
    EXPECT_EQ(placed, (RECT{170, 155, 530, 345}));
    EXPECT_EQ(about.Shadow(), nullptr) << "the shadow went with the dialog";
}

}  // namespace
}  // namespace vexa::app::test
