#include "app/ui/action_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/ui/xml_manager.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using namespace std::chrono_literals;
using vexa::text::Utf8ToWide;

// What the handlers saw: one run per executed action, in the order they finished.
class Recorder {
  public:
    struct Run {
        std::string handlerClass;
        std::unique_ptr<ActionParams> params;  // a copy of what the handler was given
        bool hadParams = false;
    };

    void Add(const std::string& handlerClass, const ActionParams* params) {
        {
            std::lock_guard lock(mutex_);
            runs_.push_back({handlerClass, params ? params->Clone() : nullptr, params != nullptr});
        }
        changed_.notify_all();
    }

    bool WaitForRuns(std::size_t count, std::chrono::milliseconds timeout = 30000ms) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return runs_.size() >= count; });
    }

    std::vector<std::string> Classes() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> classes;
        for (const Run& run : runs_) {
            classes.push_back(run.handlerClass);
        }
        return classes;
    }

    std::vector<Run> TakeRuns() {
        std::lock_guard lock(mutex_);
        return std::move(runs_);
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Run> runs_;
};

class RecordingHandler : public ActionHandler {
  public:
    using Body = std::function<void(const ActionParams*)>;
    RecordingHandler(std::string handlerClass, Recorder& recorder, Body body)
        : handlerClass_(std::move(handlerClass)), recorder_(recorder), body_(std::move(body)) {}

    void Execute(const ActionParams* params) override {
        if (body_) {
            body_(params);
        }
        recorder_.Add(handlerClass_, params);
    }

  private:
    std::string handlerClass_;
    Recorder& recorder_;
    Body body_;
};

ActionHandlerRegistry::Factory Recording(const std::string& handlerClass, Recorder& recorder,
                                         RecordingHandler::Body body = {}) {
    return
        [=, &recorder] { return std::make_unique<RecordingHandler>(handlerClass, recorder, body); };
}

std::string ActionMap(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ActionMap>\n";
    for (const auto& [name, handler] : entries) {
        xml += "  <Action><Name>" + name + "</Name><Handler>" + handler + "</Handler></Action>\n";
    }
    return xml + "</ActionMap>\n";
}

class ActionManagerTest : public vexa::test::TempFoldersTest {
  protected:
    std::wstring WriteMap(const std::string& xml, const std::string& name = "map.xml") {
        return Utf8ToWide(folders_.WriteFile(name, xml));
    }

    std::string LogText() {
        return vexa::test::TempFolders::ReadFile(folders_.programFolder() + "/log/" +
                                                 program_invocation_short_name + ".log");
    }

    Recorder recorder_;
    ActionHandlerRegistry registry_;
};

TEST_F(ActionManagerTest, TheMapKeepsTheFirstUsableEntryOfEachExactName) {
    registry_.Add("AHandler", Recording("AHandler", recorder_));
    registry_.Add("BHandler", Recording("BHandler", recorder_));
    registry_.Add("ThemeReloadHandler", Recording("ThemeReloadHandler", recorder_));
    const std::string map = ActionMap({
        {"dup", "AHandler"},
        {"dup", "BHandler"},  // the first entry of a name wins
        {"late", "NotRegistered"},
        {"late", "BHandler"},  // a skipped entry does not block
        {"Load_Themes", "ThemeReloadHandler"},
    });
    // Entries lacking a child are skipped; other elements are ignored.
    const std::string extra =
        "<Action><Name>no_handler</Name></Action><Action><Handler>AHandler</Handler></Action>"
        "<Other><Name>other</Name><Handler>AHandler</Handler></Other></ActionMap>";
    std::string text = map.substr(0, map.rfind("</ActionMap>")) + extra;

    struct Case {
        const char* action;
        const char* handler;  // null: nothing runs
    } cases[] = {{"dup", "AHandler"},
                 {"late", "BHandler"},
                 {"Load_Themes", "ThemeReloadHandler"},
                 {"load_themes", nullptr},
                 {"LOAD_THEMES", nullptr},
                 {"no_handler", nullptr},
                 {"other", nullptr},
                 {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        {
            ActionManagerImpl manager(registry_);
            ASSERT_TRUE(manager.Load(WriteMap(text)));
            manager.Post(c.action, nullptr);
        }  // deleting the manager runs what was queued
        const std::vector<std::string> expected =
            c.handler ? std::vector<std::string>{c.handler} : std::vector<std::string>{};
        EXPECT_EQ(recorder_.Classes(), expected);
        recorder_.TakeRuns();
    }
}

TEST_F(ActionManagerTest, LoadFailsOnlyForAnUnreadableOrMalformedMap) {
    ActionManagerImpl missing(registry_);
    EXPECT_FALSE(missing.Load(Utf8ToWide(folders_.root() + "/absent.xml")));
    ActionManagerImpl malformed(registry_);
    EXPECT_FALSE(malformed.Load(WriteMap("<ActionMap><Action></ActionMap>")));
    ActionManagerImpl empty(registry_);
    EXPECT_TRUE(empty.Load(WriteMap("<ActionMap/>")));
    empty.Post("anything", nullptr);  // ignored
}

TEST_F(ActionManagerTest, TheHandlerSeesTheParametersAsTheyWereWhenPosted) {
    registry_.Add("TaskAddHandler", Recording("TaskAddHandler", recorder_));
    {
        ActionManagerImpl manager(registry_);
        ASSERT_TRUE(manager.Load(WriteMap(ActionMap({{"add_task", "TaskAddHandler"}}))));
        auto params = std::make_unique<ActionParams>();
        params->SetString("task_name", L"微信");
        params->SetInt("file_size", 10);
        manager.Post("add_task", params.get());
        params->SetString("task_name", L"changed");
        params.reset();
        manager.Post("add_task", nullptr);
        manager.Post("unknown_action", nullptr);
    }
    std::vector<Recorder::Run> runs = recorder_.TakeRuns();
    ASSERT_EQ(runs.size(), 2u);
    std::sort(runs.begin(), runs.end(),
              [](const auto& a, const auto& b) { return a.hadParams > b.hadParams; });
    ASSERT_TRUE(runs[0].hadParams);
    EXPECT_STREQ(runs[0].params->GetString("task_name"), L"微信");
    EXPECT_EQ(runs[0].params->GetStringList("task_name"), nullptr);
    EXPECT_EQ(runs[0].params->GetInt("file_size"), 10);
    EXPECT_FALSE(runs[1].hadParams);
}

TEST_F(ActionManagerTest, AHandlerMayPostAnotherAction) {
    ActionManagerImpl* bus = nullptr;
    registry_.Add("Outer", Recording("Outer", recorder_, [&bus](const ActionParams*) {
                      ActionParams params;
                      params.SetInt("from_inside", 1);
                      bus->Post("inner", &params);
                  }));
    registry_.Add("Inner", Recording("Inner", recorder_));
    ActionManagerImpl manager(registry_);
    bus = &manager;
    ASSERT_TRUE(manager.Load(WriteMap(ActionMap({{"outer", "Outer"}, {"inner", "Inner"}}))));
    manager.Post("outer", nullptr);
    ASSERT_TRUE(recorder_.WaitForRuns(2));
    const auto classes = recorder_.Classes();
    EXPECT_EQ(std::multiset<std::string>(classes.begin(), classes.end()),
              (std::multiset<std::string>{"Outer", "Inner"}));
}

TEST_F(ActionManagerTest, FiveActionsRunAtOnceAndASixthWaitsForAFreeThread) {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    bool release = false;
    std::set<std::thread::id> threads;
    registry_.Add("Blocking", Recording("Blocking", recorder_, [&](const ActionParams*) {
                      std::unique_lock lock(mutex);
                      ++running;
                      threads.insert(std::this_thread::get_id());
                      changed.notify_all();
                      changed.wait(lock, [&] { return release; });
                  }));
    ActionManagerImpl manager(registry_);
    ASSERT_TRUE(manager.Load(WriteMap(ActionMap({{"block", "Blocking"}}))));
    for (int i = 0; i < 6; ++i) {
        manager.Post("block", nullptr);
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 2000ms, [&] { return running == 5; }));
        EXPECT_FALSE(changed.wait_for(lock, 100ms, [&] { return running > 5; }));
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(recorder_.WaitForRuns(6));
    EXPECT_EQ(running, 6);
    EXPECT_EQ(threads.size(), 5u);
}

TEST_F(ActionManagerTest, AThrowingHandlerIsLoggedAndThePoolGoesOn) {
    ASSERT_EQ(LOG_Init(), 1);
    registry_.Add("Throwing", Recording("Throwing", recorder_, [](const ActionParams*) {
                      throw std::runtime_error("disk full");
                  }));
    registry_.Add("Fine", Recording("Fine", recorder_));
    {
        ActionManagerImpl manager(registry_);
        ASSERT_TRUE(manager.Load(WriteMap(ActionMap({{"throw", "Throwing"}, {"fine", "Fine"}}))));
        for (int i = 0; i < ActionManagerImpl::kPoolThreads + 1; ++i) {
            manager.Post("throw", nullptr);
        }
        manager.Post("fine", nullptr);
        ASSERT_TRUE(recorder_.WaitForRuns(1));
    }
    LOG_Free();
    EXPECT_EQ(recorder_.Classes(), std::vector<std::string>{"Fine"});
    EXPECT_NE(LogText().find("[ActionManagerImpl] the handler of throw failed: disk full."),
              std::string::npos);
}

TEST_F(ActionManagerTest, DeletingTheManagerRunsWhatWasQueuedAndDropsLaterPosts) {
    std::atomic<ActionManagerImpl*> bus{nullptr};
    registry_.Add("Slow", Recording("Slow", recorder_, [&bus](const ActionParams*) {
                      std::this_thread::sleep_for(5ms);
                      bus.load()->Post("slow", nullptr);  // during the stop: dropped
                  }));
    auto manager = std::make_unique<ActionManagerImpl>(registry_);
    bus = manager.get();
    ASSERT_TRUE(manager->Load(WriteMap(ActionMap({{"slow", "Slow"}}))));
    constexpr int kQueued = 20;
    for (int i = 0; i < kQueued; ++i) {
        manager->Post("slow", nullptr);
    }
    const auto startedDeleting = std::chrono::steady_clock::now();
    manager.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - startedDeleting, 30s) << "the re-posts stop";
    // Each run re-posts once until the stop begins; at least every queued action ran.
    EXPECT_GE(recorder_.Classes().size(), static_cast<std::size_t>(kQueued));
}

TEST_F(ActionManagerTest, PostsThroughTheProgramSlotAreNoOpsWithoutAManager) {
    registry_.Add("Fine", Recording("Fine", recorder_));
    ActionParams params;
    params.SetInt("x", 1);
    g_pActionManager.Post("fine", &params);  // before start-up
    EXPECT_FALSE(g_pActionManager);

    auto manager = std::make_unique<ActionManagerImpl>(registry_);
    ASSERT_TRUE(manager->Load(WriteMap(ActionMap({{"fine", "Fine"}}))));
    g_pActionManager.Reset(std::move(manager));
    EXPECT_TRUE(g_pActionManager);

    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                g_pActionManager.Post("fine", &params);
            }
        });
    }
    g_pActionManager.Reset();  // exit, while posts race with it
    for (auto& poster : posters) {
        poster.join();
    }
    EXPECT_FALSE(g_pActionManager);
    const std::size_t ran = recorder_.Classes().size();
    g_pActionManager.Post("fine", &params);
    EXPECT_EQ(recorder_.Classes().size(), ran);
}

class ProgramHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override {
        std::lock_guard lock(mutex);
        seen = params ? params->GetInt("page_model") : -1;
        done.notify_all();
    }
    static inline std::mutex mutex;
    static inline std::condition_variable done;
    static inline int seen = 0;
};

TEST_F(ActionManagerTest, StartUpReadsTheMapBesideTheProgram) {
    std::vector<std::wstring> messages;
    auto show = [&](const std::wstring& text) { messages.push_back(text); };

    EXPECT_FALSE(InitActionManager(show));
    EXPECT_EQ(messages, std::vector<std::wstring>{L"Xml file of ActionMap is lost."});
    EXPECT_FALSE(g_pActionManager);

    folders_.WriteFile("program/ActionMap.xml", "<ActionMap>");
    EXPECT_FALSE(InitActionManager(show));
    EXPECT_EQ(messages.size(), 1u) << "a malformed map shows no message";
    EXPECT_FALSE(g_pActionManager);

    REGISTER_ACTION_HANDLER(ProgramActionHandlers(), ProgramHandler);
    folders_.WriteFile("program/ActionMap.xml", ActionMap({{"Load_data_Over", "ProgramHandler"}}));
    ASSERT_TRUE(InitActionManager(show));
    ActionParams params;
    params.SetInt("page_model", 7);
    g_pActionManager.Post("Load_data_Over", &params);
    {
        std::unique_lock lock(ProgramHandler::mutex);
        EXPECT_TRUE(
            ProgramHandler::done.wait_for(lock, 2000ms, [] { return ProgramHandler::seen == 7; }));
    }
    g_pActionManager.Reset();
}

// Every action the program posts, with the class of its handler.
const std::map<std::string, std::string> kProgramActions = {
    {"add_task", "TaskAddHandler"},
    {"add_network_task", "NetworkTaskAddHandler"},
    {"add_tivola_task", "TivolaTaskAddHandler"},
    {"add_tivola_theme_task", "TivolaThemeAddHandler"},
    {"delete_single_task", "TaskDeleteSingleHandler"},
    {"delete_select_task", "TaskDeleteSelectedHandler"},
    {"delete_task_and_file", "TaskDeleteFileHandler"},
    {"task_date_loader", "TaskDateLoadHandler"},
    {"category_change", "CategoryChangeHandler"},
    {"Load_data_Over", "DataLoadCompleteHandler"},
    {"refresh_picture", "PictureRefreshHandler"},
    {"add_picture", "PictureAddHandler"},
    {"add_album", "PictureAddAlbumHandler"},
    {"pic_album_change", "PictureChangeAlbumHandler"},
    {"delete_picture", "PictureDeleteHandler"},
    {"export_picture", "PictureExportHandler"},
    {"exclude_select_picture", "PictureExcludeSelectHandler"},
    {"preview_picture", "PicturePreviewHandler"},
    {"select_one_picture", "PictureSelectOneHandler"},
    {"select_all_pictures", "PictureSelectAllHandler"},
    {"search_picture", "PictureSearchHandler"},
    {"move_picture_to", "PictureMoveHandler"},
    {"rename_picture", "PictureRenameHandler"},
    {"set_wallpaper", "PictureSetWallpaperHandler"},
    {"Android_Wallpaper", "ViewAndroidWallpaperHandler"},
    {"device_on_off_line", "DeviceOnOrOfflineHandler"},
    {"Delete_Theme", "ThemeDeleteHandler"},
    {"export_theme", "ThemeExportHandler"},
    {"Load_Themes", "ThemeReloadHandler"},
    {"search_theme", "ThemeSearchHandler"},
    {"select_all_theme", "ThemeSelectAllHandler"},
    {"select_one_theme", "ThemeSelectOneHandler"},
    {"Theme_Item_Change", "ThemeTtemChangeHandler"},
};

const std::set<std::string> kCalendarHandlers = {
    "CalendarAddHandler",    "CalendarDeleteHandler",    "CalendarLoadDataHandler",
    "CalendarToFileHandler", "CalendarToOutlookHandler", "CalendarUpdateHandler",
    "FileToCalendarHandler", "OutlookToCalendarHandler"};

std::string ShippedMapPath() {
    const char* bin = std::getenv("VEXA_BIN_DIR");
    return std::string(bin ? bin : ".") + "/ActionMap.xml";
}

TEST_F(ActionManagerTest, TheShippedMapRoutesEveryProgramActionToItsHandler) {
    CXMLManager xml;
    ASSERT_TRUE(xml.LoadFile(Utf8ToWide(ShippedMapPath())));
    XmlNodeList entries;
    ASSERT_TRUE(xml.SelectNodes(L"/ActionMap/Action", nullptr, entries));
    std::set<std::string> handlerClasses;
    for (xmlNode* entry : entries) {
        xmlNode* handler = nullptr;
        ASSERT_TRUE(xml.SelectSingleNode(L"Handler", entry, handler));
        handlerClasses.insert(vexa::text::WideToUtf8(CXMLManager::GetText(handler)));
    }
    for (const std::string& calendar : kCalendarHandlers) {
        EXPECT_EQ(handlerClasses.count(calendar), 1u) << calendar;
    }

    for (const std::string& handlerClass : handlerClasses) {
        registry_.Add(handlerClass, Recording(handlerClass, recorder_));
    }
    for (const auto& [action, handlerClass] : kProgramActions) {
        SCOPED_TRACE(action);
        {
            ActionManagerImpl manager(registry_);
            ASSERT_TRUE(manager.Load(Utf8ToWide(ShippedMapPath())));
            manager.Post(action, nullptr);
        }
        EXPECT_EQ(recorder_.Classes(), std::vector<std::string>{handlerClass});
        recorder_.TakeRuns();
    }
}

TEST(ActionHandlerRegistry, FindsAndCreatesOnlyExactlyRegisteredNames) {
    ActionHandlerRegistry registry;
    EXPECT_TRUE(REGISTER_ACTION_HANDLER(registry, ProgramHandler));
    EXPECT_FALSE(registry.Register<ProgramHandler>("ProgramHandler")) << "first one stays";
    EXPECT_FALSE(registry.Add("Empty", nullptr));

    std::unique_ptr<ActionHandler> first = registry.Create("ProgramHandler");
    std::unique_ptr<ActionHandler> second = registry.Create("ProgramHandler");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second) << "every creation is a new object";
    EXPECT_NE(dynamic_cast<ProgramHandler*>(first.get()), nullptr);
    for (const char* misspelt : {"programHandler", "ProgramHandler ", "Program", "", "Empty"}) {
        EXPECT_EQ(registry.Find(misspelt), nullptr) << misspelt;
        EXPECT_EQ(registry.Create(misspelt), nullptr) << misspelt;
    }
}

}  // namespace
