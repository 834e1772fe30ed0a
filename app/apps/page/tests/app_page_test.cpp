// The apps page, a real window with the product skin on the offscreen screen, against the
// simulated sample phone over a Wi-Fi session. A recording window stands in for the main
// window and receives the page's requests for its data; the tests play the loader.
#include "app/apps/page/app_page.h"

#include <QTest>

#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "app/apps/store/store_links.h"
#include "app/apps/store/store_page_address.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "common/device_info_system.h"
#include "common/session.h"
#include "common/vm_messages.h"
#include "phonesim/modules/app_section.h"
#include "phonesim/modules/file_tree.h"
#include "platform/base/text_convert.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::app::test {
namespace {

namespace skin = apps::app_page_skin;

// The store offers newer versions of one user app and one of the phone's own apps.
bool FindOffer(const std::wstring& package, apps::UpgradeOffer* offer) {
    if (package != L"org.sample.weather" && package != L"com.android.browser") {
        return false;
    }
    if (offer) {
        offer->versionName = L"9.0";
    }
    return true;
}

class AppPageTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    AppPageTest() : SimulatedWifiSessionTest("127.0.0.181") {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        apps_ = session_->GetAppakgSystem();
        ASSERT_NE(apps_, nullptr);
        ASSERT_TRUE(LoadAppSkin(ProductSkinPath()));
        ASSERT_TRUE(host_.CreateEx(0, L"AfxWnd", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                   nullptr, 0));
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
        page_.reset();
        AfxSetMainWnd(nullptr);
        host_.DestroyWindow();
        FlushDeletes();
        SimulatedWifiSessionTest::TearDown();
    }

    void OpenPage() {
        page_ = std::make_unique<CAppPage>();
        apps::AppPageServices services;
        services.findOffer = FindOffer;
        services.formatVersion = [](const std::wstring& v) { return L"v" + v; };
        services.storeUpgradeCount = [this](int count) { storedCount_ = count; };
        services.cacheUpgradableApp = [this](const Appakg& app) {
            cached_.push_back(app.GetPackage());
        };
        page_->SetServices(std::move(services));
        page_->SetReloadedFlag(&reloaded_);
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &host_, 1));
    }
    int LoadRequests() const {
        int n = 0;
        for (const auto& r : host_.received) {
            n += r.message == VM_LOAD_PAGE_DATA && r.wParam == kPageApps && r.lParam == 1;
        }
        return n;
    }
    // The loader's part: the app list read, then the page told.
    void FinishLoad() {
        ASSERT_EQ(apps_->ListPackages(), 0);
        reloaded_ = 1;
        page_->OnDataLoaded(1);
    }
    void OpenLoadedPage() {
        OpenPage();
        ASSERT_TRUE(WaitFor([&] { return LoadRequests() == 1; }));
        FinishLoad();
    }
    int PhoneUserApps() {
        auto lock = phone_.Store().Lock();
        int n = 0;
        for (const auto& app : phone_.Store().Section<phonesim::AppSection>().apps) {
            n += app.type == phonesim::PhoneApp::kUser;
        }
        return n;
    }
    std::wstring RowText(CInstalledWnd& list, int index, const wchar_t* part) {
        IPlugin* rows = list.Rows();
        const wchar_t* text = RowList_GetPartText(rows, RowList_GetRowAt(rows, index), part);
        return text ? text : L"";
    }

    Appakg* FindApp(const wchar_t* package) {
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
        if (answers.empty()) {
            return;
        }
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [=, this] {
            CVexaMessageBoxImpl* box = OpenBox();
            if (!box || box->GetSafeHwnd() == previous) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            texts->push_back(box->m_strText);
            const HWND answered = box->GetSafeHwnd();
            box->EndDialog(answers.front());
            AnswerBoxes(std::vector<int>(answers.begin() + 1, answers.end()), texts, answered);
        });
        poll->start(1);
    }
    // Runs the script once the page's batch shows its progress dialog.
    void WhenProgressOpens(std::function<void(CVexaProgressDlg&)> script) {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [=, this] {
            CVexaProgressDlg* dialog = page_ ? page_->ActiveProgress() : nullptr;
            if (!dialog || !dialog->GetSafeHwnd()) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            script(*dialog);
        });
        poll->start(1);
    }
    void PutPhoneFile(const std::string& phonePath, const std::string& bytes) {
        const std::filesystem::path host = phone_.Files().HostRoot() / phonePath.substr(1);
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }

    DeviceGuardState guard_;
    ui::test::RecordingWindow host_;
    std::unique_ptr<CAppPage> page_;
    TAppakgSystem* apps_ = nullptr;
    std::atomic<int> reloaded_{0};
    int installing_ = 0;
    int storedCount_ = -1;
    std::vector<std::wstring> cached_;
};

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
    EXPECT_EQ(page_->UserList().RowCount(), 4);
    EXPECT_EQ(page_->SystemList().RowCount(), 5);
    EXPECT_EQ(page_->UpgradeList().RowCount(), 2) << "system apps are offered upgrades too";
    EXPECT_EQ(page_->Tree().Label(kNavUserApps), L"用户软件(4)");
    EXPECT_EQ(page_->Tree().Label(kNavSystemApps), L"系统软件(5)");
    EXPECT_EQ(page_->Tree().Label(kNavUpgradableApps), L"可升级软件(2)");
    EXPECT_EQ(storedCount_, 2);
    EXPECT_EQ(cached_, (std::vector<std::wstring>{L"com.android.browser", L"org.sample.weather"}));

    // The rows: name, version, size and storage, as the phone has them.
    for (int i = 0; i < page_->UserList().RowCount(); ++i) {
        Appakg* app = page_->UserList().AppAt(i);
        EXPECT_EQ(RowText(page_->UserList(), i, apps::installed_skin::kName), app->GetName());
        EXPECT_EQ(RowText(page_->UserList(), i, apps::installed_skin::kVersion),
                  std::wstring(L"v") + app->GetVersion());
        EXPECT_EQ(RowText(page_->UserList(), i, apps::installed_skin::kStorage),
                  app->GetStorage() == Appakg::kSdCard ? L"SD卡" : L"手机内存");
    }
    EXPECT_EQ(RowText(page_->UpgradeList(), 0, apps::installed_skin::kVersion).find(L"v9.0") !=
                  std::wstring::npos,
              true);

    page_->Navigate(kNavUserApps);
    EXPECT_FALSE(page_->StoreAreaShown());
    EXPECT_TRUE(IsShown(*page_, skin::kUserListLayout));
    EXPECT_FALSE(IsShown(*page_, skin::kSystemListLayout));
    QTest::qWait(30);
    SaveWindow(*page_, "apps_user_list");
    page_->Navigate(kNavUpgradableApps);
    EXPECT_TRUE(IsShown(*page_, skin::kUpgradeListLayout));
    EXPECT_FALSE(IsShown(*page_, skin::kUserListLayout));
    QTest::qWait(30);
    SaveWindow(*page_, "apps_upgrade_list");
}

TEST_F(AppPageTest, TheDetailsPaneShowsTheCurrentRowsAppAndStorePagesCarryThePhonesModel) {
    OpenLoadedPage();
    page_->Navigate(kNavUserApps);
    Appakg* first = page_->UserList().AppAt(0);
    ASSERT_NE(first, nullptr);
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
    ASSERT_FALSE(model.empty());
    std::wstring address;
    EXPECT_TRUE(apps::store::AppendMobileNameParam(address, L"http://s/home.html"));
    EXPECT_EQ(address, L"http://s/home.html?mobileName=" + apps::store::PercentEncode(model));
    EXPECT_TRUE(apps::store::AppendMobileNameParam(address, L"http://s/p?a=1"));
    EXPECT_EQ(address, L"http://s/p?a=1&mobileName=" + apps::store::PercentEncode(model));

    page_->OnDisconnected();
    EXPECT_EQ(page_->Details().ShownApp(), nullptr);
}

TEST_F(AppPageTest, DisconnectingHidesTheManagementGroupAndReturnsToTheStoreHome) {
    OpenLoadedPage();
    page_->Navigate(kNavSystemApps);
    page_->OnDisconnected();
    EXPECT_TRUE(page_->StoreAreaShown());
    EXPECT_EQ(page_->CurrentEntry(), kNavStoreHome);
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
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        texts.push_back(box.m_strText);
        box.EndDialog(IDOK);
    });
    page_->OnDataLoaded(0);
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
    EXPECT_EQ(LoadRequests(), 1) << "no reload while an install runs";

    installing_ = 0;
    page_->SendMessage(CAppPage::kRefresh);
    EXPECT_TRUE(WaitFor([&] { return LoadRequests() == 2; }));
}

TEST_F(AppPageTest, UninstallConfirmsThenTakesUserAppsOffAndSkipsThePhonesOwn) {
    OpenLoadedPage();
    const int before = PhoneUserApps();
    std::vector<std::wstring> texts;
    AnswerBoxes({IDOK}, &texts);
    int cancellable = -1;
    int busy = -1;
    WhenProgressOpens([&](CVexaProgressDlg& dialog) {
        cancellable = dialog.m_bCancellable;
        busy = GetDeviceBusyState();
    });
    page_->SendMessage(CAppPage::kUninstall, reinterpret_cast<WPARAM>(new std::vector<std::wstring>{
                                                 L"com.android.phone", L"org.sample.weather"}));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"您选中2个软件,确定卸载吗？"}));
    EXPECT_EQ(cancellable, 1);
    EXPECT_EQ(busy, kDeviceUninstallingApps);
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
    EXPECT_EQ(PhoneUserApps(), before - 1);
    EXPECT_EQ(page_->UserList().RowCount(), 3);
    EXPECT_EQ(page_->SystemList().RowCount(), 5) << "the phone's own apps stay";
    EXPECT_EQ(page_->UpgradeList().RowCount(), 1);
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

TEST_F(AppPageTest, CancellingAnUninstallKeepsTheRestWithTheirButtons) {
    OpenLoadedPage();
    const int before = PhoneUserApps();
    std::vector<std::wstring> texts;
    AnswerBoxes({IDOK}, &texts);
    WhenProgressOpens([&](CVexaProgressDlg& dialog) {
        QTest::qWait(50);
        SaveWindow(dialog, "apps_uninstall_progress");
        dialog.m_bCancelRequested = true;
    });
    page_->SendMessage(CAppPage::kUninstall,
                       reinterpret_cast<WPARAM>(new std::vector<std::wstring>{
                           L"org.sample.weather", L"org.sample.notes", L"net.example.sudoku"}));
    EXPECT_EQ(PhoneUserApps(), before - 1) << "only the first before the cancel";
    EXPECT_EQ(page_->UserList().RowCount(), 3);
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
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2 && !OpenBox(); }));
    EXPECT_EQ(texts[1], L"正在向您的手机安装应用程序,请稍后卸载!");
    EXPECT_EQ(PhoneUserApps(), before);
}

TEST_F(AppPageTest, MoveTakesAppsToTheSdCardAndSaysHowManyMoved) {
    OpenLoadedPage();
    Appakg* notes = FindApp(L"org.sample.notes");
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->GetStorage(), Appakg::kPhoneMemory);
    std::vector<std::wstring> texts;
    AnswerBoxes({IDOK, IDOK}, &texts);
    page_->SendMessage(CAppPage::kMove, reinterpret_cast<WPARAM>(new std::vector<Appakg*>{notes}),
                       1);
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2 && !OpenBox(); }, 3000));
    EXPECT_EQ(texts,
              (std::vector<std::wstring>{L"您选中软件中有1个可以转移到目标位置，确定转移吗？",
                                         L"成功转移1个软件"}));
    EXPECT_EQ(notes->GetStorage(), Appakg::kSdCard);
    {
        auto lock = phone_.Store().Lock();
        EXPECT_EQ(phone_.Store().Section<phonesim::AppSection>().Find("org.sample.notes")->storage,
                  phonesim::PhoneApp::kSdCard);
    }
    int row = -1;
    for (int i = 0; i < page_->UserList().RowCount(); ++i) {
        row = page_->UserList().AppAt(i) == notes ? i : row;
    }
    ASSERT_TRUE(WaitFor([&] {
        return RowText(page_->UserList(), row, apps::installed_skin::kStorage) == L"SD卡";
    }));
}

TEST_F(AppPageTest, TheTransferButtonOffersTheOtherStorageOfTheTickedApps) {
    OpenLoadedPage();
    CInstalledWnd& list = page_->UserList();
    const auto tick = [&](const wchar_t* package) {
        for (int i = 0; i < list.RowCount(); ++i) {
            if (std::wstring(package) == list.AppAt(i)->GetPackage()) {
                RowList_SetPartCheck(list.Rows(), RowList_GetRowAt(list.Rows(), i),
                                     apps::installed_skin::kCheck, 1);
            }
        }
    };
    const auto texts = [&] {
        std::vector<std::wstring> out;
        for (const MenuCommand& c : list.MoveChoices()) {
            out.push_back(c.text);
        }
        return out;
    };
    EXPECT_TRUE(texts().empty());
    tick(L"org.sample.notes");  // phone memory
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"到SD卡"}));
    tick(L"net.example.calc_pro");  // SD card
    EXPECT_EQ(texts(), (std::vector<std::wstring>{L"到手机内存", L"到SD卡"}));

    // Only the apps not on the target yet go.
    std::vector<std::wstring> boxes;
    AnswerBoxes({IDOK, IDOK}, &boxes);
    list.RequestMove(1);
    ASSERT_TRUE(WaitFor([&] { return boxes.size() == 2 && !OpenBox(); }, 3000));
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
    for (Appakg* app : {notes, weather}) {
        PutPhoneFile(text::WideToUtf8(app->GetPath()),
                     "APK of " + text::WideToUtf8(app->GetPackage()));
    }
    const std::filesystem::path folder = std::filesystem::path(folders_.root()) / "export";
    std::filesystem::create_directories(folder);
    std::vector<std::wstring> texts;
    AnswerBoxes({IDOK, IDOK}, &texts);
    const std::wstring target = text::Utf8ToWide(folder.string());
    page_->SendMessage(CAppPage::kExport,
                       reinterpret_cast<WPARAM>(new std::vector<Appakg*>{notes, weather}),
                       reinterpret_cast<LPARAM>(&target));
    ASSERT_TRUE(WaitFor([&] { return texts.size() == 2 && !OpenBox(); }, 3000));
    EXPECT_EQ(texts[1], L"成功导出2个软件");
    EXPECT_TRUE(std::filesystem::exists(folder / "同名.apk"));
    EXPECT_TRUE(std::filesystem::exists(folder / "同名(1).apk"));
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "同名.apk"));
}

// Records the actions posted on the bus.
class RecordingActions : public ActionManager {
  public:
    void Post(std::string_view action, const ActionParams* params) override {
        std::lock_guard lock(mutex);
        posted.emplace_back(std::string(action), params ? params->GetString("local_file") : L"");
        types.push_back(params && params->GetString("task_type") ? params->GetString("task_type")
                                                                 : L"");
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, std::wstring>> posted;
    std::vector<std::wstring> types;
};

TEST_F(AppPageTest, InstallingFilesQueuesOneTaskPerFileAndNoneForNone) {
    OpenLoadedPage();
    auto recorder = std::make_unique<RecordingActions>();
    RecordingActions* actions = recorder.get();
    g_pActionManager.Reset(std::move(recorder));
    page_->InstallFiles({});
    EXPECT_TRUE(actions->posted.empty());
    page_->InstallFiles({L"/tmp/a.apk", L"/tmp/b.APK"});
    const std::wstring dropped = L"/tmp/c.apk";
    page_->SendMessage(CAppPage::kInstallFile, reinterpret_cast<WPARAM>(dropped.c_str()));
    const std::vector<std::pair<std::string, std::wstring>> expected{
        {"add_task", L"/tmp/a.apk"}, {"add_task", L"/tmp/b.APK"}, {"add_task", L"/tmp/c.apk"}};
    EXPECT_EQ(actions->posted, expected);
    EXPECT_EQ(actions->types, std::vector<std::wstring>(3, L"package"));
    g_pActionManager.Reset();
}

TEST(AppListRows, SortsBySizeAndByNameWithShorterNamesFirstOnTies) {
    std::vector<std::unique_ptr<Appakg>> owned;
    std::vector<Appakg*> apps;
    for (auto [name, size] : std::vector<std::pair<const wchar_t*, unsigned>>{
             {L"abc", 30}, {L"ab", 10}, {L"b", 20}, {L"", 5}}) {
        owned.push_back(std::make_unique<Appakg>());
        owned.back()->SetName(name);
        owned.back()->SetPackage(L"z.pkg");
        owned.back()->SetSize(size);
        apps.push_back(owned.back().get());
    }
    const auto names = [&] {
        std::vector<std::wstring> out;
        for (Appakg* app : apps) {
            out.push_back(apps::DisplayName(*app));
        }
        return out;
    };
    apps::SortAppsBySize(apps, true);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"z.pkg", L"ab", L"b", L"abc"}));
    apps::SortAppsByName(apps, true);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"ab", L"abc", L"b", L"z.pkg"}));
    apps::SortAppsByName(apps, false);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"z.pkg", L"b", L"ab", L"abc"}));
    EXPECT_EQ(apps::FormatAppSize(1536 * 1024), L"1.5 MB");
    EXPECT_EQ(apps::StorageText(Appakg::kSdCard), L"SD卡");
    EXPECT_EQ(apps::StorageText(0), L"手机内存");
}

}  // namespace
}  // namespace vexa::app::test
