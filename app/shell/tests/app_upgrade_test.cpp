// The app upgrade check against the simulated phone over Wi-Fi and the simulated store, and
// the update cache that the notice program reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/app_upgrade_info.h"
#include "app/shell/kind_loads.h"
#include "app/shell/update_info_cache.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "common/appakg.h"
#include "platform/base/text_convert.h"
#include "servicesim/service_simulator.h"
#include "store/tivola.h"
#include "testsupport/service_simulator_fixture.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf8;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so it fails a comparison with expected content instead of raising an error.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds a store product that counts as an upgrade. The test frees it with tv_free_product unless
// it hands it to AppUpgradeInfo. The two texts are allocated with malloc, with one byte more for
// the closing zero.
StoreProduct* Product(const char* package, const char* versionName, const char* fileUrl) {
    StoreProduct* product = tv_alloc_product();
    tv_set_package(product, package);
    product->upgradable = 1;
    // The texts of a product are the library's; these two are set the way a reply sets them.
    product->versionName = static_cast<char*>(std::malloc(std::strlen(versionName) + 1));
    std::strcpy(product->versionName, versionName);
    product->fileUrl = static_cast<char*>(std::malloc(std::strlen(fileUrl) + 1));
    std::strcpy(product->fileUrl, fileUrl);
    return product;
}

TEST(AppUpgradeInfo, ApiLevelsOfAndroidReleases) {
    const std::pair<const wchar_t*, int> cases[] = {
        {L"4.0.4", 14}, {L"2.3.5", 9}, {L"2.3.3", 10}, {L"2.3.4", 10}, {L"2.0.1", 6},
        {L"2.0", 5},    {L"4.1.2", 8}, {L"3.2.1", 13}, {L"1.5", 3},    {L"", 8},
    };
    // One check serves all rows, so the release text is added to the message to show which row
    // failed.
    for (const auto& [release, level] : cases)
        EXPECT_EQ(ApiLevelOfRelease(release), level) << WideToUtf8(release);
}

TEST(AppUpgradeInfo, ASecondProductOfAPackageReplacesTheFirst) {
    StoreProduct* first = Product("org.sample.notes", "1.0", "http://a/1.apk");
    StoreProduct* second = Product("org.sample.notes", "2.0", "http://a/2.apk");
    AppUpgradeInfo::KeepProduct(L"org.sample.notes", first);
    AppUpgradeInfo::KeepProduct(L"org.sample.notes", second);
    // After the second call the first pointer is not used again; only the replacement may be
    // looked up.
    EXPECT_EQ(AppUpgradeInfo::ProductCount(), 1);
    EXPECT_EQ(AppUpgradeInfo::FindProduct(L"org.sample.notes"), second);
    // The lookup distinguishes upper and lower case, unlike UpdateInfoCache::RemoveApp further
    // down.
    EXPECT_EQ(AppUpgradeInfo::FindProduct(L"ORG.sample.notes"), nullptr);
    EXPECT_EQ(AppUpgradeInfo::FindProductForApp(nullptr), nullptr);
    AppUpgradeInfo::DropProduct(L"org.sample.notes");
    EXPECT_EQ(AppUpgradeInfo::ProductCount(), 0);
    // The products are kept in static storage, so they are cleared here to leave nothing for the
    // next test.
    AppUpgradeInfo::FreeProducts();
}

// Gives each test its own cache and app folders through the program's ini file. The cache document
// is static, so it is closed both before and after a test; otherwise one test would see the
// document of another.
class UpdateCacheTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        cache_ = folders_.root() + "/cache/";
        folders_.WriteFile("program/Mobivane.ini", "[cache]\nCachePath=" + cache_ +
                                                       "\n[download]\nAppPath=" + folders_.root() +
                                                       "/apps/\n");
        UpdateInfoCache::Close();
    }
    void TearDown() override { UpdateInfoCache::Close(); }

    static std::unique_ptr<vexa::Appakg> App(const wchar_t* package, const wchar_t* name,
                                             const wchar_t* version, std::uint32_t size) {
        auto app = std::make_unique<vexa::Appakg>();
        app->SetPackage(package);
        app->SetName(name);
        app->SetVersion(version);
        app->SetSize(size);
        // Seven bytes that the cache has to write out unchanged; the icon file is compared with
        // them below.
        const unsigned char icon[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
        app->SetIcon(icon, sizeof icon);
        return app;
    }

    std::string cache_;
};

TEST_F(UpdateCacheTest, TheFileIsWrittenAsTheNoticeProgramReadsIt) {
    EXPECT_FALSE(UpdateInfoCache::SetUpgradeCount(2));  // no document yet
    ASSERT_TRUE(UpdateInfoCache::Reset());
    // The ampersand in this address and the quotes in the weather app's name are special in XML,
    // so the comparison also covers their escaping.
    StoreProduct* notes = Product("org.sample.notes", "V2.0(beta)", "http://a/notes.apk?x=1&y=2");
    StoreProduct* weather = Product("org.sample.weather", "5.1", "http://a/weather.apk");
    EXPECT_TRUE(
        UpdateInfoCache::AddApp(*App(L"org.sample.notes", L"记事本", L"1.0", 102400), *notes));
    EXPECT_TRUE(UpdateInfoCache::AddApp(*App(L"org.sample.weather", L"天气\"预报\"", L"v5.0", 512),
                                        *weather));
    // A package name that is no package name never names a file.
    EXPECT_FALSE(UpdateInfoCache::AddApp(*App(L"../../evil", L"x", L"1", 1), *weather));
    EXPECT_TRUE(UpdateInfoCache::SetUpgradeCount(2));
    ASSERT_TRUE(UpdateInfoCache::Save());
    // AddApp took the products by reference, so they still belong to the test.
    tv_free_product(notes);
    tv_free_product(weather);

    std::string golden = ReadAll(std::string(std::getenv("VEXA_SOURCE_DIR")) +
                                 "/app/shell/tests/data/UpdateInfo.xml");
    // The expected file holds a placeholder because the cache folder differs from run to run. Each
    // pass replaces one occurrence, 9 characters long (2 + 5 + 2), until none is left.
    for (std::size_t at; (at = golden.find("{{cache}}")) != std::string::npos;)
        golden.replace(at, 9, cache_);
    EXPECT_EQ(ReadAll(cache_ + "UpdateInfo/UpdateInfo.xml"), golden);
    // The bytes contain no zero, which would cut the literal short in this comparison.
    EXPECT_EQ(ReadAll(cache_ + "UpdateInfo/icon/org.sample.notes.png"), "\x89PNG\x01\x02\x03");

    EXPECT_FALSE(UpdateInfoCache::RemoveApp(L"org.sample.none"));
    // Removal ignores the case of the package name. The repeated call fails because the element is
    // already gone.
    EXPECT_TRUE(UpdateInfoCache::RemoveApp(L"ORG.SAMPLE.NOTES"));
    EXPECT_FALSE(UpdateInfoCache::RemoveApp(L"org.sample.notes"));
}

TEST_F(UpdateCacheTest, AnAppWhoseIconCannotBeWrittenIsLeftOut) {
    // A plain file takes the folder's name, so the icon cannot be stored below it.
    folders_.WriteFile("cache/UpdateInfo/icon", "a file where the folder should be");
    ASSERT_TRUE(UpdateInfoCache::Reset());
    StoreProduct* notes = Product("org.sample.notes", "2.0", "http://a/notes.apk");
    EXPECT_FALSE(UpdateInfoCache::AddApp(*App(L"org.sample.notes", L"记事本", L"1.0", 1), *notes));
    tv_free_product(notes);
    // Has to succeed for the next check to mean anything: an unwritten file would read as empty
    // and contain no "AppInfo" either.
    ASSERT_TRUE(UpdateInfoCache::Save());
    EXPECT_EQ(ReadAll(cache_ + "UpdateInfo/UpdateInfo.xml").find("AppInfo"), std::string::npos);
}

// Records every "add_task" it is given.
std::vector<std::map<std::string, std::wstring>>& PostedTasks() {
    // Kept outside the handler, so the test can read the records without access to the handler
    // object.
    static std::vector<std::map<std::string, std::wstring>> posted;
    return posted;
}

class RecordAddTask : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override {
        std::map<std::string, std::wstring> values;
        for (const char* name :
             {"internet_uri", "task_name", "local_file", "task_type", "upgrade_package"}) {
            const wchar_t* value = params->GetString(name);
            // A string cannot be built from null, and the marker keeps an absent parameter apart
            // from an empty one.
            values[name] = value ? value : L"(none)";
        }
        PostedTasks().push_back(values);
    }
};

// Of the four elements only the notes may be queued: the weather app has no address and carries
// the mark 2, the third has the mark 0, and the last has a display name that is a path. The
// weather element follows the notes directly, so an address carried over from the element before
// would show up as a second task.
TEST_F(UpdateCacheTest, MarkedAppsAreQueuedOncePerElementWithItsOwnValues) {
    folders_.WriteFile(
        "cache/UpdateInfo/UpdateInfo.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><updataNum>4</updataNum>"
        "<AppInfo appName=\"org.sample.notes\" fileUrl=\"http://a/notes.apk\" isUpdate=\"1\" "
        "displayName=\"记事本\"/>"
        "<AppInfo appName=\"org.sample.weather\" isUpdate=\"2\" displayName=\"天气\"/>"
        "<AppInfo appName=\"org.sample.skip\" fileUrl=\"http://a/skip.apk\" isUpdate=\"0\" "
        "displayName=\"skip\"/>"
        "<AppInfo appName=\"org.sample.evil\" fileUrl=\"http://a/e.apk\" isUpdate=\"1\" "
        "displayName=\"../../evil\"/></root>");
    folders_.WriteFile("program/ActionMap.xml",
                       "<ActionMap><Action><Name>add_task</Name><Handler>RecordAddTask</Handler>"
                       "</Action></ActionMap>");
    ActionHandlerRegistry registry;
    // The handler class is registered before the map that refers to it by name is loaded.
    REGISTER_ACTION_HANDLER(registry, RecordAddTask);
    auto bus = std::make_unique<ActionManagerImpl>(registry);
    ASSERT_TRUE(bus->Load(Utf8ToWide(folders_.programFolder() + "/ActionMap.xml")));
    g_pActionManager.Reset(std::move(bus));
    PostedTasks().clear();

    EXPECT_TRUE(UpdateInfoCache::UpgradeMarkedApps());
    // The document is in memory now: a second call does nothing.
    EXPECT_FALSE(UpdateInfoCache::UpgradeMarkedApps());
    // Comes before the checks, since the tasks are not recorded until the posted actions have run.
    g_pActionManager.Reset();  // runs what was posted

    ASSERT_EQ(PostedTasks().size(), 1u);
    const auto& posted = PostedTasks()[0];
    EXPECT_EQ(posted.at("internet_uri"), L"http://a/notes.apk");
    EXPECT_EQ(posted.at("task_name"), L"记事本");
    // The file name is the app folder, the display name and ".apk", which is why a display name
    // such as "../../evil" could lead out of the folder.
    EXPECT_EQ(posted.at("local_file"), Utf8ToWide(folders_.root() + "/apps/记事本.apk"));
    EXPECT_EQ(posted.at("task_type"), L"package");
    EXPECT_EQ(posted.at("upgrade_package"), L"org.sample.notes");
}

// Joins a simulated phone session with the simulated store, so that loading the phone's apps
// triggers a real upgrade request.
class AppUpgradeSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    AppUpgradeSessionTest() : SimulatedWifiSessionTest("127.0.0.175") {}
    void SetUp() override {
        // The services start first because their address goes into the ini file, and the ini file
        // is written before the base class sets up the session. UrlType names the section that the
        // store settings are read from.
        ASSERT_TRUE(services_.Start());
        folders_.WriteFile("program/Mobivane.ini",
                           "[tivola]\nUrlType=tivola_sim\nRequestTimeLimit=5\n[tivola_sim]\n"
                           "StoreServer=" +
                               services_.BaseAddress() +
                               "/\nFileUrlPassPhrase=" + vexa::servicesim::kStoreTestPassPhrase +
                               "\n[cache]\nCachePath=" + folders_.root() + "/cache/\n");
        SimulatedWifiSessionTest::SetUp();
        UpdateInfoCache::Close();
    }
    void TearDown() override {
        // Products and cache are static and are released first; the services stop last, after the
        // session has been taken down.
        AppUpgradeInfo::FreeProducts();
        UpdateInfoCache::Close();
        SimulatedWifiSessionTest::TearDown();
        services_.Stop();
    }

    DeviceGuardState guard_;
    vexa::servicesim::ServiceSimulator services_;
};

TEST_F(AppUpgradeSessionTest, LoadingTheAppsKeepsTheStoresUpgradesOnly) {
    ASSERT_EQ(LoadAppsLocked(), 0);
    const auto checks = services_.Log().Matching("/MobileAPI/CheckUpgrade.ashx");
    // One request covers the whole load, not one request per app.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NE(checks[0].body.find("org.sample.notes"), std::string::npos);
    EXPECT_NE(checks[0].body.find("VEXA CellPhone"), std::string::npos);
    // The store offers the browser, the weather app and the game; the notes are current.
    EXPECT_EQ(AppUpgradeInfo::ProductCount(), 3);
    StoreProduct* browser = AppUpgradeInfo::FindProduct(L"com.android.browser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->upgradable, 1);
    EXPECT_STREQ(browser->versionName, "9.0.0");
    EXPECT_NE(AppUpgradeInfo::FindProduct(L"net.example.sudoku"), nullptr);
    // The notes were part of the request, as checked above, so their absence comes from the
    // store's answer and not from a package left out.
    EXPECT_EQ(AppUpgradeInfo::FindProduct(L"org.sample.notes"), nullptr);
    // The check started an empty cache.
    EXPECT_TRUE(UpdateInfoCache::SetUpgradeCount(1));
}

}  // namespace
