/*
 * Builds a working task centre around a service simulator, with its own settings, action map,
 * store client and task manager. The simulator starts first because its address goes into the
 * settings, and these are written before the store client is initialised. The action bus is in
 * place before the task manager loads, and TearDown drops it before the manager shuts down. The
 * Add methods post named actions to that bus, so tasks are made by the registered handlers and not
 * by the tests directly.
 */
#include "app/apps/task/ui/tests/task_centre_fixture.h"

#include <curl/curl.h>

#include "app/apps/task/actions/task_action_handlers.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/tests/test_skins.h"
#include "platform/base/text_convert.h"
#include "servicesim/services/download_service.h"
#include "servicesim/services/store_cipher.h"
#include "store/tivola.h"

namespace vexa::task::test {

// The libcurl global setup is made once for the suite and paired with one cleanup after its last
// test.
void TaskCentreTest::SetUpTestSuite() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

void TaskCentreTest::TearDownTestSuite() {
    curl_global_cleanup();
}

void TaskCentreTest::SetUp() {
    ServiceSimulatorTest::SetUp();
    ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
    // Writing a file into it makes the downloads folder exist before the settings name it.
    folders_.WriteFile("downloads/keep", "");
    // The install place popup is off, so package tasks do not stop a test with a dialog.
    WriteSettings("[options]\nIsPopupInstallPlaceWnd=0\n[app]\nDownloadPath=" + Downloads() +
                  "\n[download]\nAppPath=" + Downloads() + "\nThemePath=" + Downloads() +
                  "\nWallpaperPath=" + Downloads() + "\nFirmwarePath=" + Downloads() +
                  "\n[tivola]\nUrlType=tivola_sim\nRequestTimeLimit=2\n[tivola_sim]\nStoreServer=" +
                  services_.BaseAddress() +
                  "/\nFileUrlPassPhrase=" + servicesim::kStoreTestPassPhrase + "\n");
    tv_initialize();
    folders_.WriteFile(
        "program/ActionMap.xml",
        "<ActionMap>"
        "<Action><Name>add_network_task</Name><Handler>NetworkTaskAddHandler</Handler></Action>"
        "<Action><Name>add_tivola_task</Name><Handler>TivolaTaskAddHandler</Handler></Action>"
        "<Action><Name>delete_single_task</Name><Handler>TaskDeleteSingleHandler</Handler>"
        "</Action>"
        "<Action><Name>delete_select_task</Name><Handler>TaskDeleteSelectedHandler</Handler>"
        "</Action>"
        "<Action><Name>delete_task_and_file</Name><Handler>TaskDeleteFileHandler</Handler>"
        "</Action>"
        "<Action><Name>task_date_loader</Name><Handler>TaskDateLoadHandler</Handler></Action>"
        "<Action><Name>category_change</Name><Handler>CategoryChangeHandler</Handler></Action>"
        "</ActionMap>");
    // The map refers to handlers by name, so the registry is filled before the bus loads the map.
    RegisterTaskActionHandlers(registry_);
    auto bus = std::make_unique<ActionManagerImpl>(registry_);
    ASSERT_TRUE(bus->Load(text::Utf8ToWide(folders_.programFolder() + "/ActionMap.xml")));
    g_pActionManager.Reset(std::move(bus));

    TaskManager::Links links;
    links.phone = phone_;
    // Captures its own copy of phone_, so the check does not reach through the fixture.
    links.isPhoneConnected = [phone = phone_] { return phone->IsConnected(); };
    TaskManager::Load(std::move(links));
    TaskManager::Instance()->AddObserver(&observer_);
}

void TaskCentreTest::TearDown() {
    // A test may have left a push held; it is released first, as shutting down could otherwise
    // wait on it.
    phone_->holdPush = false;
    g_pActionManager.Reset();
    // TearDown also runs when an assertion ended SetUp early, before the manager was loaded.
    if (TaskManager* manager = TaskManager::Instance()) {
        manager->RemoveObserver(&observer_);
    }
    TaskManager::Shutdown();
    tv_cleanup();
    ServiceSimulatorTest::TearDown();
}

void TaskCentreTest::AddStoreDownload(const std::wstring& name) {
    const std::string address = SampleApkAddress();
    ActionParams params;
    params.SetString("task_type", L"package");
    params.SetString("task_name", name);
    params.SetString("task_ext", L"");
    params.SetString("internet_uri", text::Utf8ToWide(address));
    params.SetInt("file_size", 0);
    g_pActionManager.Post("add_network_task", &params);
}

}  // namespace vexa::task::test

namespace vexa::task::test {

std::string TaskCentreTest::SampleApkAddress() const {
    return services_.BaseAddress() + servicesim::kDownloadApkFolder + "org.sample.notes.apk";
}

// Packs the sample's address in Base64 with the product id behind it; a productId of 7 gives a
// text ending in /x?id=7.
void TaskCentreTest::AddStoreTask(int productId) {
    ActionParams params;
    params.SetString("tivola_uri", text::Utf8ToWide("tivolaapp://" +
                                                    servicesim::Base64Encode(SampleApkAddress()) +
                                                    "/x?id=" + std::to_string(productId)));
    params.SetString("task_type", L"package");
    g_pActionManager.Post("add_tivola_task", &params);
}

}  // namespace vexa::task::test
