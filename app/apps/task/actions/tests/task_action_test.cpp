// The task centre's actions, run as the action bus runs them, against a task manager whose
// pools only record their work and the simulated store.
#include "app/apps/task/actions/task_action_handlers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_manager.h"
#include "app/apps/task/tests/task_manager_fixture.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "platform/base/text_convert.h"
#include "store/tivola.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::task::test {
namespace {

using text::Utf8ToWide;

// Gives each test a fresh manager, registry and settings file, with the store simulated on the
// local machine. Handlers are created by class name and run directly, so their effect can be read
// back through the manager as soon as Run returns.
class TaskActionTest : public vexa::test::ServiceSimulatorTest {
  protected:
    void SetUp() override {
        ServiceSimulatorTest::SetUp();
        downloads_ = folders_.root() + "/downloads/";
        // No test reads this file. It makes sure that the downloads folder exists, which a later
        // test needs to write a partial file there.
        folders_.WriteFile("downloads/keep", "");
        // UrlType names the section that holds the store's address. The four download folders are
        // the same one, ending in "/", so a single Downloads() helper serves every kind and the
        // removal of the trailing separator is exercised too.
        WriteSettings(
            "[tivola]\nUrlType=tivola_sim\nRequestTimeLimit=2\n[tivola_sim]\nStoreServer=" +
            services_.BaseAddress() + "/\nFileUrlPassPhrase=" + servicesim::kStoreTestPassPhrase +
            "\n[download]\nAppPath=" + downloads_ + "\nThemePath=" + downloads_ +
            "\nWallpaperPath=" + downloads_ + "\nFirmwarePath=" + downloads_ + "\n");
        // Has to follow WriteSettings, so that the store library starts with the simulated
        // server's address.
        tv_initialize();
        TaskManager::Links links;
        // No phone is connected and transfers go to a recorder. The recorder is shared with the
        // fixture, so that a test can wait for its calls.
        links.isPhoneConnected = [] { return false; };
        links.transfer = transfer_;
        TaskManager::Load(std::move(links));
        TaskManager::Instance()->AddObserver(&observer_);
        RegisterTaskActionHandlers(registry_);
    }
    void TearDown() override {
        // Undoes SetUp in reverse. The observer is a member of the fixture, so it must be taken
        // off while the manager still exists.
        TaskManager::Instance()->RemoveObserver(&observer_);
        TaskManager::Shutdown();
        tv_cleanup();
        ServiceSimulatorTest::TearDown();
    }

    void Run(const char* handlerClass, const ActionParams& params) {
        // The handler lives only for this statement and runs on the test's own thread.
        registry_.Create(handlerClass)->Execute(&params);
    }
    // The pointers still belong to the manager; the list is a snapshot and does not follow later
    // changes.
    std::vector<TaskBase*> Doing() {
        std::vector<TaskBase*> tasks;
        TaskManager::Instance()->GetDoingTasks(tasks);
        return tasks;
    }
    std::wstring Downloads(const std::string& name) const { return Utf8ToWide(downloads_ + name); }

    std::string downloads_;
    ActionHandlerRegistry registry_;
    std::shared_ptr<RecordingTransfer> transfer_ = std::make_shared<RecordingTransfer>();
    RecordingObserver observer_;
};

TEST_F(TaskActionTest, AddTaskTakesKnownTypesAndUpgradesWriteToATempName) {
    ActionParams ebook;
    ebook.SetString("task_type", L"ebook");
    ebook.SetString("internet_uri", L"http://127.0.0.1/x.epub");
    ebook.SetString("local_file", Downloads("x.epub"));
    Run("TaskAddHandler", ebook);

    // Lacks "internet_uri", so no task comes of it although the type is known. The one check below
    // covers both this case and the ebook before it.
    ActionParams missing;
    missing.SetString("task_type", L"package");
    missing.SetString("local_file", Downloads("missing.apk"));
    Run("TaskAddHandler", missing);
    EXPECT_TRUE(Doing().empty());

    ActionParams upgrade;
    upgrade.SetString("task_type", L"package");
    upgrade.SetString("internet_uri", L"http://127.0.0.1/notes.apk");
    upgrade.SetString("task_name", L"记事本");
    upgrade.SetString("local_file", Downloads("记事本.apk"));
    upgrade.SetString("upgrade_package", L"org.sample.notes");
    Run("TaskAddHandler", upgrade);
    const std::vector<TaskBase*> tasks = Doing();
    ASSERT_EQ(tasks.size(), 1u);
    // The suffix shows that the upgrade branch ran: the parameters named the file without ".temp".
    EXPECT_EQ(tasks[0]->localFile, Downloads("记事本.apk.temp"));
    // The cast is valid because the task was made with type "package".
    EXPECT_EQ(static_cast<TaskPackage*>(tasks[0])->GetUpgradePackage(), L"org.sample.notes");
    EXPECT_EQ(tasks[0]->GetState(), TASK_STATE_WAIT_DOWNLOAD);
}

TEST_F(TaskActionTest, NetworkTasksNameTheirFileInTheKindsFolder) {
    struct Case {
        const wchar_t* type;
        const wchar_t* name;
        const wchar_t* extension;
        const char* expected;  // empty: nothing is added
    };
    // The first three rows leave the extension empty and get their kind's default; firmware takes
    // "task_ext" as the whole file name. The refused rows are a path in the name, a path in the
    // extension, an empty firmware file name, and a type that has no download folder.
    const std::vector<Case> cases = {
        {L"wallpaper", L"晴空", L"", "晴空.jpg.temp"},
        {L"theme", L"水墨", L"", "水墨.theme.temp"},
        {L"package", L"便签", L"", "便签.apk.temp"},
        {L"firmware", L"固件", L"Z1_V2.2.0.zip", "Z1_V2.2.0.zip.temp"},
        {L"package", L"../../outside", L"", ""},
        {L"wallpaper", L"sky", L"jpg/../../x", ""},
        {L"firmware", L"固件", L"", ""},
        {L"ebook", L"book", L"epub", ""},
    };
    // Tasks pile up from case to case, so the expected total is carried along instead of starting
    // again at zero.
    std::size_t added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ActionParams params;
        params.SetString("task_type", c.type);
        params.SetString("task_name", c.name);
        params.SetString("task_ext", c.extension);
        params.SetString("internet_uri", L"http://127.0.0.1/file");
        params.SetInt("file_size", 4096);
        Run("NetworkTaskAddHandler", params);
        const std::vector<TaskBase*> tasks = Doing();
        if (std::string(c.expected).empty()) {
            // A refused case must leave the total as it was.
            EXPECT_EQ(tasks.size(), added);
            continue;
        }
        // The assertion stops the test on a miscount, which also keeps back() from being called on
        // an empty list.
        ASSERT_EQ(tasks.size(), ++added);
        // Relies on new tasks being listed last.
        EXPECT_EQ(tasks.back()->localFile, Downloads(c.expected));
        EXPECT_EQ(tasks.back()->localFileSize, 4096u);
    }
}

TEST_F(TaskActionTest, StoreTasksTakeNameAndAddressFromTheStore) {
    // "aHR0cDovL2EvYi5hcGs=" is "http://a/b.apk"; product 1003 is 天气预报.
    ActionParams app;
    // The task's address comes from the encoded path segment, while the id selects the product
    // that supplies the name and size.
    app.SetString("tivola_uri", L"tivolaapp://aHR0cDovL2EvYi5hcGs=/x?id=1003");
    app.SetString("task_type", L"package");
    Run("TivolaTaskAddHandler", app);
    Run("TivolaTaskAddHandler", app);  // the second finds the first and resumes it
    ActionParams unknown;
    // Has no id, so there is no product to name the file after and nothing is added.
    unknown.SetString("tivola_uri", L"tivolaapp://aHR0cDovL2EvYi5hcGs=/detail");
    unknown.SetString("task_type", L"package");
    Run("TivolaTaskAddHandler", unknown);

    ActionParams theme;
    theme.SetInt("tivola_theme_id", 7001);
    theme.SetString("task_type", L"theme");
    Run("TivolaThemeAddHandler", theme);

    const std::vector<TaskBase*> tasks = Doing();
    // Three app runs and one theme run leave two tasks: the repeated app joins the first, and the
    // one without an id adds none.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0]->name, L"天气预报");
    EXPECT_EQ(tasks[0]->internetUri, L"http://a/b.apk");
    EXPECT_EQ(tasks[0]->localFile, Downloads("天气预报.apk.temp"));
    // 3072 KB, which is 3145728 bytes.
    EXPECT_EQ(tasks[0]->localFileSize, 3072u * 1024u);
    EXPECT_EQ(tasks[1]->GetType(), TASK_TYPE_THEME);
    EXPECT_EQ(tasks[1]->localFile, Downloads("水墨山水.theme.temp"));
    // rfind with position 0 tests for a prefix only; what follows ".theme" in the address is left
    // open.
    EXPECT_EQ(tasks[1]->internetUri.rfind(
                  Utf8ToWide(services_.BaseAddress()) + L"/store/theme/7001.theme", 0),
              0u);
}

TEST_F(TaskActionTest, DeletingLoadingAndSwitchingTheCategory) {
    // Neither "task_ext" nor "file_size" is set, so the files get the default names a.jpg.temp and
    // b.jpg.temp.
    for (const char* name : {"a", "b"}) {
        ActionParams params;
        params.SetString("task_type", L"wallpaper");
        params.SetString("task_name", Utf8ToWide(name));
        params.SetString("internet_uri", L"http://127.0.0.1/file");
        Run("NetworkTaskAddHandler", params);
    }
    std::vector<TaskBase*> tasks = Doing();
    ASSERT_EQ(tasks.size(), 2u);
    // Both downloads must have reached the recorder before the states are overwritten below, or a
    // start still under way could change them again.
    ASSERT_TRUE(transfer_->WaitForCalls(2));
    for (TaskBase* task : tasks)
        task->WriteState(TASK_STATE_DOWNLOAD_PAUSED);

    ActionParams single;
    // The same conversion as in the handler, run the other way: pointer, intptr_t, then 64-bit
    // integer.
    single.SetInt64("task", static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(tasks[0])));
    Run("TaskDeleteSingleHandler", single);
    EXPECT_EQ(Doing().size(), 1u);

    // Gives the handler a real file to remove. The temporary stream is closed at the end of this
    // statement, so the content is on disk before the deletion.
    std::ofstream(text::WideToUtf8(tasks[1]->localFile)) << "partial";
    ActionParams withFile;
    // The list must come from new, as the handler frees it; the test must not delete it again.
    withFile.SetInt64(
        "task_list",
        static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(new TaskPointerList{tasks[1]})));
    Run("TaskDeleteFileHandler", withFile);
    EXPECT_TRUE(Doing().empty());
    EXPECT_FALSE(std::ifstream(text::WideToUtf8(tasks[1]->localFile)).good());

    // Drops what the additions and deletions reported, leaving only the events of the steps below.
    observer_.Clear();
    // Through the action bus and the program's action map.
    {
        // The bus lives only in this block. The checks after it count on both posted actions
        // having run by the time it is destroyed.
        ActionManagerImpl bus(registry_);
        ASSERT_TRUE(bus.Load(
            Utf8ToWide(std::string(std::getenv("VEXA_SOURCE_DIR")) + "/app/ui/ActionMap.xml")));
        // Null parameters are fine here, as this handler does not look at them.
        bus.Post("task_date_loader", nullptr);
        ActionParams finished;
        finished.SetInt("task_category", TASK_CATEGORY_FINISHED);
        bus.Post("category_change", &finished);
    }
    // Choosing the category that is already set must not report a change: the expected list holds
    // a single CATEGORY_CHANGED for two requests.
    ActionParams same;
    same.SetInt("task_category", TASK_CATEGORY_FINISHED);
    Run("CategoryChangeHandler", same);
    std::vector<int> events;
    for (const auto& seen : observer_.Events())
        events.push_back(seen.event);
    // The loader sleeps for 200 ms, so the order in which the two events arrive is not fixed;
    // sorting makes the comparison independent of it.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<int>{CATEGORY_CHANGED, LIST_LOADED}));
    EXPECT_EQ(TaskManager::Instance()->GetCategory(), TASK_CATEGORY_FINISHED);
}

}  // namespace
}  // namespace vexa::task::test
