// The program's own start-up registry against "ActionMap.xml", and the theme actions posted on
// a real action bus read from that map, as the windows post them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/shell/startup_action_handlers.h"
#include "app/themes/tests/themes_phone.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/xml_manager.h"

namespace vexa::themes::test {
namespace {

// The map is looked for in the folder that VEXA_BIN_DIR names; without the variable the path is
// empty.
std::wstring ActionMapPath() {
    const char* bin = std::getenv("VEXA_BIN_DIR");
    return bin ? text::Utf8ToWide(std::string(bin) + "/ActionMap.xml") : L"";
}

struct MappedAction {
    std::wstring name;
    std::wstring handler;
};

// Lists the name and handler of each action in file order. The texts are held as strings of their
// own, because the nodes belong to the map, which ends with this function. A map that cannot be
// loaded or searched gives an empty list.
std::vector<MappedAction> ReadActionMap() {
    CXMLManager map;
    std::vector<MappedAction> actions;
    XmlNodeList nodes;
    if (!map.LoadFile(ActionMapPath()) || !map.SelectNodes(L"/ActionMap/Action", nullptr, nodes)) {
        return actions;
    }
    for (xmlNode* node : nodes) {
        xmlNode* name = nullptr;
        xmlNode* handler = nullptr;
        map.SelectSingleNode(L"Name", node, name);
        map.SelectSingleNode(L"Handler", node, handler);
        actions.push_back({CXMLManager::GetText(name), CXMLManager::GetText(handler)});
    }
    return actions;
}

// Ties the map to the code: a handler named in "ActionMap.xml" but not registered at start-up
// fails here, with its action in the message.
TEST(StartupActionHandlersTest, EveryActionOfTheMapReachesItsHandler) {
    ActionHandlerRegistry registry;
    RegisterStartupActionHandlers(registry);
    const std::vector<MappedAction> actions = ReadActionMap();
    // Stops an empty or cut list from passing, since the loop below would then check little or
    // nothing.
    ASSERT_GE(actions.size(), 40u);
    int themes = 0;
    int pictures = 0;
    for (const MappedAction& action : actions) {
        const std::string handler = text::WideToUtf8(action.handler);
        EXPECT_NE(registry.Find(handler), nullptr)
            << text::WideToUtf8(action.name) << " -> " << handler << " is skipped";
        // Counts the handlers whose name begins with "Theme"; the match is allowed at position 0
        // only.
        themes += handler.rfind("Theme", 0) == 0 ? 1 : 0;
        pictures += handler.rfind("Picture", 0) == 0 ? 1 : 0;
    }
    // These totals are exact, so adding or removing a theme or picture action in the map means
    // changing them too.
    EXPECT_EQ(themes, 7);
    EXPECT_EQ(pictures, 14);
}

class ThemeActionsTest : public ThemesPhoneTest {
  protected:
    ThemeActionsTest() : ThemesPhoneTest("127.0.70.2") {}
    void SetUp() override {
        // The base prepares its part first; the registry must be filled before the first Post,
        // whose bus looks handlers up in it.
        ThemesPhoneTest::SetUp();
        RegisterStartupActionHandlers(registry_);
    }
    // Posts one action and waits until it has run, as the bus runs it.
    void Post(std::string_view action, const ActionParams& params) {
        // Each call builds a new bus and loads the map again, so actions share the registry and
        // the model but no bus state.
        ActionManagerImpl bus(registry_);
        // A failed load ends only this helper; the test records the failure and goes on.
        ASSERT_TRUE(bus.Load(ActionMapPath()));
        bus.Post(action, &params);
    }
    static ActionParams Int(std::string_view key, int value) {
        ActionParams params;
        params.SetInt(key, value);
        return params;
    }

    ActionHandlerRegistry registry_;
};

// One long run in which each step builds on the state the last one left, so the order of the posts
// matters. Five themes are loaded, two are deleted, and the three that remain are searched and
// then shown in full again.
TEST_F(ThemeActionsTest, EveryThemeActionReachesTheModelAndThePhone) {
    Post("Load_Themes", Int("theme_reload", 1));
    EXPECT_EQ(Requests(), std::vector<bool>{true});
    {
        // Held for the listing alone; the block releases it before the next action is posted.
        std::lock_guard guard(themeListLock_);
        ASSERT_TRUE(session_->GetThemeSystem()->ListAll());
    }
    ActionParams loaded = Int("page_model", 5);
    loaded.SetInt("data_load_result", 1);
    Post("Load_data_Over", loaded);
    // The summaries are read only after the loader has finished.
    model_->WaitForLoader();
    ASSERT_EQ(Summaries().size(), 5u);

    Post("select_all_theme", Int("check_state", 1));
    EXPECT_EQ(model_->CurrentGenreState().selected, 5);
    // Clears the selection, so that the next step leaves Ocean as the only selected theme.
    Post("select_all_theme", Int("check_state", 0));
    EXPECT_EQ(model_->CurrentGenreState().selected, 0);

    ActionParams one = Int("click_theme_id", Theme(L"Ocean").id);
    one.SetInt("click_theme_state", 1);
    Post("select_one_theme", one);
    EXPECT_TRUE(Theme(L"Ocean").selected);

    const std::filesystem::path folder = std::filesystem::path(folders_.homeFolder()) / "out";
    std::filesystem::create_directories(folder);
    ActionParams exported;
    exported.SetString("export_folder", text::Utf8ToWide(folder.string()).c_str());
    // No theme is named here, so the export works on the selection, which is Ocean.
    Post("export_theme", exported);
    EXPECT_TRUE(std::filesystem::exists(folder / "Ocean.theme"));

    Post("Delete_Theme", ActionParams());  // the selection
    EXPECT_FALSE(std::filesystem::exists(OnPhone(L"/mnt/sdcard/我的主题/Ocean.theme")));
    // Names its theme by id, so it needs no selection. With Ocean gone as well, three of the five
    // summaries are left.
    Post("Delete_Theme", Int("delete_theme_id", Theme(L"晚霞 Sunset").id));
    EXPECT_EQ(Summaries(), (std::vector<std::wstring>{L"经典", L"Night Sky", L"Untitled.theme"}));

    ActionParams search;
    // Lower case on purpose: the search has to find "Night Sky" without regard to case.
    search.SetString("theme_serch_key", L"night");
    Post("search_theme", search);
    EXPECT_EQ(Summaries(), std::vector<std::wstring>{L"Night Sky"});
    Post("Theme_Item_Change", Int("Theme_Item", 0));
    EXPECT_EQ(model_->CurrentGenreState().id, kPhoneGenre);
    // Changing the item also drops the search, so all three remaining themes are back.
    EXPECT_EQ(Summaries().size(), 3u);
}

}  // namespace
}  // namespace vexa::themes::test
