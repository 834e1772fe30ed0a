// The apps page, a real window with the product skin on the offscreen screen, against the
// simulated sample phone over a Wi-Fi session. A recording window stands in for the main
// window and receives the page's requests for its data; the tests play the loader.
#include "app/apps/page/app_page.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include "app/apps/store/store_links.h"
#include "app/apps/store/store_page_address.h"
#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_manager.h"
#include "app/backup/sel_backup_content_dlg.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/popup_menu.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "common/call_record_system.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/file_system.h"
#include "common/media_msg_system.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "common/vm_messages.h"
#include "phonesim/modules/app_section.h"
#include "phonesim/modules/file_tree.h"
#include "pinyin/KW.h"
#include "platform/base/text_convert.h"
#include "platform/web/remote_html_view.h"
#include "settings/QLM.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::app::test {
namespace {

namespace skin = apps::app_page_skin;

// The store offers newer versions of one user app and one of the phone's own apps.
bool FindOffer(const std::wstring& package, apps::UpgradeOffer* offer) {
    // The match is exact and case-sensitive. One package is a user app and the other one of the
    // phone's own, so a full load gives one offer each in the user and system lists and two rows
    // in the upgrade list.
    if (package != L"org.sample.weather" && package != L"com.android.browser") {
        return false;
    }
    // The offer may be null: the caller then learns only whether one exists. The address is built
    // from the package, so a test can tell from a queued address which app it belongs to.
    if (offer) {
        offer->versionName = L"9.0";
        offer->appName = L"新版";
        offer->fileUrl = L"http://store.example/" + package + L".apk";
    }
    return true;
}

// A task centre whose transfers never run: its tasks stay unfinished until they are deleted
// or completed by hand.
class IdleTransfer : public task::TaskTransfer {
  public:
    // With both steps empty, no task moves forward by itself. Its state changes only when a test
    // calls SetError, WriteState, CompleteTask or DeleteTask, which makes the order of events the
    // test's own choice.
    void Download(task::TaskBase&) override {}
    void Install(task::TaskBase&) override {}
};

// Records the actions posted on the bus.
class RecordingActions : public ActionManager {
  public:
    // The strings are copied under the lock because the parameters belong to the caller and may be
    // gone once Post returns. Posting is recorded and nothing else: no task reaches the task
    // centre while this manager is installed.
    void Post(std::string_view action, const ActionParams* params) override {
        std::lock_guard lock(mutex);
        posted.emplace_back(std::string(action), params ? params->GetString("local_file") : L"");
        types.push_back(params && params->GetString("task_type") ? params->GetString("task_type")
                                                                 : L"");
        // These two lists grow only for posts with parameters, while posted and types grow for
        // each post. An index means the same post in all four only as long as every post so far
        // carried parameters.
        if (params) {
            const wchar_t* uri = params->GetString("internet_uri");
            const wchar_t* upgrade = params->GetString("upgrade_package");
            uris.push_back(uri ? uri : L"");
            upgrades.push_back(upgrade ? upgrade : L"");
        }
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, std::wstring>> posted;
    std::vector<std::wstring> types;
    std::vector<std::wstring> uris;
    std::vector<std::wstring> upgrades;
};

// Fixture for one page inside one recording host window. The page borrows the session's app cache,
// the reloaded flag and the service callbacks from here, so it has to be destroyed before any of
// them; TearDown sees to that order.
class AppPageTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    AppPageTest() : SimulatedWifiSessionTest("127.0.0.181") {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before the session is used.
        if (HasFatalFailure()) {
            return;
        }
        // The cache belongs to the session. The fixture only borrows it, as do the Appakg pointers
        // the tests take from it.
        apps_ = session_->GetAppakgSystem();
        ASSERT_NE(apps_, nullptr);
        ASSERT_TRUE(LoadAppSkin(ProductSkinPath()));
        ASSERT_TRUE(host_.CreateEx(0, L"AfxWnd", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                   nullptr, 0));
        // Answers only the question whether an install is running, by writing installing_ through
        // the pointer in wParam. It reads the member at each query, so a test can flip it between
        // two requests. Returning false leaves other messages, such as the load requests, to the
        // window itself.
        host_.onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
            if (message != VM_QUERY_INSTALLING) {
                return false;
            }
            *reinterpret_cast<int*>(wParam) = installing_;
            result = 1;
            return true;
        };
        AfxSetMainWnd(&host_);
    }
    void TearDown() override {
        // The page goes first: it is a child of the host window, its lists observe the task
        // centre, and its services capture this fixture. The task centre, the host and the session
        // may be taken down only after that.
        page_.reset();
        // The action manager is global, so a recorder left in place would still receive the posts
        // of the next test.
        g_pActionManager.Reset();
        task::TaskManager::Shutdown();
        AfxSetMainWnd(nullptr);
        host_.DestroyWindow();
        FlushDeletes();
        SimulatedWifiSessionTest::TearDown();
    }

    void OpenPage() {
        // The callbacks are plain records of what the page asks for, kept in members the tests
        // read afterwards. They and the reloaded flag are handed over before Create, so they are
        // in place when the window is built and asks for its data.
        page_ = std::make_unique<CAppPage>();
        apps::AppPageServices services;
        services.findOffer = [this](const std::wstring& package, apps::UpgradeOffer* offer) {
            // An offer that was dropped is no longer found. This closes the loop with dropOffer:
            // once the page drops an offer after a finished upgrade, its next lookup of that
            // package fails, as it would with the real store data.
            if (dropped_.count(package) != 0 || !FindOffer(package, offer)) {
                return false;
            }
            // This is a different case from having no offer: the function still returns true, so
            // the app stays in the upgrade list, but there is no address to queue a download from.
            if (offer && noAddress_.count(package) != 0) {
                offer->fileUrl.clear();  // the store's address could not be deciphered
            }
            return true;
        };
        services.dropOffer = [this](const std::wstring& package) { dropped_.insert(package); };
        services.saveUpdateCache = [this] { ++cacheSaves_; };
        // A vector rather than a set, so that a package forgotten twice would show up as two
        // entries when a test compares the whole list.
        services.uncacheUpgradableApp = [this](const std::wstring& package) {
            uncached_.push_back(package);
        };
        // The prefix makes it visible that a text went through this service: the offer's \"9.0\"
        // has to appear in a row as \"v9.0\".
        services.formatVersion = [](const std::wstring& v) { return L"v" + v; };
        services.storeUpgradeCount = [this](int count) { storedCount_ = count; };
        services.cacheUpgradableApp = [this](const Appakg& app) {
            cached_.push_back(app.GetPackage());
        };
        page_->SetServices(std::move(services));
        // The page and the fixture share this one flag. The test, playing the loader, sets it to 1
        // after reading the cache, and the page sets it back to 0 when it fills its lists.
        page_->SetReloadedFlag(&reloaded_);
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &host_, 1));
    }
    int LoadRequests() const {
        int n = 0;
        for (const auto& r : host_.received) {
            // The comparison adds 1 or 0 for each recorded message. All three conditions have to
            // hold, so load requests for other pages or with another lParam do not count.
            n += r.message == VM_LOAD_PAGE_DATA && r.wParam == kPageApps && r.lParam == 1;
        }
        return n;
    }
    // The loader's part: the app list read, then the page told.
    void FinishLoad() {
        // Reading the packages frees the ones read before, so Appakg pointers taken earlier must
        // not be used after this call. The flag is raised before the page is told, because the
        // filling that follows clears it; 1 means loaded, as against 0 for failed and 2 for
        // cancelled.
        ASSERT_EQ(apps_->ListPackages(), 0);
        reloaded_ = 1;
        page_->OnDataLoaded(1);
    }
    void OpenLoadedPage() {
        OpenPage();
        // Waits until the page has asked, so that the answer cannot arrive before the request. A
        // test that calls this starts with exactly one load request counted.
        ASSERT_TRUE(WaitFor([&] { return LoadRequests() == 1; }));
        FinishLoad();
    }
    int PhoneUserApps() {
        // Counts in the simulated phone's own store, under its lock, and not in the session's
        // cache. A change in this number therefore shows that the phone itself was changed, not
        // just the rows.
        auto lock = phone_.Store().Lock();
        int n = 0;
        for (const auto& app : phone_.Store().Section<phonesim::AppSection>().apps) {
            n += app.type == phonesim::PhoneApp::kUser;
        }
        return n;
    }
    std::wstring RowText(CInstalledWnd& list, int index, const wchar_t* part) {
        IPlugin* rows = list.Rows();
        // The index is a position as shown, while the part texts are kept by row id, hence the
        // step through RowList_GetRowAt. A part without text gives an empty string instead of a
        // null pointer.
        const wchar_t* text = RowList_GetPartText(rows, RowList_GetRowAt(rows, index), part);
        return text ? text : L"";
    }

    Appakg* FindApp(const wchar_t* package) {
        // The result points into the cache and is good only until the packages are read again; a
        // test that rereads the cache has to look the app up afresh. Null when the package is not
        // there.
        for (int i = 0; i < apps_->GetCount(); ++i) {
            if (std::wstring(package) == apps_->GetAt(i)->GetPackage()) {
                return apps_->GetAt(i);
            }
        }
        return nullptr;
    }
    // Answers the next message boxes in turn, recording their texts.
    void AnswerBoxes(std::vector<int> answers, std::vector<std::wstring>* texts,
                     HWND previous = nullptr) {
        // Ends the recursion below: each answered box starts a new poll with the remaining
        // answers, until none are left.
        if (answers.empty()) {
            return;
        }
        // A modal box runs its own event loop inside the call that opens it, so the test cannot
        // answer it from the next statement. A timer still fires in that loop; it must therefore
        // be started before the action that opens the box.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [=, this] {
            CVexaMessageBoxImpl* box = OpenBox();
            // A box that was just answered may still be open for a moment. Skipping its handle
            // keeps the second answer for the second box instead of spending it on the first
            // again.
            if (!box || box->GetSafeHwnd() == previous) {
                return;
            }
            // Stopped before anything else, so that no further tick can run the handler while the
            // box closes. The timer is deleted later because this code runs inside its own signal.
            poll->stop();
            poll->deleteLater();
            texts->push_back(box->m_strText);
            // Taken before EndDialog, while the box surely has its handle; the next poll compares
            // against it.
            const HWND answered = box->GetSafeHwnd();
            box->EndDialog(answers.front());
            // Passes on all answers but the first. With {IDOK, IDCANCEL} the first box gets IDOK,
            // and the new poll holds {IDCANCEL}. The texts are appended through the caller's
            // pointer, which has to live until the last box was answered.
            AnswerBoxes(std::vector<int>(answers.begin() + 1, answers.end()), texts, answered);
        });
        poll->start(1);
    }
    // Runs the script once the page's batch shows its progress dialog.
    void WhenProgressOpens(std::function<void(CVexaProgressDlg&)> script) {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [=, this] {
            // The dialog exists only while a batch runs, and it counts as open only once it has a
            // window handle. The page is checked too, since the timer belongs to the application
            // and not to the page.
            CVexaProgressDlg* dialog = page_ ? page_->ActiveProgress() : nullptr;
            if (!dialog || !dialog->GetSafeHwnd()) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            // Runs inside the batch, while the page is still busy, so the script can read the busy
            // state and the dialog's settings or ask for a cancel.
            script(*dialog);
        });
        poll->start(1);
    }
    void PutPhoneFile(const std::string& phonePath, const std::string& bytes) {
        // The leading slash is cut off because joining an absolute path would replace the host
        // root instead of extending it: \"/data/a.apk\" has to become \"data/a.apk\" below the
        // root. The phone path must therefore start with a slash.
        const std::filesystem::path host = phone_.Files().HostRoot() / phonePath.substr(1);
        std::filesystem::create_directories(host.parent_path());
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file when the function returns.
        std::ofstream(host, std::ios::binary) << bytes;
    }

    // The task centre, with transfers that never run.
    void StartTaskCentre() {
        // The tests that need the task centre start it before they open the page, so that the
        // lists can observe it from the start and find its tasks in their first filling.
        task::TaskManager::Links links;
        links.isPhoneConnected = [] { return false; };
        links.transfer = std::make_shared<IdleTransfer>();
        task::TaskManager::Load(links);
        ASSERT_NE(task::TaskManager::Instance(), nullptr);
    }
    // Adds an unfinished upgrade of the package to the task centre.
    task::TaskPackage* AddUpgradeTask(const std::wstring& package) {
        auto task = std::make_unique<task::TaskPackage>();
        task->name = L"升级 " + package;
        task->internetUri = L"http://store.example/" + package + L".apk";
        task->localFile = text::Utf8ToWide(folders_.root()) + L"/" + package + L".apk.temp";
        task->packageName = package;
        // The pointer is taken before the task is moved away. The task centre owns the task from
        // then on, so the pointer may be used only until the task is deleted there.
        task::TaskPackage* added = task.get();
        task::TaskManager::Instance()->AddTask(std::move(task));
        return added;
    }
    void SetAppDownloadFolder() {
        // Points the downloads of store apps at the test's own folder, which has to exist first.
        // Tests that queue an upgrade call this beforehand, since the target path of the task is
        // built from it.
        const std::filesystem::path downloads = std::filesystem::path(folders_.root()) / "apps";
        std::filesystem::create_directories(downloads);
        ASSERT_TRUE(QLM_SetAppDownloadPath(text::Utf8ToWide(downloads.string()).c_str()));
    }
    static int RowOf(CInstalledWnd& list, const wchar_t* package) {
        // Gives the row id, not the position, and 0 when no row has the package. Each row's app
        // must still be in the cache, because AppAt looks it up there and gives null otherwise.
        for (int i = 0; i < list.RowCount(); ++i) {
            if (std::wstring(package) == list.AppAt(i)->GetPackage()) {
                return RowList_GetRowAt(list.Rows(), i);
            }
        }
        return 0;
    }
    // A click with the button on the middle of a part of the package's row.
    static void ClickRow(CInstalledWnd& list, const wchar_t* package, const wchar_t* part,
                         Qt::MouseButton button) {
        // The rectangle is in the list's client coordinates, so its middle can be clicked
        // directly: a part from 100 to 140 is hit at 120. The row has to be in the list.
        RECT area{};
        ASSERT_TRUE(RowList_GetRowRect(list.Rows(), RowOf(list, package), part, &area));
        ClickAt(list, QPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2), button);
    }
    // The open context menu's rows: text, and whether it is greyed.
    static std::vector<std::pair<std::wstring, bool>> MenuRows(CInstalledWnd& list) {
        std::vector<std::pair<std::wstring, bool>> rows;
        CMenuWnd* menu = list.ContextMenu();
        // Without an open menu the loop does not run and the result is empty, so a comparison with
        // the expected rows fails cleanly instead of reading a null menu.
        for (int i = 0; menu && i < menu->List()->GetCount(); ++i) {
            std::wstring text;
            menu->List()->GetText(i, text);
            rows.emplace_back(text, menu->List()->IsRowDisabled(i));
        }
        return rows;
    }
    static void ChooseMenuRow(CInstalledWnd& list, int row) {
        CMenuWnd* menu = list.ContextMenu();
        ASSERT_NE(menu, nullptr);
        // The rows have equal heights, so the row number times the height plus 10 lands inside the
        // wanted one: row 0 is hit at 10, row 1 at one row height plus 10.
        QTest::mouseClick(menu->List()->GetWidget(), Qt::LeftButton, {},
                          QPoint(20, row * CMenuListBox::kRowHeight + 10));
    }
    void SetSdCardState(const char* state) {
        // Two steps: the simulated phone changes its card, then the session reads the storage
        // again. Without the second step the lists would go on deciding by the state the session
        // had read before.
        phone_.Files().SetState(phonesim::StorageKind::kSdCard, state);
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
    }
    RecordingActions* RecordActions() {
        auto recorder = std::make_unique<RecordingActions>();
        // Kept before the recorder is handed over. The global manager owns it afterwards, so the
        // pointer is good only until that manager is reset again, at the latest in TearDown.
        RecordingActions* actions = recorder.get();
        g_pActionManager.Reset(std::move(recorder));
        return actions;
    }

    DeviceGuardState guard_;
    std::set<std::wstring> dropped_;
    std::set<std::wstring> noAddress_;
    int cacheSaves_ = 0;
    std::vector<std::wstring> uncached_;
    ui::test::RecordingWindow host_;
    std::unique_ptr<CAppPage> page_;
    TAppakgSystem* apps_ = nullptr;
    // Atomic because the loader that raises it and the page that clears it need not be on the same
    // thread; the page holds its address.
    std::atomic<int> reloaded_{0};
    int installing_ = 0;
    // Starts at -1 so that a count of 0 from the page differs from no call at all.
    int storedCount_ = -1;
    std::vector<std::wstring> cached_;
};

// Follows one load from the request over a cancelled answer to the filled lists, then compares
// rows, tree labels and service calls with the cache, and last looks at the painted icons.
TEST_F(AppPageTest, LoadsTheAppsThroughTheMainWindowAndCountsEachList) {
    OpenPage();
    ASSERT_TRUE(WaitFor([&] { return LoadRequests() == 1; }));
    EXPECT_EQ(GetDeviceBusyState(), kDeviceReloadingApps);
    EXPECT_EQ(page_->UserList().LoadState(), kAppListLoading);
    EXPECT_TRUE(page_->StoreAreaShown()) << "the store home comes first";
    EXPECT_EQ(page_->CurrentEntry(), kNavStoreHome);
    EXPECT_TRUE(page_->Tree().IsShown(kNavUserApps));

    // A cancelled load keeps the lists loading.
    page_->OnDataLoaded(2);
    EXPECT_EQ(page_->UserList().LoadState(), kAppListLoading);
    EXPECT_EQ(OpenBox(), nullptr);

    FinishLoad();
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
    EXPECT_TRUE(page_->ListsFilled());
    EXPECT_EQ(reloaded_, 0) << "filling clears the apps-reloaded flag";
    // The sample phone has 4 user apps and 5 of its own, 9 in all. The 2 rows of the upgrade list
    // are not further apps: weather is also in the user list and the browser also in the system
    // list.
    EXPECT_EQ(page_->UserList().RowCount(), 4);
    EXPECT_EQ(page_->SystemList().RowCount(), 5);
    EXPECT_EQ(page_->UpgradeList().RowCount(), 2) << "system apps are offered upgrades too";
    EXPECT_EQ(page_->Tree().Label(kNavUserApps), L"用户软件(4)");
    EXPECT_EQ(page_->Tree().Label(kNavSystemApps), L"系统软件(5)");
    EXPECT_EQ(page_->Tree().Label(kNavUpgradableApps), L"可升级软件(2)");
    EXPECT_EQ(storedCount_, 2);
    // The order matters: rows and calls follow the order of the cache, where the browser comes
    // before weather. That is why weather is row 1 of the upgrade list in later tests.
    EXPECT_EQ(cached_, (std::vector<std::wstring>{L"com.android.browser", L"org.sample.weather"}));

    // The rows: icon, name, version, size and storage, as the phone has them.
    for (int i = 0; i < page_->UserList().RowCount(); ++i) {
        Appakg* app = page_->UserList().AppAt(i);
        // An icon is expected exactly where the phone delivered picture data; an app without any
        // must not claim to show its own.
        EXPECT_EQ(page_->UserList().ShowsIcon(app->GetPackage()), app->GetIconSize() > 0)
            << text::WideToUtf8(app->GetPackage());
        EXPECT_EQ(RowText(page_->UserList(), i, apps::installed_skin::kName), app->GetName());
        EXPECT_EQ(RowText(page_->UserList(), i, apps::installed_skin::kVersion),
                  std::wstring(L"v") + app->GetVersion());
        EXPECT_EQ(RowText(page_->UserList(), i, apps::installed_skin::kStorage),
                  app->GetStorage() == Appakg::kSdCard ? L"SD卡" : L"手机内存");
    }
    // Searched for rather than compared, because this row shows the store's version beside the
    // app's own one.
    EXPECT_EQ(RowText(page_->UpgradeList(), 0, apps::installed_skin::kVersion).find(L"v9.0") !=
                  std::wstring::npos,
              true);

    page_->Navigate(kNavUserApps);
    EXPECT_FALSE(page_->StoreAreaShown());
    EXPECT_TRUE(IsShown(*page_, skin::kUserListLayout));
    EXPECT_FALSE(IsShown(*page_, skin::kSystemListLayout));
    // Lets the event loop paint the page before its picture is saved.
    QTest::qWait(30);
    SaveWindow(*page_, "apps_user_list");
    // The first row's icon is drawn from the phone's picture: colours other than the row's.
    CInstalledWnd& user = page_->UserList();
    ASSERT_GT(user.AppAt(0)->GetIconSize(), 0u);
    RECT icon{};
    ASSERT_TRUE(RowList_GetRowRect(user.Rows(), RowList_GetRowAt(user.Rows(), 0),
                                   apps::installed_skin::kIcon, &icon));
    EXPECT_EQ(icon.right - icon.left, 40);
    EXPECT_EQ(icon.bottom - icon.top, 40);
    // The grabbed picture has the same origin as the list's client area, so the icon's rectangle
    // can be used on it without shifting.
    const QImage shot = user.GetWidget()->grab().toImage();
    int coloured = 0;
    for (int y = icon.top; y < icon.bottom; ++y) {
        for (int x = icon.left; x < icon.right; ++x) {
            // Greys and white have a saturation near 0 on the scale up to 255, so the text and
            // plain background of a row do not count; only clearly coloured points do. The icon
            // has 40 times 40, or 1600 points, and more than a quarter of them must be coloured.
            coloured += shot.pixelColor(x, y).saturation() > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(coloured, 400);
    page_->Navigate(kNavUpgradableApps);
    EXPECT_TRUE(IsShown(*page_, skin::kUpgradeListLayout));
    EXPECT_FALSE(IsShown(*page_, skin::kUserListLayout));
    QTest::qWait(30);
    SaveWindow(*page_, "apps_upgrade_list");
}

// Checks what the page shows beside the lists: the details pane follows the shown list's current
// row, and store addresses get the phone's model appended.
TEST_F(AppPageTest, TheDetailsPaneShowsTheCurrentRowsAppAndStorePagesCarryThePhonesModel) {
    OpenLoadedPage();
    page_->Navigate(kNavUserApps);
    Appakg* first = page_->UserList().AppAt(0);
    ASSERT_NE(first, nullptr);
    // Waited for, since the pane need not follow within the Navigate call itself.
    EXPECT_TRUE(WaitFor([&] { return page_->Details().ShownApp() == first; }));
    page_->Navigate(kNavSystemApps);
    EXPECT_TRUE(
        WaitFor([&] { return page_->Details().ShownApp() == page_->SystemList().AppAt(0); }));

    // A store page request selects its section and shows the store area.
    page_->ShowStoreDetail(1, L"http://store.vexa.invalid/ProductDetail.aspx?productid=7");
    EXPECT_TRUE(page_->StoreAreaShown());
    EXPECT_EQ(page_->CurrentEntry(), kNavStoreApps);

    // With the phone connected, store addresses name its model, encoded.
    const std::wstring model = session_->GetDeviceInfoSystem()->GetDeviceType();
    // An empty model would make the comparisons below pass without saying anything about the
    // encoding.
    ASSERT_FALSE(model.empty());
    std::wstring address;
    EXPECT_TRUE(apps::store::AppendMobileNameParam(address, L"http://s/home.html"));
    EXPECT_EQ(address, L"http://s/home.html?mobileName=" + apps::store::PercentEncode(model));
    // The separator depends on the address: one without a query gets a question mark, as above,
    // and one that already has a query gets an ampersand. The call replaces the earlier content of
    // address.
    EXPECT_TRUE(apps::store::AppendMobileNameParam(address, L"http://s/p?a=1"));
    EXPECT_EQ(address, L"http://s/p?a=1&mobileName=" + apps::store::PercentEncode(model));

    page_->OnDisconnected();
    // The shown app belongs to the phone that is gone, so the pane must let go of it.
    EXPECT_EQ(page_->Details().ShownApp(), nullptr);
}

TEST_F(AppPageTest, DisconnectingHidesTheManagementGroupAndReturnsToTheStoreHome) {
    OpenLoadedPage();
    page_->Navigate(kNavSystemApps);
    page_->OnDisconnected();
    EXPECT_TRUE(page_->StoreAreaShown());
    EXPECT_EQ(page_->CurrentEntry(), kNavStoreHome);
    // The whole management group goes, heading included, because each of its entries needs a
    // phone. The store entries in the next loop work without one and have to stay.
    for (int id :
         {kNavManagement, kNavUserApps, kNavSystemApps, kNavUpgradableApps, kNavInstallFromPc}) {
        EXPECT_FALSE(page_->Tree().IsShown(id)) << id;
    }
    for (int id : {kNavStore, kNavStoreHome, kNavStoreApps, kNavStoreGames}) {
        EXPECT_TRUE(page_->Tree().IsShown(id)) << id;
    }
    EXPECT_EQ(page_->Tree().Label(kNavUserApps), L"用户软件") << "the count goes with the phone";
    EXPECT_EQ(page_->UserList().RowCount(), 0);
}

TEST_F(AppPageTest, AFailedLoadSaysSoOnceAndARefreshWhileInstallingIsRefused) {
    OpenPage();
    ASSERT_TRUE(WaitFor([&] { return LoadRequests() == 1; }));
    std::vector<std::wstring> texts;
    // Set up before the failure is reported, because the box is answered from inside its own event
    // loop.
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        texts.push_back(box.m_strText);
        box.EndDialog(IDOK);
    });
    page_->OnDataLoaded(0);
    // Also waits for the box to be gone; otherwise the second handler could catch the first box
    // again.
    ASSERT_TRUE(WaitFor([&] { return !texts.empty() && !OpenBox(); }));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"加载数据失败"}));
    EXPECT_EQ(page_->UserList().LoadState(), kAppListFailed);

    installing_ = 1;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        texts.push_back(box.m_strText);
        box.EndDialog(IDOK);
    });
    page_->SendMessage(CAppPage::kRefresh);
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2 && !OpenBox(); }));
    EXPECT_EQ(texts[1], L"正在向您的手机安装应用程序,请稍后刷新!");
    // Still the one request from opening the page: the refused refresh must not have asked for
    // data.
    EXPECT_EQ(LoadRequests(), 1) << "no reload while an install runs";

    installing_ = 0;
    page_->SendMessage(CAppPage::kRefresh);
    EXPECT_TRUE(WaitFor([&] { return LoadRequests() == 2; }));
}

TEST_F(AppPageTest, UninstallConfirmsThenTakesUserAppsOffAndSkipsThePhonesOwn) {
    OpenLoadedPage();
    // The later checks compare with this number, so they do not depend on how many user apps the
    // sample phone has.
    const int before = PhoneUserApps();
    std::vector<std::wstring> texts;
    // The answer and the progress script are both armed before the message is sent. SendMessage
    // comes back only after the whole batch, so afterwards it would be too late for either.
    AnswerBoxes({IDOK}, &texts);
    int cancellable = -1;
    int busy = -1;
    WhenProgressOpens([&](CVexaProgressDlg& dialog) {
        cancellable = dialog.m_bCancellable;
        busy = GetDeviceBusyState();
    });
    // The list of packages is made with new and passed on through wParam; the test keeps no
    // pointer to it and does not delete it.
    page_->SendMessage(CAppPage::kUninstall, reinterpret_cast<WPARAM>(new std::vector<std::wstring>{
                                                 L"com.android.phone", L"org.sample.weather"}));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"您选中2个软件,确定卸载吗？"}));
    // Cancelling is offered because two apps were selected, even though only one of them can be
    // removed. The question counts both as well.
    EXPECT_EQ(cancellable, 1);
    EXPECT_EQ(busy, kDeviceUninstallingApps);
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
    EXPECT_EQ(PhoneUserApps(), before - 1);
    // Weather leaves two lists at once: 4 user rows become 3 and 2 upgradable ones become 1. The
    // phone's own dialler was in the selection but is skipped, so the 5 system rows stay.
    EXPECT_EQ(page_->UserList().RowCount(), 3);
    EXPECT_EQ(page_->SystemList().RowCount(), 5) << "the phone's own apps stay";
    EXPECT_EQ(page_->UpgradeList().RowCount(), 1);
    EXPECT_EQ(uncached_, std::vector<std::wstring>{L"org.sample.weather"})
        << "the update cache forgets the uninstalled app";
    EXPECT_EQ(page_->Tree().Label(kNavUserApps), L"用户软件(3)");

    // One app: no cancel button.
    AnswerBoxes({IDOK}, &texts);
    WhenProgressOpens([&](CVexaProgressDlg& dialog) { cancellable = dialog.m_bCancellable; });
    page_->SendMessage(
        CAppPage::kUninstall,
        reinterpret_cast<WPARAM>(new std::vector<std::wstring>{L"org.sample.notes"}));
    EXPECT_EQ(cancellable, 0);
    EXPECT_EQ(PhoneUserApps(), before - 2);
}

// Three apps are selected and the cancel is asked for while the first is under way. That one is
// finished, so the phone loses one app, and the other two keep their rows.
TEST_F(AppPageTest, CancellingAnUninstallKeepsTheRestWithTheirButtons) {
    OpenLoadedPage();
    const int before = PhoneUserApps();
    std::vector<std::wstring> texts;
    AnswerBoxes({IDOK}, &texts);
    WhenProgressOpens([&](CVexaProgressDlg& dialog) {
        QTest::qWait(50);
        SaveWindow(dialog, "apps_uninstall_progress");
        // Only sets the flag. The batch looks at it between two apps, so an uninstall that has
        // begun is not broken off halfway.
        dialog.m_bCancelRequested = true;
    });
    page_->SendMessage(CAppPage::kUninstall,
                       reinterpret_cast<WPARAM>(new std::vector<std::wstring>{
                           L"org.sample.weather", L"org.sample.notes", L"net.example.sudoku"}));
    EXPECT_EQ(PhoneUserApps(), before - 1) << "only the first before the cancel";
    EXPECT_EQ(page_->UserList().RowCount(), 3);
    // The apps that were not reached must be usable again, so their uninstall buttons have to be
    // enabled after the batch ends early.
    EXPECT_TRUE(page_->UserList().UninstallButtonEnabled(L"org.sample.notes"));
    EXPECT_TRUE(page_->UserList().UninstallButtonEnabled(L"net.example.sudoku"));
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
}

TEST_F(AppPageTest, CancellingTheUninstallQuestionChangesNothing) {
    OpenLoadedPage();
    const int before = PhoneUserApps();
    std::vector<std::wstring> texts;
    AnswerBoxes({IDCANCEL}, &texts);
    page_->SendMessage(
        CAppPage::kUninstall,
        reinterpret_cast<WPARAM>(new std::vector<std::wstring>{L"org.sample.notes"}));
    // Only the question was shown: a refused confirmation must bring up neither a progress result
    // nor an error box.
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(PhoneUserApps(), before);
    EXPECT_TRUE(page_->UserList().UninstallButtonEnabled(L"org.sample.notes"));
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);

    // While an install runs the uninstall is refused.
    installing_ = 1;
    AnswerBoxes({IDOK}, &texts);
    page_->SendMessage(
        CAppPage::kUninstall,
        reinterpret_cast<WPARAM>(new std::vector<std::wstring>{L"org.sample.notes"}));
    // The vector still holds the text of the first question, so the refusal is the second entry.
    // No question comes before it, or the single prepared answer would have been spent on that.
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2 && !OpenBox(); }));
    EXPECT_EQ(texts[1], L"正在向您的手机安装应用程序,请稍后卸载!");
    EXPECT_EQ(PhoneUserApps(), before);
}

TEST_F(AppPageTest, MoveTakesAppsToTheSdCardAndSaysHowManyMoved) {
    OpenLoadedPage();
    Appakg* notes = FindApp(L"org.sample.notes");
    ASSERT_NE(notes, nullptr);
    // The starting point has to be phone memory, since an app already on the card would have
    // nothing to move and the test would prove nothing.
    ASSERT_EQ(notes->GetStorage(), Appakg::kPhoneMemory);
    std::vector<std::wstring> texts;
    // Two boxes are expected, the question first and the result last, and each takes one answer.
    AnswerBoxes({IDOK, IDOK}, &texts);
    // The last argument is the target, 1 for the SD card. The pointers in the vector come from the
    // cache, which must not be read again before the move is done.
    page_->SendMessage(CAppPage::kMove, reinterpret_cast<WPARAM>(new std::vector<Appakg*>{notes}),
                       1);
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2 && !OpenBox(); }, 60000));
    EXPECT_EQ(texts,
              (std::vector<std::wstring>{L"您选中软件中有1个可以转移到目标位置，确定转移吗？",
                                         L"成功转移1个软件"}));
    // The cache is checked here and the simulated phone below, so that neither a move that was
    // only noted nor one that was not noted can pass.
    EXPECT_EQ(notes->GetStorage(), Appakg::kSdCard);
    {
        auto lock = phone_.Store().Lock();
        EXPECT_EQ(phone_.Store().Section<phonesim::AppSection>().Find("org.sample.notes")->storage,
                  phonesim::PhoneApp::kSdCard);
    }
    int row = -1;
    for (int i = 0; i < page_->UserList().RowCount(); ++i) {
        // Keeps the earlier value unless this row matches, so row ends as the matching index, or
        // as -1 when the app has no row.
        row = page_->UserList().AppAt(i) == notes ? i : row;
    }
    ASSERT_TRUE(WaitFor([&] {
        return RowText(page_->UserList(), row, apps::installed_skin::kStorage) == L"SD卡";
    }));
}

TEST_F(AppPageTest, TheTransferButtonOffersTheOtherStorageOfTheTickedApps) {
    SetSdCardState("mounted");  // as the session read it on connecting
    OpenLoadedPage();
    CInstalledWnd& list = page_->UserList();
    // Ticks by setting the check box directly, without a click, and adds to what is ticked
    // already: the test first has one app ticked and then two on different storages.
    const auto tick = [&](const wchar_t* package) {
        for (int i = 0; i < list.RowCount(); ++i) {
            if (std::wstring(package) == list.AppAt(i)->GetPackage()) {
                RowList_SetPartCheck(list.Rows(), RowList_GetRowAt(list.Rows(), i),
                                     apps::installed_skin::kCheck, 1);
            }
        }
    };
    // Asks the list anew at each call, so it shows the choices for the ticks as they are at that
    // moment.
    const auto texts = [&] {
        std::vector<std::wstring> out;
        for (const MenuCommand& c : list.MoveChoices()) {
            out.push_back(c.text);
        }
        return out;
    };
    // With nothing ticked there is no app to move, so the menu has no choices at all.
    EXPECT_TRUE(texts().empty());
    tick(L"org.sample.notes");  // phone memory
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"到SD卡"}));
    tick(L"net.example.calc_pro");  // SD card
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"到手机内存", L"到SD卡"}));

    // Only the apps not on the target yet go.
    std::vector<std::wstring> boxes;
    AnswerBoxes({IDOK, IDOK}, &boxes);
    // Two apps are ticked, but the calculator already lies on the card. Only notes is left, which
    // is why the question names 1 app and not 2.
    list.RequestMove(1);
    ASSERT_TRUE(WaitFor([&] { return boxes.size() == 2 && !OpenBox(); }, 60000));
    EXPECT_EQ(boxes[0], L"您选中软件中有1个可以转移到目标位置，确定转移吗？");
    EXPECT_EQ(FindApp(L"org.sample.notes")->GetStorage(), Appakg::kSdCard);
}

TEST_F(AppPageTest, ExportKeepsEveryFileInTheFolderUnderAnOwnName) {
    OpenLoadedPage();
    Appakg* notes = FindApp(L"org.sample.notes");
    Appakg* weather = FindApp(L"org.sample.weather");
    ASSERT_TRUE(notes && weather);
    // Labels from the phone that would leave the folder or overwrite each other.
    notes->SetName(L"../同名");
    weather->SetName(L"同名");
    // Gives each app a file on the phone at the path the cache names, so that the export has
    // something to fetch.
    for (Appakg* app : {notes, weather}) {
        PutPhoneFile(text::WideToUtf8(app->GetPath()),
                     "APK of " + text::WideToUtf8(app->GetPackage()));
    }
    const std::filesystem::path folder = std::filesystem::path(folders_.root()) / "export";
    std::filesystem::create_directories(folder);
    std::vector<std::wstring> texts;
    AnswerBoxes({IDOK, IDOK}, &texts);
    // Passed by address and not handed over, so it has to stay alive until SendMessage returns.
    const std::wstring target = text::Utf8ToWide(folder.string());
    page_->SendMessage(CAppPage::kExport,
                       reinterpret_cast<WPARAM>(new std::vector<Appakg*>{notes, weather}),
                       reinterpret_cast<LPARAM>(&target));
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2 && !OpenBox(); }, 60000));
    EXPECT_EQ(texts[1], L"成功导出2个软件");
    // Both labels come down to the same file name once the folder part is taken off the first. The
    // first file gets the plain name and the second a number, so neither replaces the other; the
    // last check makes sure that nothing landed one folder up.
    EXPECT_TRUE(std::filesystem::exists(folder / "同名.apk"));
    EXPECT_TRUE(std::filesystem::exists(folder / "同名(1).apk"));
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "同名.apk"));
}

TEST_F(AppPageTest, InstallingFilesQueuesOneTaskPerFileAndNoneForNone) {
    OpenLoadedPage();
    RecordingActions* actions = RecordActions();
    // An empty selection, as from a closed file dialog, must not produce a task without a file.
    page_->InstallFiles({});
    EXPECT_TRUE(actions->posted.empty());
    page_->InstallFiles({L"/tmp/a.apk", L"/tmp/b.APK"});
    const std::wstring dropped = L"/tmp/c.apk";
    // The message carries only a pointer to the text. The string lives in this test and
    // SendMessage waits for the page, so the pointer holds for the whole call.
    page_->SendMessage(CAppPage::kInstallFile, reinterpret_cast<WPARAM>(dropped.c_str()));
    const std::vector<std::pair<std::string, std::wstring>> expected{
        {"add_task", L"/tmp/a.apk"}, {"add_task", L"/tmp/b.APK"}, {"add_task", L"/tmp/c.apk"}};
    // The paths arrive in the order given and unchanged, upper-case ending included.
    EXPECT_EQ(actions->posted, expected);
    EXPECT_EQ(actions->types, std::vector<std::wstring>(3, L"package"));
    g_pActionManager.Reset();
}

TEST_F(AppPageTest, UpgradeButtonsFollowThePackageTasksOfTheTaskCentre) {
    StartTaskCentre();
    // Added before the page opens, so the first filling of the lists already has to take the
    // unfinished task into account.
    task::TaskPackage* weatherTask = AddUpgradeTask(L"org.sample.weather");
    OpenLoadedPage();
    CInstalledWnd& user = page_->UserList();
    CUpgradeWnd& upgrades = page_->UpgradeList();
    // An unfinished task of the package keeps its upgrade buttons disabled through a refill.
    EXPECT_FALSE(user.UpgradeButtonEnabled(L"org.sample.weather"));
    EXPECT_FALSE(upgrades.UpgradeButtonEnabled(L"org.sample.weather"));
    // The task names only weather, so the buttons of other packages have to stay enabled in each
    // list.
    EXPECT_TRUE(upgrades.UpgradeButtonEnabled(L"com.android.browser"));
    EXPECT_TRUE(page_->SystemList().UpgradeButtonEnabled(L"com.android.browser"));

    // Deleting the task brings them back.
    task::TaskManager::Instance()->DeleteTask(weatherTask);
    // Waited for, because a task event is first handed over to the list's own thread and takes
    // effect only when its message is handled.
    ASSERT_TRUE(WaitFor([&] { return upgrades.UpgradeButtonEnabled(L"org.sample.weather"); }));
    EXPECT_TRUE(WaitFor([&] { return user.UpgradeButtonEnabled(L"org.sample.weather"); }));

    // A task added elsewhere (the package's case aside) disables the upgrade list's row at once;
    // the installed lists wait for their next filling.
    task::TaskPackage* browserTask = AddUpgradeTask(L"COM.ANDROID.BROWSER");
    EXPECT_TRUE(WaitFor([&] { return !upgrades.UpgradeButtonEnabled(L"com.android.browser"); }));
    EXPECT_TRUE(page_->SystemList().UpgradeButtonEnabled(L"com.android.browser"));
    task::TaskManager::Instance()->DeleteTask(browserTask);
    EXPECT_TRUE(WaitFor([&] { return upgrades.UpgradeButtonEnabled(L"com.android.browser"); }));

    // Closing the page writes the update cache.
    EXPECT_EQ(cacheSaves_, 0);
    // All three lists are destroyed with the page, yet the cache is written once and not once per
    // list.
    page_->DestroyWindow();
    EXPECT_EQ(cacheSaves_, 1);
}

TEST_F(AppPageTest, ARowsUpgradeQueuesTheStoresPackageAndShowsItIsUnderWay) {
    StartTaskCentre();
    const std::filesystem::path downloads = std::filesystem::path(folders_.root()) / "apps";
    std::filesystem::create_directories(downloads);
    ASSERT_TRUE(QLM_SetAppDownloadPath(text::Utf8ToWide(downloads.string()).c_str()));
    OpenLoadedPage();
    RecordingActions* actions = RecordActions();
    CUpgradeWnd& upgrades = page_->UpgradeList();
    CInstalledWnd& user = page_->UserList();
    const auto rowOf = [](CInstalledWnd& list, const wchar_t* package) {
        for (int i = 0; i < list.RowCount(); ++i) {
            if (std::wstring(package) == list.AppAt(i)->GetPackage()) {
                return RowList_GetRowAt(list.Rows(), i);
            }
        }
        return 0;
    };
    // ClickUpgrade does all a real click does, including the new text on the row of the upgrade
    // list. UpgradeItem would only queue the task and disable the button.
    upgrades.ClickUpgrade(rowOf(upgrades, L"org.sample.weather"));
    ASSERT_EQ(actions->posted.size(), 1u);
    EXPECT_EQ(actions->posted[0].first, "add_task");
    EXPECT_EQ(actions->uris[0], L"http://store.example/org.sample.weather.apk");
    EXPECT_EQ(actions->upgrades[0], L"org.sample.weather");
    // The file name comes from the offer's app name plus the ending, placed in the folder set
    // above, not from the package name or the address.
    EXPECT_EQ(actions->posted[0].second, text::Utf8ToWide((downloads / "新版.apk").string()));
    EXPECT_EQ(upgrades.UpgradeButtonText(L"org.sample.weather"), L"升级中..");
    EXPECT_FALSE(upgrades.UpgradeButtonEnabled(L"org.sample.weather"));
    // Row 1 is weather, after the browser in row 0. This list uses the uninstall part of the row
    // to show a text, so the version is read from there.
    EXPECT_EQ(RowText(upgrades, 1, apps::installed_skin::kUninstall), L"v9.0")
        << "the store's version beside the button";
    page_->Navigate(kNavUpgradableApps);
    QTest::qWait(30);
    SaveWindow(upgrades, "apps_upgrade_under_way");
    // A disabled button queues nothing more.
    upgrades.ClickUpgrade(rowOf(upgrades, L"org.sample.weather"));
    EXPECT_EQ(actions->posted.size(), 1u);

    // The installed list only disables its button.
    user.ClickUpgrade(rowOf(user, L"org.sample.weather"));
    // The second post is possible because a disabled button belongs to one list: the click in the
    // upgrade list did not touch this one. The recorder swallowed the first post too, so the task
    // centre has no task that could have disabled it.
    EXPECT_EQ(actions->posted.size(), 2u);
    EXPECT_FALSE(user.UpgradeButtonEnabled(L"org.sample.weather"));
    EXPECT_EQ(user.UpgradeButtonText(L"org.sample.weather"), L"升级");

    // The task fails once its package was read: the buttons come back.
    auto failing = std::make_unique<task::TaskPackage>();
    failing->name = L"新版";
    failing->localFile = L"/tmp/新版.apk";
    failing->packageName = L"org.sample.weather";
    // The attached description plays the package information read from the APK. Here it names the
    // same package as the task itself.
    auto description = std::make_unique<Appakg>();
    description->SetPackage(L"org.sample.weather");
    failing->AttachAppakg(std::move(description));
    task::TaskPackage* task = failing.get();
    task::TaskManager::Instance()->AddTask(std::move(failing));
    // Raises the failure by hand, since the transfer does nothing. Both lists had disabled their
    // buttons by a click, and both have to take this event as the end of the upgrade.
    task->SetError(task::TASK_ERROR_INSTALL, 3);
    EXPECT_TRUE(WaitFor([&] { return upgrades.UpgradeButtonEnabled(L"org.sample.weather"); }));
    EXPECT_TRUE(WaitFor([&] { return user.UpgradeButtonEnabled(L"org.sample.weather"); }));

    // It completes: the store's offer is forgotten and the app keeps one row, in its list.
    task->WriteState(task::TASK_STATE_INSTALLING);
    task::TaskManager::Instance()->CompleteTask(task);
    ASSERT_TRUE(WaitFor([&] { return rowOf(upgrades, L"org.sample.weather") == 0; }));
    EXPECT_EQ(dropped_.count(L"org.sample.weather"), 1u);
    // Leaves time for messages still queued, so that a second row added late would be there when
    // the rows are counted.
    QTest::qWait(50);
    int rows = 0;
    for (int i = 0; i < user.RowCount(); ++i) {
        rows += std::wstring(L"org.sample.weather") == user.AppAt(i)->GetPackage();
    }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(page_->Tree().Label(kNavUpgradableApps), L"可升级软件(1)");
}

TEST_F(AppPageTest, TheRowButtonsSayWhatTheyDoWhenHovered) {
    OpenLoadedPage();
    page_->Navigate(kNavUserApps);
    CInstalledWnd& user = page_->UserList();
    // The pointer rests on a part of a row, in the list's client coordinates.
    const auto hover = [&](int index, const wchar_t* part) {
        const int row = RowList_GetRowAt(user.Rows(), index);
        RECT area{};
        ASSERT_TRUE(RowList_GetRowRect(user.Rows(), row, part, &area));
        const QPoint at((area.left + area.right) / 2, (area.top + area.bottom) / 2);
        QWidget* widget = user.GetWidget();
        // Qt delivers mouse moves to the innermost widget under the pointer, so that child is
        // looked up, with the list itself as the fallback. The point is then converted to the
        // child's own coordinates.
        QWidget* target = widget->childAt(at);
        target = target ? target : widget;
        const QPoint local = target->mapFrom(widget, at);
        QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    };
    const auto tip = [&] {
        CVexaRemindTextPopupWnd& popup = user.HoverTip();
        // A hidden tip keeps its last text, so the text counts only while the window is visible.
        return popup.IsWindowVisible() ? popup.m_strText : std::wstring();
    };
    int weather = -1;
    for (int i = 0; i < user.RowCount(); ++i) {
        weather = std::wstring(L"org.sample.weather") == user.AppAt(i)->GetPackage() ? i : weather;
    }
    ASSERT_GE(weather, 0);
    hover(weather, apps::installed_skin::kName);
    EXPECT_EQ(tip(), L"");
    hover(weather, apps::installed_skin::kUpgrade);
    EXPECT_EQ(tip(), L"升级");
    // Hides the tip before moving on; otherwise the one just read could still be up and be
    // mistaken for the next.
    user.HoverTip().ShowWindow(SW_HIDE);
    hover(weather, apps::installed_skin::kUninstall);
    EXPECT_EQ(tip(), L"卸载");
    user.HoverTip().ShowWindow(SW_HIDE);
    // A disabled upgrade button has no tip.
    user.SetItemButtonState(L"org.sample.weather", 1);
    // Moves to a part without a tip first, so that reaching the upgrade button counts as entering
    // it anew.
    hover(weather, apps::installed_skin::kName);
    hover(weather, apps::installed_skin::kUpgrade);
    EXPECT_EQ(tip(), L"");
}

TEST_F(AppPageTest, TheContextMenuOffersWhatTheListAndTheSdCardAllow) {
    SetSdCardState("mounted");  // as the session read it on connecting
    OpenLoadedPage();
    page_->Navigate(kNavUserApps);
    CInstalledWnd& user = page_->UserList();
    using Rows = std::vector<std::pair<std::wstring, bool>>;
    const Rows allOpen{{L"升级", false},
                       {L"卸载", false},
                       {L"导出", false},
                       {L"转移至手机内存", false},
                       {L"转移至SD卡", false}};
    // An unticked row becomes the only ticked one.
    RowList_SetPartCheck(user.Rows(), RowOf(user, L"org.sample.notes"),
                         apps::installed_skin::kCheck, 1);
    ClickRow(user, L"org.sample.weather", apps::installed_skin::kName, Qt::RightButton);
    ASSERT_NE(user.ContextMenu(), nullptr);
    EXPECT_EQ(MenuRows(user), allOpen);
    SaveWindow(*user.ContextMenu(), "apps_context_menu");
    // The tick set on notes before the click must be gone. The menu acts on the ticked rows, so a
    // leftover tick would include an app the user did not point at.
    EXPECT_EQ(user.CheckedApps(), std::vector<Appakg*>{FindApp(L"org.sample.weather")});

    // "卸载" asks the page to uninstall the selection.
    std::vector<std::wstring> texts;
    // The question is cancelled, as only the request matters here; weather has to stay installed
    // for the last part of the test.
    AnswerBoxes({IDCANCEL}, &texts);
    ChooseMenuRow(user, CInstalledWnd::kMenuUninstall);
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 1 && !OpenBox(); }));
    EXPECT_EQ(texts[0], L"您选中1个软件,确定卸载吗？");
    EXPECT_EQ(user.ContextMenu(), nullptr) << "a choice closes the menu";

    // The phone's own apps offer only the upgrade.
    page_->Navigate(kNavSystemApps);
    CInstalledWnd& system = page_->SystemList();
    ClickRow(system, L"com.android.browser", apps::installed_skin::kName, Qt::RightButton);
    EXPECT_EQ(MenuRows(system), (Rows{{L"升级", false},
                                      {L"卸载", true},
                                      {L"导出", true},
                                      {L"转移至手机内存", true},
                                      {L"转移至SD卡", true}}));
    // Closes this menu by hand, since no row of it was chosen that would have closed it.
    system.ContextMenu()->ShowWindow(SW_HIDE);

    // Without the SD card both moves are greyed, also in the upgrade list.
    SetSdCardState("removed");
    page_->Navigate(kNavUpgradableApps);
    CUpgradeWnd& upgrades = page_->UpgradeList();
    ClickRow(upgrades, L"org.sample.weather", apps::installed_skin::kName, Qt::RightButton);
    // Starts from the fully open menu and greys only rows 3 and 4, the two moves. Weather is a
    // user app, so uninstall and export stay available in the upgrade list too.
    Rows noCard = allOpen;
    noCard[3].second = noCard[4].second = true;
    EXPECT_EQ(MenuRows(upgrades), noCard);
}

// At namespace scope because the event message carries only its address, and the lists read it
// from there.
const PluginEventArgs kClick{PLUGIN_EVENT_CLICK, 0, 0};

TEST_F(AppPageTest, UpgradingTheTickedRowsFromTheContextMenuOnlyDisablesTheirButtons) {
    SetAppDownloadFolder();
    OpenLoadedPage();
    page_->Navigate(kNavUpgradableApps);
    RecordingActions* actions = RecordActions();
    CUpgradeWnd& upgrades = page_->UpgradeList();
    for (const wchar_t* package : {L"org.sample.weather", L"com.android.browser"}) {
        RowList_SetPartCheck(upgrades.Rows(), RowOf(upgrades, package),
                             apps::installed_skin::kCheck, 1);
    }
    // The clicked row is one of the two ticked ones, so the selection stays as it is and the menu
    // acts on both.
    ClickRow(upgrades, L"com.android.browser", apps::installed_skin::kName, Qt::RightButton);
    ChooseMenuRow(upgrades, CInstalledWnd::kMenuUpgrade);
    ASSERT_TRUE(WaitFor([&] { return actions->posted.size() == 2; }));
    // The order is that of the rows and not that of the ticking: weather was ticked first but
    // stands below the browser.
    EXPECT_EQ(actions->upgrades,
              (std::vector<std::wstring>{L"com.android.browser", L"org.sample.weather"}));
    for (const wchar_t* package : {L"org.sample.weather", L"com.android.browser"}) {
        EXPECT_FALSE(upgrades.UpgradeButtonEnabled(package));
        // The text stays as it was, because only a click on the row's own button changes it to the
        // one for an upgrade under way.
        EXPECT_EQ(upgrades.UpgradeButtonText(package), L"升级");
    }

    // The toolbar's upgrade button takes the ticked rows whose buttons are still enabled.
    page_->Navigate(kNavUserApps);
    CInstalledWnd& user = page_->UserList();
    RowList_SetPartCheck(user.Rows(), RowOf(user, L"org.sample.weather"),
                         apps::installed_skin::kCheck, 1);
    RowList_SetPartCheck(user.Rows(), RowOf(user, L"org.sample.notes"),
                         apps::installed_skin::kCheck, 1);
    // Sends the click event for the toolbar button straight to the list, which gets the node in
    // wParam and the event in lParam. No pointer position is needed this way.
    user.SendMessage(
        WM_PLUGIN_EVENT,
        reinterpret_cast<WPARAM>(user.Root()->FindChild(apps::installed_skin::kBatchUpgrade)),
        reinterpret_cast<LPARAM>(&kClick));
    ASSERT_EQ(actions->posted.size(), 3u) << "notes has no offer";
    EXPECT_EQ(actions->upgrades[2], L"org.sample.weather");
    EXPECT_FALSE(user.UpgradeButtonEnabled(L"org.sample.weather"));
}

TEST_F(AppPageTest, DroppedApkFilesAreQueuedAndOtherFilesIgnored) {
    OpenLoadedPage();
    RecordingActions* actions = RecordActions();
    // The ending decides, whatever its case: \"a.APK\" and \"d.apk\" are taken, while \"b.apkx\"
    // does not end in \"apk\" and \"c.txt\" has nothing to do with it.
    page_->UserList().DropFiles({L"/tmp/a.APK", L"/tmp/b.apkx", L"/tmp/c.txt", L"/tmp/d.apk"});
    // Through the desktop's drop, on the upgrade list.
    page_->Navigate(kNavUpgradableApps);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/新.apk"), QUrl::fromLocalFile("/tmp/e.zip")});
    QWidget* list = page_->UpgradeList().GetWidget();
    // A drop follows only when the drag was accepted on entering, so the list has to accept it
    // even with a file in it that will be ignored later.
    QDragEnterEvent enter(QPoint(20, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The desktop hands the drop to the list's window: its nodes take no drops.
    QApplication::sendEvent(list, &drop);
    QApplication::processEvents();
    const std::vector<std::pair<std::string, std::wstring>> expected{
        {"add_task", L"/tmp/a.APK"}, {"add_task", L"/tmp/d.apk"}, {"add_task", L"/tmp/新.apk"}};
    EXPECT_EQ(actions->posted, expected);
    EXPECT_EQ(actions->types, std::vector<std::wstring>(3, L"package"));
}

TEST_F(AppPageTest, TheInstallDialogOpensInTheDownloadFolderAndQueuesNothingWhenClosed) {
    OpenLoadedPage();
    const std::filesystem::path downloads = std::filesystem::path(folders_.root()) / "下载";
    std::filesystem::create_directories(downloads);
    ASSERT_TRUE(QLM_SetDownloadPath(text::Utf8ToWide(downloads.string()).c_str()));
    RecordingActions* actions = RecordActions();
    QString shownFolder;
    auto* poll = new QTimer(qApp);
    // The dialog is modal and holds up the SendMessage below, so the timer reads its folder and
    // closes it from inside. Capturing locals by reference works because the test does not go on
    // before that.
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        shownFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    poll->start(1);
    page_->SendMessage(CAppPage::kInstallFromPc);
    EXPECT_EQ(shownFolder.toStdString(), downloads.string());
    EXPECT_TRUE(actions->posted.empty());
}

TEST_F(AppPageTest, AMoveThatWouldLeaveLessThan10MbFreeRequestsNothing) {
    OpenLoadedPage();
    CInstalledWnd& user = page_->UserList();
    Appakg* calc = FindApp(L"net.example.calc_pro");
    ASSERT_EQ(calc->GetStorage(), Appakg::kSdCard);
    RowList_SetPartCheck(user.Rows(), RowOf(user, L"net.example.calc_pro"),
                         apps::installed_skin::kCheck, 1);
    // Reads the free space from the simulated phone under its lock, to check that the total set
    // below had the wanted effect.
    const auto dataFree = [&] {
        auto lock = phone_.Store().Lock();
        return phone_.Files().Report(phonesim::StorageKind::kDataPartition).figures[1];
    };
    // Room for the app and a little less than the reserve.
    const std::uint64_t used = phone_.Files().Report(phonesim::StorageKind::kDataPartition).used;
    // Free space is the total less what is used, so this leaves the app's size plus 10485760
    // bytes, less one. An app of 5000000 bytes would find 15485759 free and need 15485760.
    phone_.Files().SetTotal(phonesim::StorageKind::kDataPartition,
                            used + calc->GetSize() + 10 * 1024 * 1024 - 1);
    ASSERT_LT(dataFree(), static_cast<std::int64_t>(calc->GetSize() + 10 * 1024 * 1024));
    user.RequestMove(0);
    // There is no event to wait for when nothing is to happen, so the test allows a fixed time in
    // which a box would have come up.
    QTest::qWait(100);
    EXPECT_EQ(OpenBox(), nullptr) << "dropped without a word";

    // One byte more and the move is asked for.
    phone_.Files().SetTotal(phonesim::StorageKind::kDataPartition,
                            used + calc->GetSize() + 10 * 1024 * 1024);
    std::vector<std::wstring> texts;
    AnswerBoxes({IDCANCEL}, &texts);
    // Now exactly the needed room is free, which counts as enough. The storage is not refreshed by
    // the test in between, so the list has to ask for the free space at each request.
    user.RequestMove(0);
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 1 && !OpenBox(); }));
    EXPECT_EQ(texts[0], L"您选中软件中有1个可以转移到目标位置，确定转移吗？");
    EXPECT_EQ(calc->GetStorage(), Appakg::kSdCard);
}

// Rows of the given names (and sizes), as the lists keep them.
std::vector<apps::AppRowRecord> Records(
    const std::vector<std::pair<const wchar_t*, unsigned>>& apps) {
    std::vector<apps::AppRowRecord> records;
    for (auto [name, size] : apps) {
        apps::AppRowRecord record;
        record.name = name;
        // All records share one package, so a record with an empty name can be recognised by it in
        // the results.
        record.package = L"z.pkg";
        record.size = size;
        records.push_back(record);
    }
    return records;
}

std::vector<std::wstring> Names(const std::vector<apps::AppRowRecord>& records) {
    std::vector<std::wstring> out;
    for (const apps::AppRowRecord& record : records) {
        // Takes the name as it would be displayed, which is the package for a record without a
        // name: the empty name of the tests comes out as \"z.pkg\".
        out.push_back(apps::DisplayName(record));
    }
    return out;
}

TEST(AppListRows, SortsBySizeAndByNameWithShorterNamesFirstOnTies) {
    // Sorting by name needs the pinyin data, so it has to be initialised before any of the sorts;
    // 1 means it worked.
    ASSERT_EQ(LKW_Init(), 1);
    std::vector<apps::AppRowRecord> apps =
        Records({{L"abc", 30}, {L"ab", 10}, {L"b", 20}, {L"", 5}});
    const auto names = [&] { return Names(apps); };
    apps::SortAppsBySize(apps, true);
    // Sizes 5, 10, 20 and 30 in this order. The unnamed record is the smallest and comes first
    // under its package.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"z.pkg", L"ab", L"b", L"abc"}));
    apps::SortAppsByName(apps, true);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"ab", L"abc", L"b", L"z.pkg"}));
    apps::SortAppsByName(apps, false);
    // The descending order is not the ascending one reversed: \"ab\" still comes before \"abc\",
    // because a name that is the beginning of another goes first in both directions.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"z.pkg", L"b", L"ab", L"abc"}));
    // 1536 times 1024 is 1572864 bytes, and divided by 1048576 that gives exactly 1.5.
    EXPECT_EQ(apps::FormatAppSize(1536 * 1024), L"1.5 MB");
    EXPECT_EQ(apps::StorageText(Appakg::kSdCard), L"SD卡");
    EXPECT_EQ(apps::StorageText(0), L"手机内存");
}

TEST(AppListRows, NamesSortByTheirPinyinReadingsWithoutLeadingBlanks) {
    ASSERT_EQ(LKW_Init(), 1);
    using Texts = std::vector<std::wstring>;
    // The first case shows that readings are compared one character of the name at a time: \"a\"
    // comes before \"ai\", so 阿里 precedes 爱奇艺, although the joined texts \"ali\" and \"aiqiyi\"
    // would sort the other way. The blanks stay in the names and are only passed over in
    // comparing.
    const struct {
        std::vector<const wchar_t*> names;
        Texts ascending;
        Texts descending;
    } cases[] = {
        {{L" 爱奇艺", L"张三", L"百度", L"阿里"},
         {L"阿里", L" 爱奇艺", L"百度", L"张三"},
         {L"张三", L"百度", L" 爱奇艺", L"阿里"}},
        // Letters count by themselves in lower case, beside the readings.
        {{L"微信", L"QQ", L"abc", L"Baidu"},
         {L"abc", L"Baidu", L"QQ", L"微信"},
         {L"微信", L"QQ", L"Baidu", L"abc"}},
        // A name that runs out first comes first either way.
        {{L"百度地图", L"百度"}, {L"百度", L"百度地图"}, {L"百度", L"百度地图"}},
        {{L"赵四", L"\t  张三"}, {L"\t  张三", L"赵四"}, {L"赵四", L"\t  张三"}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<const wchar_t*, unsigned>> named;
        for (const wchar_t* name : c.names) {
            named.emplace_back(name, 0);
        }
        std::vector<apps::AppRowRecord> apps = Records(named);
        apps::SortAppsByName(apps, true);
        EXPECT_EQ(Names(apps), c.ascending);
        // Sorts the list that is already ascending, so the result must come from the comparison
        // and not from the order the names were first given in.
        apps::SortAppsByName(apps, false);
        EXPECT_EQ(Names(apps), c.descending);
    }
}

TEST_F(AppPageTest, TheListsSurviveTheBackupReadingTheAppCacheAgainAndShowItAfterwards) {
    StartTaskCentre();
    // The unfinished task gives the lists a disabled button before the cache is replaced, so that
    // its later deletion can be seen on a row whose app object is gone.
    task::TaskPackage* weatherTask = AddUpgradeTask(L"org.sample.weather");
    OpenLoadedPage();
    page_->Navigate(kNavUserApps);
    CInstalledWnd& user = page_->UserList();
    CUpgradeWnd& upgrades = page_->UpgradeList();
    ASSERT_EQ(user.RowCount(), 4);
    ASSERT_FALSE(upgrades.UpgradeButtonEnabled(L"org.sample.weather"));

    // The home page's backup counts the phone's apps: the app cache is read again (every
    // package the lists were filled from is freed) behind the page's back.
    vexa::TSession* session = session_;
    CSelBackUpContentDlg::KindLoaders loaders{
        [session] { return session->GetContactSystem()->LoadSimpleAll(); },
        [session] { return session->GetShortMsgSystem()->ListAll(); },
        [session] { return session->GetCallRecordSystem()->ListAll(); },
        [this] {
            // This is the step that matters: it replaces all packages of the cache while the page
            // is not told. The other loaders only let the dialog finish its counting.
            const int result = apps_->ListPackages();
            reloaded_ = 1;  // as the shell's loader of the app cache
            return result;
        },
        [session] { return session->GetMediaMsgSystem()->ListAll(); }};
    CSelBackUpContentDlg choice(loaders);
    WhenOpen<CSelBackUpContentDlg>([&](CSelBackUpContentDlg& open) {
        IPlugin* start = GetPluginByName(open.GetSafeHwnd(), L"start_backup_button");
        // The start button becomes usable once the counting is over, so the cache has surely been
        // read again by then. Cancelling afterwards means that no backup is made.
        ASSERT_TRUE(WaitFor([&] { return start && !start->IsDisabled(); }, 60000));
        open.EndDialog(IDCANCEL);
    });
    choice.DoModal();
    // The flag is still raised, which shows that the page has not filled its lists again yet. What
    // follows therefore runs on rows older than the cache.
    ASSERT_EQ(reloaded_, 1);

    // Package tasks change meanwhile: the rows answer by their packages alone.
    task::TaskManager::Instance()->DeleteTask(weatherTask);
    ASSERT_TRUE(WaitFor([&] { return upgrades.UpgradeButtonEnabled(L"org.sample.weather"); }));
    AddUpgradeTask(L"com.android.browser");
    ASSERT_TRUE(WaitFor([&] { return !upgrades.UpgradeButtonEnabled(L"com.android.browser"); }));
    // A store download completes: the page shows the cache as it is now.
    auto notes = std::make_unique<task::TaskPackage>();
    notes->name = L"便签";
    notes->localFile = L"/tmp/便签.apk";
    auto description = std::make_unique<Appakg>();
    description->SetPackage(L"org.sample.notes");
    notes->AttachAppakg(std::move(description));
    task::TaskPackage* done = notes.get();
    task::TaskManager::Instance()->AddTask(std::move(notes));
    done->WriteState(task::TASK_STATE_INSTALLING);
    task::TaskManager::Instance()->CompleteTask(done);
    // Only the page's filling clears the flag, so this waits for the refill that the completed
    // task brings about.
    ASSERT_TRUE(WaitFor([&] { return reloaded_ == 0; }));
    QTest::qWait(50);
    EXPECT_EQ(user.RowCount(), 4);
    EXPECT_EQ(page_->SystemList().RowCount(), 5);
    for (int i = 0; i < user.RowCount(); ++i) {
        // Compares the pointers themselves: each row has to lead to the object the cache holds
        // now, not to one from before the reading.
        EXPECT_EQ(user.AppAt(i), FindApp(user.PackageAt(i).c_str()));
    }
    // The details pane shows an app of the cache as it is now.
    Appakg* shown = page_->Details().ShownApp();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, FindApp(shown->GetPackage()));
    // The refill builds the rows anew, and they have to come out with the same button states: the
    // browser's task is still unfinished, while that of weather was deleted.
    EXPECT_FALSE(upgrades.UpgradeButtonEnabled(L"com.android.browser"));
    EXPECT_TRUE(upgrades.UpgradeButtonEnabled(L"org.sample.weather"));
}

TEST_F(AppPageTest, AnUpgradeWithoutAnAddressGivesItsRowBack) {
    StartTaskCentre();
    SetAppDownloadFolder();
    // Weather keeps its offer and so its row, but with an empty address, so the attempt fails only
    // at the click.
    noAddress_.insert(L"org.sample.weather");
    OpenLoadedPage();
    page_->Navigate(kNavUpgradableApps);
    RecordingActions* actions = RecordActions();
    CUpgradeWnd& upgrades = page_->UpgradeList();
    upgrades.ClickUpgrade(RowOf(upgrades, L"org.sample.weather"));
    EXPECT_TRUE(actions->posted.empty());
    // The click disables the button and changes its text for an upgrade under way. As nothing was
    // queued, no task event would ever undo this, so the row has to be restored at once.
    EXPECT_TRUE(upgrades.UpgradeButtonEnabled(L"org.sample.weather"));
    EXPECT_EQ(upgrades.UpgradeButtonText(L"org.sample.weather"), L"升级");
    EXPECT_TRUE(WaitFor([&] { return upgrades.HoverTip().IsWindowVisible() != FALSE; }));
    EXPECT_EQ(upgrades.HoverTip().m_strText, L"暂时无法获取升级地址，请稍后再试");
    // Another row with its address goes on as ever.
    upgrades.ClickUpgrade(RowOf(upgrades, L"com.android.browser"));
    EXPECT_EQ(actions->posted.size(), 1u);
    EXPECT_EQ(upgrades.UpgradeButtonText(L"com.android.browser"), L"升级中..");
}

TEST_F(AppPageTest, ConnectingOpensTheStoreSectionAgainAndLoadsTheAppsOnlyWhenShown) {
    // Store pages on a port where nothing answers.
    folders_.WriteFile("program/Mobivane.ini",
                       "[tivola]\nUrlType=tivola_here\n[tivola_here]\n"
                       "HomePage=http://127.0.0.1:9/pcsuite/home.html\n"
                       "AppPage=http://127.0.0.1:9/pcsuite/apps.html\n"
                       "GamePage=http://127.0.0.1:9/pcsuite/games.html\n");
    OpenLoadedPage();
    page_->Navigate(kNavStoreGames);
    const auto requested = [&] {
        // The requested address is known as soon as the browser is told to go there, so the test
        // does not depend on the page being delivered.
        return page_->StoreHost().View()->Browser()->page()->requestedUrl().toString();
    };
    ASSERT_TRUE(WaitFor([&] { return requested().contains(QLatin1String("games")); }));
    // Leaves the games page first. When its address turns up again below, it must come from
    // connecting and not from the earlier navigation.
    page_->StoreHost().View()->Navigate(L"about:blank");
    ASSERT_TRUE(WaitFor([&] { return requested() == QLatin1String("about:blank"); }));

    // Hidden, the page opens its section again with the phone's model but loads nothing.
    page_->ShowWindow(SW_HIDE);
    const int loads = LoadRequests();
    page_->OnConnected();
    EXPECT_TRUE(page_->Tree().IsShown(kNavUserApps));
    EXPECT_TRUE(WaitFor([&] {
        return requested().contains(QLatin1String("games")) &&
               requested().contains(QLatin1String("mobileName="));
    }));
    // Gives an unwanted load request time to arrive before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(LoadRequests(), loads);
    // Shown, it asks for the phone's apps.
    page_->ShowWindow(SW_SHOW);
    // The same call as before, with the page visible as the only difference, so the extra request
    // can be put down to that.
    page_->OnConnected();
    EXPECT_TRUE(WaitFor([&] { return LoadRequests() == loads + 1; }));
}

TEST_F(AppPageTest, TheListsShowTheirLoadingAnimationAndTheirInstallButton) {
    OpenPage();
    ASSERT_TRUE(WaitFor([&] { return LoadRequests() == 1; }));
    CInstalledWnd& user = page_->UserList();
    CInstalledWnd& system = page_->SystemList();
    namespace list_skin = apps::installed_skin;
    const auto node = [](CInstalledWnd& list, const wchar_t* name) {
        return list.Root()->FindChild(name);
    };
    // Up to FinishLoad the lists are in their loading state: the animation is up, the install
    // button is greyed and the refresh button hidden. All three must turn round once the data is
    // there.
    EXPECT_TRUE(Plugin_IsVisible(node(user, list_skin::kLoadAnimation)));
    EXPECT_TRUE(node(user, list_skin::kInstall)->IsDisabled());
    EXPECT_FALSE(Plugin_IsVisible(node(user, list_skin::kRefresh)));
    page_->Navigate(kNavUserApps);
    QTest::qWait(50);
    SaveWindow(*page_, "apps_user_list_loading");
    FinishLoad();
    EXPECT_FALSE(Plugin_IsVisible(node(user, list_skin::kLoadAnimation)));
    EXPECT_FALSE(node(user, list_skin::kInstall)->IsDisabled());
    EXPECT_TRUE(Plugin_IsVisible(node(user, list_skin::kRefresh)));
    // The phone's own apps are neither moved, uninstalled nor exported.
    for (const wchar_t* name :
         {list_skin::kBatchMove, list_skin::kBatchUninstall, list_skin::kBatchExport}) {
        EXPECT_TRUE(Plugin_IsVisible(node(user, name)));
        EXPECT_FALSE(Plugin_IsVisible(node(system, name)));
    }
    // The install button asks for APK files on the PC (here the page's request is watched).
    AppListNotify notify;
    // Sends the list's requests to the recording host instead of the page, so the click does not
    // open a file dialog. Only the one message number is filled in, which is enough as no other
    // button is clicked.
    notify.page = host_.GetSafeHwnd();
    notify.messages[CInstalledWnd::kNotifyInstallFromPc] = CAppPage::kInstallFromPc;
    user.SetNotify(notify);
    ClickNode(user, node(user, list_skin::kInstall));
    EXPECT_TRUE(WaitFor([&] { return host_.Count(CAppPage::kInstallFromPc) == 1; }));
}

}  // namespace
}  // namespace vexa::app::test
