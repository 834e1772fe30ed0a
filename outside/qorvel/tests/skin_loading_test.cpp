/*
 * Loads skin descriptions and checks what comes out: resources found by name and kind, refusals
 * with their reason, the colours that styles paint, and the matching of name patterns. The shared
 * test skin is loaded once and serves the tests that open a window, where styles are judged by
 * pixels of a grabbed picture. The broken descriptions are written to temporary folders instead,
 * and their reasons are read back from the log, so logging must be started before they are loaded.
 */
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <string>

#include "outside/jotter/jotter.h"
#include "outside/qorvel/qorvel.h"
#include "outside/qorvel/tests/skin_window.h"
#include "testsupport/temp_folders.h"

namespace qorvel::test {
namespace {

// Widens byte by byte without decoding, so it suits only ASCII text such as the paths built here.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

TEST(SkinLoading, LoadsFontsLayoutsAndIncludedStyles) {
    IStyle* style = TestSkin();
    ASSERT_NE(style, nullptr);
    const std::wstring folder = style->GetSkinFolder();
    // Only the end is compared, because the front depends on the source folder given by the
    // environment.
    EXPECT_TRUE(folder.ends_with(L"/outside/qorvel/tests/skins/basic")) << folder.size();

    IResource* font =
        style->GetResourceManager()->GetResource(L"font_default", QORVEL_RESOURCE_FONT);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetFontHandle(), nullptr);
    EXPECT_EQ(font->GetFontHandle()->font.pixelSize(), 12);
    EXPECT_EQ(style->GetResourceManager()->GetResource(L"font_default", QORVEL_RESOURCE_FONT), font)
        << "one resource object per name";
    EXPECT_TRUE(style->GetResourceManager()
                    ->GetResource(L"font_big", QORVEL_RESOURCE_FONT)
                    ->GetFontHandle()
                    ->font.bold());
    EXPECT_EQ(style->GetResourceManager()->GetResource(L"font_none", QORVEL_RESOURCE_FONT),
              nullptr);
    // The kind is part of the lookup: a name that exists as a font is not found under another
    // kind.
    EXPECT_EQ(style->GetResourceManager()->GetResource(L"font_default", 1), nullptr);

    // A style of the included file is found when a layout uses it: the button is painted blue.
    SkinWindow window;
    ASSERT_TRUE(window.Open(L"controls"));
    const QImage image = window.GetWidget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(SkinWindow::Centre(window.Node(L"ok_button")) + QPoint(30, 0)),
              QColor(0x2d, 0x8c, 0xf0));
    window.DestroyWindow();
}

TEST(SkinLoading, RefusesBrokenDescriptionsWithTheReasonInTheLog) {
    vexa::test::TempFolders folders;
    ASSERT_EQ(LOG_Init(), 1);
    // Each reason must occur somewhere in the log after the load. The empty reason of the last
    // case is found in any text, so that case checks only that the load gives null.
    const struct {
        const char* name;
        const char* content;
        const char* reason;
    } cases[] = {
        {"not_xml.xml", "this is no skin", "has no <skin> root"},
        {"unknown_element.xml", "<skin><colour name='x'/></skin>", "unknown element <colour>"},
        {"unknown_kind.xml", "<skin><layout name='l'><slider/></layout></skin>",
         "unknown node kind <slider>"},
        {"bad_colour.xml", "<skin><style name='s' background='#12'/></skin>",
         "bad value of background"},
        {"font_without_size.xml", "<skin><font name='f'/></skin>",
         "a font needs a name and a size"},
        {"missing_include.xml", "<skin><include file='gone.xml'/></skin>", "cannot be read"},
        {"self_include.xml", "<skin><include file='self_include.xml'/></skin>", "nest too deep"},
        {"unclosed.xml", "<skin><layout name='l'><panel></layout></skin>", ""},
    };
    for (const auto& c : cases) {
        // All cases are written into one folder. There self_include.xml finds itself and nests
        // until the limit stops it, while gone.xml is never written.
        const std::string path = folders.WriteFile(std::string("skin/") + c.name, c.content);
        EXPECT_EQ(LoadStyleW(Wide(path).c_str()), nullptr) << c.name;
        const std::string log =
            vexa::test::TempFolders::ReadFile(folders.programFolder() + "/log/qorvel_tests.log");
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name;
    }
    EXPECT_EQ(LoadStyleW(L"/nonexistent/config.xml"), nullptr);
    EXPECT_EQ(LoadStyleW(nullptr), nullptr);
    LOG_Free();
}

TEST(SkinLoading, StylesResolveBasedOnChainsAndStatesInOrder) {
    // Paints a panel in each style and state and reads the colour back.
    SkinWindow window;
    ASSERT_TRUE(window.Open(L"anchors"));
    IPlugin* panel = window.Node(L"fixed");
    // Every call grabs the window anew, so it sees the style and state set just before.
    auto colourOf = [&] {
        return window.GetWidget()->grab().toImage().pixelColor(SkinWindow::Centre(panel));
    };
    panel->SetStyle(L"derived");
    EXPECT_EQ(colourOf(), QColor(0x10, 0x20, 0x30));
    panel->SetDisabled(1);
    EXPECT_EQ(colourOf(), QColor(0x70, 0x80, 0x90)) << "the disabled look";
    // Enabled again first, since the disabled state belongs to the node and would still apply
    // under the next style.
    panel->SetDisabled(0);
    panel->SetStyle(L"loop_a");
    EXPECT_EQ(colourOf(), QColor(0x22, 0x22, 0x22)) << "a based-on loop ends and keeps its looks";
    panel->SetStyle(L"no_such_style");
    EXPECT_EQ(colourOf(), QColor(Qt::white)) << "an unknown style paints nothing";
    // The node keeps the unknown name even though nothing is painted for it.
    EXPECT_STREQ(panel->GetStyle(), L"no_such_style");
    window.DestroyWindow();
}

TEST(SkinLoading, MatchStringTakesATrailingStarForAnyRest) {
    // The star stands for any rest, even an empty one, but only at the end: a*b doesn't match axb.
    // Two empty texts match, while a null on either side never does.
    const struct {
        const wchar_t* pattern;
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"checkbox*", L"checkbox12", 1},
        {L"checkbox*", L"checkbox", 1},
        {L"checkbox*", L"check", 0},
        {L"box_btn_one", L"box_btn_one", 1},
        {L"box_btn_one", L"box_btn_one1", 0},
        {L"*", L"", 1},
        {L"*", L"anything", 1},
        {L"a*b", L"axb", 0},
        {L"", L"", 1},
        {nullptr, L"x", 0},
        {L"x", nullptr, 0},
    };
    for (const auto& c : cases) {
        // Narrow turns null into a printable text, so the null cases can be named in the message
        // too.
        EXPECT_EQ(MatchString(c.pattern, c.text), c.expected)
            << Narrow(c.pattern) << " / " << Narrow(c.text);
    }
}

}  // namespace
}  // namespace qorvel::test
