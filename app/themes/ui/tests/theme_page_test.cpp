// The themes page end to end, offscreen: the page in a frame window on the simulated phone over
// a Wi-Fi session, the theme actions on a real action bus read from "ActionMap.xml", the task
// centre with the program's phone link, and both web pages in real browsers. Screenshots go to
// build/artifacts.
#include "app/themes/ui/theme_page.h"

#include <QTest>
#include <QVariant>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/apps/task/task_manager.h"
#include "app/apps/task/task_types.h"
#include "app/shell/startup_action_handlers.h"
#include "app/shell/task_phone_link.h"
#include "app/themes/package/tests/theme_zip_writer.h"
#include "app/themes/tests/themes_phone.h"
#include "app/themes/ui/theme_ui_actions.h"
#include "app/ui/action_manager.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/device_info_system.h"
#include "common/vm_messages.h"
#include "servicesim/service_simulator.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::themes::test {
namespace {

namespace fs = std::filesystem;
using app::test::SaveWindow;
using app::test::WaitFor;
using vexa::task::TaskManager;

// Upper limit in milliseconds for each wait on a page, the phone or the task centre.
constexpr int kWaitMs = 15000;

// Runs a script in the page and returns its value as text. A failing script is reported through
// EXPECT, so the test goes on with whatever value is there. Scripts run just for their effect end
// in '' so that they have a plain empty result.
std::wstring Eval(vexa::web::CHtmlView& web, const std::wstring& script) {
    QVariant value;
    EXPECT_TRUE(web.RunScript(script, value)) << text::WideToUtf8(script);
    return value.toString().toStdWString();
}

// The selector is put between single quotes in the script, so it must not hold any itself.
// String() makes the number arrive as digits that stoi can read.
int Count(vexa::web::CHtmlView& web, const wchar_t* selector) {
    return std::stoi(
        Eval(web, std::wstring(L"String(document.querySelectorAll('") + selector + L"').length)"));
}

TEST(ThemePageHelpers, AddressesNamesAndTips) {
    // The blanks around the model are trimmed before it goes behind "#model=", and a model of
    // blanks alone leaves the address without a fragment.
    EXPECT_EQ(CNetworkThemeWnd::PageAddress(L"app://skin/p.html", L" VX-9 "),
              L"app://skin/p.html#model=VX-9");
    EXPECT_EQ(CNetworkThemeWnd::PageAddress(L"app://skin/p.html", L"  "), L"app://skin/p.html");
    // The name ends at the first dot, not the last, so ".v2" goes together with ".theme".
    EXPECT_EQ(ThemeTaskName(L"/home/u/水墨.v2.theme"), L"水墨");
    // With nothing selected the tip is empty, even when the second argument is true.
    EXPECT_EQ(CMobileThemesWnd::SelectionTip(0, true), L"");
    EXPECT_EQ(CMobileThemesWnd::SelectionTip(2, false), L"(已选取2个主题)");
    EXPECT_EQ(CMobileThemesWnd::SelectionTip(1, true),
              L"(已选取1个主题。内置主题不允许卸载和导出)");
    // The work folder "/w" is cut from the path and the rest, blank included, goes behind the
    // preview address. A path outside that folder has no preview address and gives an empty
    // string.
    EXPECT_EQ(CMobileThemesHtml::PreviewAddress(L"/w/7/a b.themepng", L"/w"),
              L"app://themepreview/7/a b.themepng");
    EXPECT_EQ(CMobileThemesHtml::PreviewAddress(L"/elsewhere/x.png", L"/w"), L"");
    // The second product's p_id "x" reads as 0, so one theme is expected although total_size says
    // 2.
    const auto themes = vexa::themes::ParseStoreThemes(
        L"<?xml version=\"1.0\" encoding=\"utf-8\"?><response><products total_size=\"2\">"
        L"<product p_id=\"7001\" name=\"水墨&lt;b&gt;\" icon_url=\"http://h/1.png\" "
        L"app_size=\"1536\"/><product p_id=\"x\" name=\"bad\"/></products></response>");
    // An ASSERT, because themes[0] below needs the entry to exist.
    ASSERT_EQ(themes.size(), 1u);
    EXPECT_EQ(themes[0].icon, L"http://h/1.png");
    // The XML escapes in the name are decoded on reading, so the JSON carries a literal "<b>". The
    // 1536 kilobytes have become "1.5MB".
    EXPECT_EQ(
        CNetworkThemeWnd::StoreThemesJson(themes),
        L"[{\"icon\":\"http://h/1.png\",\"id\":7001,\"name\":\"水墨<b>\",\"size\":\"1.5MB\"}]");
}

class ThemePageTest : public ThemesPhoneTest {
  protected:
    explicit ThemePageTest(const char* address = "127.0.70.3") : ThemesPhoneTest(address) {}

    // Builds the surroundings from the bottom up: simulated services, settings file, task centre,
    // loader, action bus, skin and frame window. The page itself is left to OpenPage(), because
    // its constructor makes the model and its creation posts a reload that needs the bus and the
    // loader.
    void SetUp() override {
        ThemesPhoneTest::SetUp();
        ASSERT_TRUE(services_.Start());
        // Written once the simulator is running, because the settings take its address. ThemePath
        // points at the test's home folder.
        folders_.WriteFile("program/Mobivane.ini",
                           "[config]\n" + vexa::test::ServiceSettingsLines(services_) +
                               "[tivola]\nUrlType=tivola_sim\nRequestTimeLimit=5\n[tivola_sim]\n"
                               "StoreServer=" +
                               services_.BaseAddress() +
                               "/\nFileUrlPassPhrase=" + servicesim::kStoreTestPassPhrase +
                               "\n[download]\nThemePath=" + folders_.homeFolder() + "\n");
        ThemeModel::Release();  // made again by the page, after the task centre
        // The old pointer must not be used after the release; OpenPage() fetches the new model.
        model_ = nullptr;
        TaskManager::Links links;
        links.phone = ProgramTaskPhone();
        TaskManager::Load(std::move(links));
        // The main window's loader: the phone's theme list read, then "Load_data_Over".
        ThemeModel::SetLoadRequester([this](bool) {
            // The lock covers just the reading of the list and is given up before the action is
            // posted, so the handlers of "Load_data_Over" do not run under it.
            bool loaded = false;
            {
                std::lock_guard guard(themeListLock_);
                loaded = session_->GetThemeSystem()->ListAll();
            }
            ActionParams done;
            done.SetInt("page_model", 5);
            // A failed read is still announced, with result 0, so that whoever waits for the end
            // of the load hears of it.
            done.SetInt("data_load_result", loaded ? 1 : 0);
            g_pActionManager.Post("Load_data_Over", &done);
        });
        RegisterStartupActionHandlers(registry_);
        auto bus = std::make_unique<ActionManagerImpl>(registry_);
        // VEXA_BIN_DIR must be set in the environment, because a std::string cannot be made from a
        // null pointer.
        ASSERT_TRUE(bus->Load(
            text::Utf8ToWide(std::string(std::getenv("VEXA_BIN_DIR")) + "/ActionMap.xml")));
        g_pActionManager.Reset(std::move(bus));
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(frame_.CreateEx(0, L"frame", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                    nullptr, 0));
        AfxSetMainWnd(&frame_);
        // The hooks stand in for the modal dialogs, which would otherwise wait for a user. This
        // one keeps each question for the test to compare and answers yes. All three capture this
        // fixture, so TearDown() has to clear them.
        TheThemeUiHooks().confirm = [this](const std::wstring& text) {
            questions_.push_back(text);
            return true;
        };
        TheThemeUiHooks().chooseExportFolder = [this](HWND, std::wstring& folder) {
            folder = text::Utf8ToWide(exportFolder_.string());
            return true;
        };
        TheThemeUiHooks().chooseThemeFiles = [this](std::vector<std::wstring>& paths) {
            paths = filesToInstall_;
            return true;
        };
        exportFolder_ = fs::path(folders_.homeFolder()) / "exported";
        fs::create_directories(exportFolder_);
    }
    // The page goes first, while its parent frame, the action bus and the task centre still exist.
    // The hooks are cleared before the fixture they point to ends, and the services stop after the
    // task centre that uses them.
    void TearDown() override {
        page_.reset();
        TheThemeUiHooks() = {};
        AfxSetMainWnd(nullptr);
        frame_.DestroyWindow();
        app::test::FlushDeletes();
        g_pActionManager.Reset();
        TaskManager::Shutdown();
        services_.Stop();
        ThemesPhoneTest::TearDown();
    }
    // The model can be fetched only after the page is constructed, since Existing() does not make
    // one. model_ is a borrowed pointer: the page's destructor releases the model.
    void OpenPage() {
        page_ = std::make_unique<CThemePage>();
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &frame_, 1));
        model_ = ThemeModel::Existing().get();
        model_->AddObserver(&reports_);
    }
    // Needs a live phone pane, so call it after OpenPage() and not after OnDisconnected(), which
    // deletes the pane.
    vexa::web::CHtmlView& LocalPage() { return *page_->MobilePane()->View().Web(); }
    // The text sits on the first child of the tree node. A missing node, label or text gives an
    // empty string, so WaitFor can go on polling.
    std::wstring InstalledLabel() {
        IPlugin* node = page_->TreeNode(CThemePage::kInstalledThemes);
        IPlugin* label = node ? node->GetFirstChild() : nullptr;
        return label && label->GetText() ? label->GetText() : L"";
    }
    // Sends the event straight to the pane's window, as a click on the named control would.
    // SendMessage returns after the handler has run, so args may live on the stack. A missing
    // control ends just this helper, not the calling test.
    void SendPaneEvent(const wchar_t* name, int code) {
        IPlugin* node = page_->MobilePane()->Root()->FindChild(name);
        ASSERT_NE(node, nullptr);
        PluginEventArgs args{code, 0, 0};
        page_->MobilePane()->SendMessage(WM_PLUGIN_EVENT, reinterpret_cast<WPARAM>(node),
                                         reinterpret_cast<LPARAM>(&args));
    }

    servicesim::ServiceSimulator services_;
    DeviceGuardState guard_;
    ActionHandlerRegistry registry_;
    vexa::ui::test::RecordingWindow frame_;
    std::unique_ptr<CThemePage> page_;
    std::vector<std::wstring> questions_;
    fs::path exportFolder_;
    // What the file chooser hook hands back; a test fills it before it presses the install button.
    std::vector<std::wstring> filesToInstall_;
};

TEST_F(ThemePageTest, InstalledThemesUninstallExportAndInstallOnTheSimulatedPhone) {
    OpenPage();
    EXPECT_EQ(page_->CurrentLeaf(), CThemePage::kAllThemes);
    EXPECT_TRUE(Plugin_IsVisible(page_->TreeNode(CThemePage::kInstalledThemes)));
    // The count is not there when OpenPage() returns: the reload runs through the action bus and
    // the loader, and the model's reports then reach the page as posted messages.
    ASSERT_TRUE(WaitFor([&] { return InstalledLabel() == L"已安装主题(5)"; }, kWaitMs))
        << text::WideToUtf8(InstalledLabel());

    page_->ClickNode(CThemePage::kInstalledThemes);
    EXPECT_EQ(page_->CurrentLeaf(), CThemePage::kInstalledThemes);
    ASSERT_TRUE(page_->MobilePane()->IsWindowVisible());
    ASSERT_TRUE(LocalPage().WaitForLoad(kWaitMs));
    // The list is filled by script after the page has loaded, so the load alone is not enough to
    // count the entries.
    ASSERT_TRUE(WaitFor([&] { return Count(LocalPage(), L"li.theme") == 5; }, kWaitMs));
    // Every preview shows; the summaries went in as text.
    ASSERT_TRUE(WaitFor(
        [&] {
            return Eval(LocalPage(),
                        L"String(Array.from(document.images).every(i => i.complete && "
                        L"i.naturalWidth > 0))") == L"true";
        },
        kWaitMs));
    EXPECT_EQ(Eval(LocalPage(),
                   L"Array.from(document.querySelectorAll('.summary')).map(e => "
                   L"e.textContent).join('|')"),
              L"Ocean|经典|Night Sky|晚霞 Sunset|Untitled.theme");
    // Exactly one of the five themes is marked as the one in use.
    EXPECT_EQ(Count(LocalPage(), L"span.current"), 1);
    // Leaves the window time to paint before the screenshot.
    QTest::qWait(300);
    SaveWindow(*page_, "themes_installed");

    // Uninstall Ocean through its link on the page.
    const ThemeEntry ocean = Theme(L"Ocean");
    // Each entry's element id is the theme id followed by "li", so theme 7 would be "7li".
    Eval(LocalPage(), L"document.getElementById('" + std::to_wstring(ocean.id) +
                          L"li').querySelector('a.uninstall').click(); ''");
    ASSERT_TRUE(WaitFor([&] { return Count(LocalPage(), L"li.theme") == 4; }, kWaitMs));
    // The question was asked once, in the wording for a single theme.
    EXPECT_EQ(questions_, std::vector<std::wstring>{L"确定要卸载这个主题吗？"});
    EXPECT_FALSE(fs::exists(OnPhone(ocean.phonePath)));
    ASSERT_TRUE(WaitFor([&] { return InstalledLabel() == L"已安装主题(4)"; }, kWaitMs));

    // Tick Night Sky on the page and export it with the pane's button.
    const ThemeEntry night = Theme(L"Night Sky");
    Eval(LocalPage(), L"document.getElementById('" + std::to_wstring(night.id) +
                          L"li').querySelector('input').click(); ''");
    // The tick has to reach the model before the export button is pressed, because the export
    // works on the selected themes.
    ASSERT_TRUE(WaitFor([&] { return Theme(L"Night Sky").selected; }, kWaitMs));
    ASSERT_TRUE(WaitFor(
        [&] {
            IPlugin* tip = page_->MobilePane()->Root()->FindChild(L"tip_stc");
            return tip && tip->GetText() && std::wstring(tip->GetText()) == L"(已选取1个主题)";
        },
        kWaitMs));
    SendPaneEvent(L"export_theme_btn", PLUGIN_EVENT_CLICK);
    // The file may exist before all of its bytes are written, so a second wait compares its
    // content with the phone's copy.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(exportFolder_ / "Night Sky.theme"); }, kWaitMs));
    ASSERT_TRUE(WaitFor(
        [&] {
            return ReadAll(exportFolder_ / "Night Sky.theme") == ReadAll(OnPhone(night.phonePath));
        },
        kWaitMs));

    // Install a theme file of the PC through the task centre: it reaches the phone and the list.
    const std::string local = folders_.homeFolder() + "/水墨.theme";
    // The archive holds one menu picture and the ThemeInfo.xml that gives the theme its title.
    ASSERT_TRUE(WriteZip(local, {{"assets/picture/menu.png", FakePng()},
                                 {"assets/xml/ThemeInfo.xml", ThemeInfo("水墨 Ink")}}));
    filesToInstall_ = {text::Utf8ToWide(local)};
    SendPaneEvent(L"btn_install_Local_theme", PLUGIN_EVENT_CLICK);
    // Four themes were left after the uninstall, so the installed one makes five again.
    ASSERT_TRUE(WaitFor([&] { return Count(LocalPage(), L"li.theme") == 5; }, kWaitMs));
    EXPECT_TRUE(fs::exists(OnPhone(L"/mnt/sdcard/我的主题/水墨.theme")));
    // The phone path keeps the name of the local file, while the list shows the title from
    // ThemeInfo.xml, "水墨 Ink".
    EXPECT_EQ(Theme(L"水墨 Ink").phonePath, L"/mnt/sdcard/我的主题/水墨.theme");

    // Searching, then going back to the installed list.
    page_->MobilePane()->SearchBox().SetText(L"ink");
    ASSERT_TRUE(WaitFor([&] { return Count(LocalPage(), L"li.theme") == 1; }, kWaitMs));
    // The installed node is already the current leaf. The click still counts because a search is
    // showing, and it brings the full list back.
    page_->ClickNode(CThemePage::kInstalledThemes);
    ASSERT_TRUE(WaitFor([&] { return Count(LocalPage(), L"li.theme") == 5; }, kWaitMs))
        << Count(LocalPage(), L"li.theme") << " shown, genre " << model_->CurrentGenreState().id
        << " with " << model_->CurrentGenreState().count;
}

TEST_F(ThemePageTest, TheLocalPageRefusesToLeaveAndTheOnlinePageListsTheStore) {
    OpenPage();
    page_->ClickNode(CThemePage::kInstalledThemes);
    ASSERT_TRUE(LocalPage().WaitForLoad(kWaitMs));
    const std::wstring address = LocalPage().Url();
    // The page tries to send itself to another address of the skin.
    Eval(LocalPage(), L"location.href = 'app://skin/MsgPage/MsgContentView/ConfView.htm'; ''");
    // A refused navigation gives no sign to wait for, and the address is right from the start, so
    // a fixed pause gives a wrong move time to happen.
    QTest::qWait(500);
    EXPECT_EQ(LocalPage().Url(), address);

    // A disconnect hides the management group and takes the pane away.
    page_->OnDisconnected();
    EXPECT_EQ(page_->CurrentLeaf(), CThemePage::kAllThemes);
    EXPECT_EQ(page_->MobilePane(), nullptr);
    EXPECT_FALSE(Plugin_IsVisible(page_->TreeNode(CThemePage::kInstalledThemes)));
    // The count is gone as well: the label is back to its plain text.
    EXPECT_EQ(InstalledLabel(), L"已安装主题");
}

TEST_F(ThemePageTest, TheOnlinePageListsTheStoresThemesAndInstallsOne) {
    OpenPage();
    CNetworkThemeWnd* online = page_->NetworkPage();
    ASSERT_NE(online, nullptr);
    ASSERT_TRUE(online->IsWindowVisible());
    // The model name of the simulated phone; the online page must show the same text further down.
    const std::wstring type = session_->GetDeviceInfoSystem()->GetDeviceType();
    ASSERT_FALSE(type.empty());
    EXPECT_NE(online->Address().find(L"ThemePage.html#model="), std::wstring::npos);
    ASSERT_TRUE(online->Web()->WaitForLoad(kWaitMs));
    ASSERT_TRUE(WaitFor([&] { return Count(*online->Web(), L"li.store_theme") == 3; }, kWaitMs));
    EXPECT_EQ(Eval(*online->Web(),
                   L"Array.from(document.querySelectorAll('.name')).map(e => "
                   L"e.textContent).join('|')"),
              L"水墨山水|星空|Autumn Leaves");
    EXPECT_EQ(Eval(*online->Web(), L"document.getElementById('model').textContent"), type);
    // The store's pictures come from the store.
    ASSERT_TRUE(WaitFor(
        [&] {
            // The exact width of 48 shows that the store's own pictures were decoded, not just
            // that some image loaded.
            return Eval(*online->Web(),
                        L"String(Array.from(document.images).every(i => i.complete && "
                        L"i.naturalWidth === 48))") == L"true";
        },
        kWaitMs))
        << text::WideToUtf8(Eval(*online->Web(),
                                 L"Array.from(document.images).map(i => i.src + ' ' + "
                                 L"i.naturalWidth).join('|')"));
    QTest::qWait(300);
    SaveWindow(*page_, "themes_online");

    // Taken before the click, so that the check counts just the message this click causes.
    const std::size_t flights = frame_.Count(vexa::VM_START_TASK_ANIMATION);
    Eval(*online->Web(), L"document.querySelector('li.store_theme button').click(); ''");
    // Checked without a wait: the animation message must have reached the frame, which is the main
    // window here, by the time the click's script returns.
    EXPECT_EQ(frame_.Count(vexa::VM_START_TASK_ANIMATION), flights + 1);
    // A quick task may already have moved to the finished list, so both lists are added up; one
    // click must make exactly one task.
    ASSERT_TRUE(WaitFor(
        [&] {
            std::vector<vexa::task::TaskBase*> doing;
            std::vector<vexa::task::TaskBase*> done;
            TaskManager::Instance()->GetDoingTasks(doing);
            TaskManager::Instance()->GetCompleteTasks(done);
            return doing.size() + done.size() == 1;
        },
        kWaitMs));
}

}  // namespace
}  // namespace vexa::themes::test
