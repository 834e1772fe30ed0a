// The home page's firmware area and its dialogs on the offscreen screen with the product skin,
// against the simulated phone over a Wi-Fi session and the simulated firmware interface: the
// name and version, the check with its answers, the offer and where it fits, the download
// task, the task centre's reports, the device menu and firmware files from the PC. Pictures
// of the area, the offer and the tip are left as test artefacts.
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/firmware_flash_rules.h"
#include "app/shell/home_page_messages.h"
#include "app/shell/incompatible_model_tip.h"
#include "app/shell/mobile_update_dialogs.h"
#include "app/shell/mobile_version_hwnobj.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/shell/web_firmware_offer.h"
#include "app/ui/action_manager.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/device_info_system.h"
#include "common/file_system.h"
#include "outside/tallyo/tallyo.h"
#include "phonesim/modules/file_tree.h"
#include "platform/base/runtime_folder.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/recording_window.h"
#include "servicesim/service_simulator.h"
#include "settings/QLM.h"
#include "testsupport/service_simulator_fixture.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::OpenBox;
using app::test::SaveWindow;
using app::test::WhenBoxOpens;
using app::test::WhenOpen;
using phonesim::StorageKind;
using servicesim::Fault;
using ui::test::FlushDeletes;
using ui::test::RecordingWindow;
using ui::test::WaitFor;

// One mebibyte, 1048576, held in 64 bits so that products such as 4096 * kMiB do not wrap as they
// would in 32 bits.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A null text becomes an empty string, so a node without text fails the comparison in a test
// instead of crashing it.
std::string Narrow(const wchar_t* text) {
    return text::WideToUtf8(text ? text : L"");
}

// The action bus of the test: records what is posted instead of running handlers.
class RecordingActions : public ActionManager {
  public:
    // Owns copies of the texts, so a record can still be read after Post has returned, whatever
    // became of the parameters.
    struct Posted {
        std::string action;
        std::map<std::string, std::wstring> texts;
    };
    void Post(std::string_view action, const ActionParams* params) override {
        Posted posted{std::string(action), {}};
        // Each of these keys gets an entry even when the action lacks it or has no parameters at
        // all; the tests can therefore use at() without an exception and see an empty text. A
        // parameter under another key is not recorded, so a test on a new one needs its key added
        // here.
        for (const char* key : {"internet_uri", "task_name", "task_ext", "task_type"}) {
            const wchar_t* text = params ? params->GetString(key) : nullptr;
            posted.texts[key] = text ? text : L"";
        }
        // Taken only after the record is complete, so the lock covers just the insertion and not
        // the calls into the parameters.
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(posted));
    }
    // Returns a copy made under the lock, so a test can go through the records while later posts
    // still add to the original.
    std::vector<Posted> All() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }

  private:
    // Mutable because All() is const and still has to lock.
    mutable std::mutex mutex_;
    std::vector<Posted> posted_;
};

// Runs `script` on the pop-up menu once it is open (polling the event loop).
void WhenMenuOpens(const std::function<void(QMenu&)>& script) {
    // Returns at once; the script runs later from whichever event loop is active, including the
    // one a menu runs while it is open. That is why callers arm it before the click, and why the
    // lambda holds its own copy of the script.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, script] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // The timer is stopped before the script runs, because a script that processes events
            // would otherwise let the next tick run it a second time. The deletion is deferred
            // because the timer is still emitting the signal being handled.
            poll->stop();
            poll->deleteLater();
            script(*menu);
        }
    });
    poll->start(1);
}

// Puts the widget under test on a recording page that stands in for its host. What the widget asks
// of the host is counted in page_, what it asks of the task list is read from actions_, and its
// network traffic is read from the log of services_. Tests call ShowDevice first when they need a
// phone in the widget, then act through clicks or posted messages.
class FirmwareWidgetTest : public test::SimulatedWifiSessionTest {
  protected:
    FirmwareWidgetTest() : SimulatedWifiSessionTest("127.0.0.186") {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        // The simulator starts before the settings are written because their service lines are
        // built from it.
        ASSERT_TRUE(services_.Start());
        WriteSettings("");
        temp_.emplace("TEMP", folders_.root());
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(tlyo_initialize());
        auto actions = std::make_unique<RecordingActions>();
        // The plain pointer is taken before the move, which leaves the local unique_ptr empty.
        // From then on g_pActionManager owns the object, and actions_ may be used only until
        // TearDown resets the manager.
        actions_ = actions.get();
        g_pActionManager.Reset(std::move(actions));
        ASSERT_TRUE(page_.CreateEx(0, L"home", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 560, 150},
                                   nullptr, 0));
        // The page is the widget's parent, so it has to be created first and destroyed last.
        ASSERT_TRUE(widget_.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 548, 134},
                                   &page_, 12305));
        // The page's window receives these messages, so a test checks a request to the host with
        // page_.Count and no real home page runs.
        widget_.SetHost(page_.GetSafeHwnd(), VM_HOME_QUERY_PROCEED, VM_HOME_STOP_SCREEN,
                        VM_HOME_FIRMWARE_BACKUP);
        widget_.SetSwitchTarget(page_.GetSafeHwnd(), VM_HOME_CONNECT_REQUEST);
    }
    void TearDown() override {
        // Takes things down in the reverse order of SetUp: the child window before its parent,
        // then the pending deletes, and only then the action manager and the services that the
        // windows may have used.
        widget_.DestroyWindow();
        page_.DestroyWindow();
        FlushDeletes();
        g_pActionManager.Reset();
        // The device list belongs to the global application object, so records set by one test
        // would otherwise still be there in the next.
        theApp.SetDeviceList(nullptr, 0);
        tlyo_uninitialize();
        services_.Stop();
        temp_.reset();
        SimulatedWifiSessionTest::TearDown();
    }

    // The extra lines land in the same [config] section, after the service lines. Each one is a
    // key=value pair ending in a line break, such as "FirmwareUpdateOption=2\n".
    void WriteSettings(const std::string& more) {
        folders_.WriteFile("program/Mobivane.ini",
                           "[config]\n" + test::ServiceSettingsLines(services_) + more);
    }

    void ShowDevice() {
        // The scope lives until the end of the function and so covers the whole ShowDevice call. A
        // failed assertion here leaves only this helper: the test is marked failed but goes on.
        DeviceOperationScope operation(__FILE__, __LINE__);
        ASSERT_TRUE(operation);
        widget_.ShowDevice(L"");
    }

    IPlugin* Node(const wchar_t* name) { return GetPluginByName(widget_.GetSafeHwnd(), name); }
    // A name that is not in the skin gives an empty string, the same as a node without text.
    std::string Text(const wchar_t* name) {
        IPlugin* node = Node(name);
        return Narrow(node ? node->GetText() : nullptr);
    }
    void Click(const wchar_t* name) { ClickNode(widget_, Node(name)); }

    // Counts the logged requests to the firmware interface, which is how the tests tell a check
    // that went to the network from one that ended locally. Clearing the log starts the count
    // again.
    std::size_t ManifestQueries() {
        return services_.Log().Matching("/", servicesim::kFirmwareInterface).size();
    }
    std::string UsageEvents() {
        return test::TempFolders::ReadFile(folders_.programFolder() + "/TallyoEvents.txt");
    }

    // Clicks the check button and answers the message box that ends the check; its text.
    std::wstring CheckAndReadBox() {
        std::wstring text;
        // The answer is armed before the click, since the box may open while the click is still
        // being handled and would then wait for its answer. An empty text stands for "no box yet",
        // so the wait fails if none appears within ten seconds.
        WhenBoxOpens([&text](CVexaMessageBoxImpl& box) {
            text = box.m_strText;
            box.EndDialog(IDOK);
        });
        Click(mobile_version_skin::kCheck);
        EXPECT_TRUE(WaitFor([&] { return !text.empty(); }, 10000));
        return text;
    }

    // Clicks the check button and, when the offer opens, runs `script` on it.
    void CheckAndOnOffer(const std::function<void(CMobileUpdateInfoDlg&)>& script) {
        // The script has to close the dialog itself. After it ran, the helper waits up to two
        // seconds for the window to go, so the lines after the call see the outcome of the answer
        // and not a dialog still open.
        bool shown = false;
        WhenOpen<CMobileUpdateInfoDlg>([&](CMobileUpdateInfoDlg& dialog) {
            shown = true;
            script(dialog);
        });
        Click(mobile_version_skin::kCheck);
        EXPECT_TRUE(WaitFor([&] { return shown; }, 10000));
        EXPECT_TRUE(WaitFor([] { return !app::test::OpenWindowOf<CMobileUpdateInfoDlg>(); }, 2000));
    }
    static void ClickDialogNode(CMobileUpdateInfoDlg& dialog, const wchar_t* name) {
        ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), name));
    }
    // Changes only the size of the offer the simulator already has for the Z1. That offer must
    // exist, because the optional is dereferenced without a test.
    void OfferSize(std::uint64_t bytes) {
        servicesim::FirmwareOffer offer = *services_.Firmware().Offer("Z1");
        offer.sizeBytes = static_cast<std::int64_t>(bytes);
        services_.Firmware().SetOffer("Z1", offer);
    }
    // The phone storage with about `phoneFree` bytes free, the SD card with `sdFree`.
    void SetFreeSpace(std::uint64_t phoneFree, std::uint64_t sdFree) {
        // Free space is produced indirectly, as total minus used. The fill files use 1024 MiB on
        // the phone and 512 MiB on the card, so asking for 200 MiB and 500 MiB free sets totals of
        // 1224 MiB and 1012 MiB. The card's folder lies inside the phone's, so removing the phone
        // folder empties both.
        const std::filesystem::path phone = phone_.Files().HostRoot() / "mnt/sdcard";
        const std::filesystem::path card = phone / "external_sd";
        std::filesystem::remove_all(phone);
        std::filesystem::create_directories(card);
        for (const auto& [path, size] : {std::pair{phone / "fill.bin", 1024 * kMiB},
                                         std::pair{card / "fill.bin", 512 * kMiB}}) {
            // Opening the stream creates the empty file that resize_file needs; the resize then
            // gives it its length without the test writing hundreds of megabytes.
            std::ofstream(path, std::ios::binary).flush();
            std::filesystem::resize_file(path, size);
        }
        phone_.Files().SetTotal(StorageKind::kPhoneStorage, 1024 * kMiB + phoneFree);
        phone_.Files().SetTotal(StorageKind::kSdCard, 512 * kMiB + sdFree);
        // As the main window does when a phone connects.
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
    }

    // Members are destroyed in reverse order, so the widget goes before the page and the
    // simulator, and the guard state goes last. Keep that in mind when adding or moving a member.
    DeviceGuardState guard_;
    servicesim::ServiceSimulator services_;
    std::optional<test::ScopedVariable> temp_;
    // Borrowed from g_pActionManager, which owns the object.
    RecordingActions* actions_ = nullptr;
    RecordingWindow page_;
    CMobileVersionHwnobj widget_;
};

TEST_F(FirmwareWidgetTest, ShowsThePhonesNameAndFirmwareAndKeepsARenamedName) {
    ShowDevice();
    EXPECT_EQ(Text(mobile_version_skin::kVersion), "Z1_V2.1.0_20140301");
    EXPECT_EQ(Text(mobile_version_skin::kName), "我的 Z1");
    EXPECT_FALSE(Plugin_IsVisible(Node(mobile_version_skin::kEditLayout)));
    SaveWindow(widget_, "firmware_area");

    Click(mobile_version_skin::kRename);
    ASSERT_TRUE(Plugin_IsVisible(Node(mobile_version_skin::kEditLayout)));
    EXPECT_EQ(widget_.NameEdit().GetWindowText(), L"我的 Z1");
    widget_.NameEdit().SetWindowText(L"小明的手机");
    // Imitates the edit field losing focus: the low word carries the control id and the high word
    // the notification. SendMessage returns after the handler has run, so the new name can be
    // checked on the next line without waiting.
    widget_.SendMessage(WM_COMMAND, MAKEWPARAM(CMobileVersionHwnobj::kNameEditId, EN_KILLFOCUS),
                        reinterpret_cast<LPARAM>(widget_.NameEdit().GetSafeHwnd()));
    EXPECT_EQ(Text(mobile_version_skin::kName), "小明的手机");
    EXPECT_FALSE(Plugin_IsVisible(Node(mobile_version_skin::kEditLayout)));
    std::wstring stored;
    const std::wstring deviceId = session_->GetDeviceInfoSystem()->GetDeviceId();
    // Reads the name back from the application object under the device id, which shows that it was
    // stored there and not merely displayed in the widget.
    EXPECT_TRUE(theApp.GetDeviceDisplayName(deviceId, L"Z1", stored));
    EXPECT_EQ(stored, L"小明的手机");

    // An empty name brings the default back.
    widget_.NameEdit().SetWindowText(L"");
    widget_.SendMessage(WM_COMMAND, MAKEWPARAM(CMobileVersionHwnobj::kNameEditId, EN_KILLFOCUS),
                        reinterpret_cast<LPARAM>(widget_.NameEdit().GetSafeHwnd()));
    EXPECT_EQ(Text(mobile_version_skin::kName), "我的 Z1");
}

TEST_F(FirmwareWidgetTest, TheCheckBringsTheOfferAndOkAddsTheDownloadTask) {
    ShowDevice();
    // The dialog's texts are checked inside the script because the dialog exists only until OK is
    // clicked. The simulator's own offer is displayed as 0MB; tests that depend on space give it a
    // real size with OfferSize.
    CheckAndOnOffer([](CMobileUpdateInfoDlg& dialog) {
        EXPECT_EQ(Narrow(GetPluginByName(dialog.GetSafeHwnd(), L"mobile_new_version")->GetText()),
                  "新版本：Z1_V2.2.0_20140501");
        EXPECT_EQ(Narrow(GetPluginByName(dialog.GetSafeHwnd(), L"mobile_version_date")->GetText()),
                  "发布日期：2014-05-01");
        EXPECT_EQ(Narrow(GetPluginByName(dialog.GetSafeHwnd(), L"mobile_version_size")->GetText()),
                  "大小：0MB");
        EXPECT_EQ(dialog.NotesText(), L"1. 优化通话音质\n2. 提升待机时间\n3. 修复已知问题");
        SaveWindow(dialog, "firmware_offer");
        ClickDialogNode(dialog, mobile_update_skin::kOk);
    });
    EXPECT_EQ(widget_.m_bManualCheck, 1);
    EXPECT_EQ(page_.Count(VM_HOME_STOP_SCREEN), 1u);
    const auto posted = actions_->All();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].action, "add_network_task");
    EXPECT_EQ(posted[0].texts.at("internet_uri"),
              text::Utf8ToWide(services_.BaseAddress()) + L"/d/files/mobivane/firmware/update.zip");
    EXPECT_EQ(posted[0].texts.at("task_name"), L"Z1升级固件");
    // Despite its key, task_ext carries the file name, here the last part of the download address.
    EXPECT_EQ(posted[0].texts.at("task_ext"), L"update.zip");
    EXPECT_EQ(posted[0].texts.at("task_type"), L"firmware");
    EXPECT_TRUE(widget_.m_bDownloadRunning);
    EXPECT_FALSE(widget_.m_bUseSdCard);
    // The tabs and the line break belong to the search text, so event 71 is not confused with 171
    // or 710.
    EXPECT_NE(UsageEvents().find("\tevent\t71\n"), std::string::npos);
    EXPECT_NE(UsageEvents().find("\tevent\t72\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folders_.programFolder() + "/PhoneVersionRevise.txt"));

    // While the download runs no check reaches the network; the revision list came once.
    EXPECT_EQ(CheckAndReadBox(), CMobileVersionHwnobj::kDownloadRunningText);
    EXPECT_EQ(ManifestQueries(), 1u);
    EXPECT_EQ(services_.Log().Matching(servicesim::kRevisionListPath).size(), 1u);
}

TEST_F(FirmwareWidgetTest, ChecksWithoutAnOfferEndWithTheirText) {
    ShowDevice();
    struct Case {
        std::function<void()> arrange;
        std::wstring text;
        std::size_t queries;
    };
    // The cases build on each other and their order matters. The faults of the first two stay set
    // until the third clears them, and the offer removed in the third is still missing in the
    // fourth, where the option alone changes the answer. The last makes the version unreadable,
    // which ends the check before any request, hence its count of 0.
    const Case cases[] = {
        {[this] {
             services_.Faults().Set({Fault::kNotFound404, "mobilefirmware"});
         },
         L"无法连接网络，请检查您的代理设置是否成功", 1},
        {[this] {
             services_.Faults().Set({Fault::kPartial206, "mobilefirmware"});
         },
         L"无法连接网络，请检查您的代理设置是否成功", 1},
        {[this] {
             services_.Faults().Clear();
             services_.Firmware().SetOffer("Z1", std::nullopt);
         },
         L"当前手机是最新版本", 1},
        {[this] { WriteSettings("FirmwareUpdateOption=2\n"); }, L"无可用版本", 1},
        {[this] { widget_.m_strFirmwareVersion = L"unknown build"; },
         L"升级失败（无法解析手机的固件版本号码）", 0},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Without clearing, the counts of earlier cases would add up and the expected number would
        // hold only for the first.
        services_.Log().Clear();
        // Sets the busy state by hand so that finding it idle afterwards proves that the end of
        // the check resets it.
        SetDeviceBusyState(kDeviceFirmwareUpdate);
        EXPECT_EQ(CheckAndReadBox(), c.text);
        EXPECT_EQ(ManifestQueries(), c.queries) << text::WideToUtf8(c.text);
        EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
    }
    EXPECT_TRUE(actions_->All().empty());
}

TEST_F(FirmwareWidgetTest, AnOfferTooLargeForThePhoneGoesToTheSdCardOrIsRefused) {
    ShowDevice();
    // The offer needs 300 MiB while the phone has about 200 and the card about 500, so only the
    // card can take it and m_bUseSdCard becomes true.
    OfferSize(300 * kMiB);
    SetFreeSpace(200 * kMiB, 500 * kMiB);
    CheckAndOnOffer([](CMobileUpdateInfoDlg& dialog) {
        EXPECT_EQ(Narrow(GetPluginByName(dialog.GetSafeHwnd(), L"mobile_version_size")->GetText()),
                  "大小：300MB");
        ClickDialogNode(dialog, mobile_update_skin::kOk);
    });
    EXPECT_TRUE(widget_.m_bUseSdCard);
    ASSERT_EQ(actions_->All().size(), 1u);

    // Without an SD card: no room, no task.
    widget_.m_bDownloadRunning = false;
    // With the card gone only the phone's 200 MiB remain for the 300 MiB offer.
    phone_.Files().SetState(StorageKind::kSdCard, "removed");
    std::wstring boxText;
    WhenOpen<CMobileUpdateInfoDlg>([&](CMobileUpdateInfoDlg& dialog) {
        // Armed inside the offer's script and before the click, because clicking OK is what brings
        // up the message about missing space.
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            boxText = box.m_strText;
            box.EndDialog(IDOK);
        });
        ClickDialogNode(dialog, mobile_update_skin::kOk);
    });
    Click(mobile_version_skin::kCheck);
    EXPECT_TRUE(WaitFor([&] { return !boxText.empty(); }, 10000));
    EXPECT_EQ(boxText, L"手机存储空间不足");
    // Still the one task from the first half, so the refused offer added none.
    EXPECT_EQ(actions_->All().size(), 1u);
    EXPECT_FALSE(widget_.m_bDownloadRunning);
}

TEST_F(FirmwareWidgetTest, AnOfferOf2GiBOrMoreNeverPassesTheSpaceCheck) {
    // The text is a number of megabytes: 2048 gives 2147483648 bytes, one more than a signed
    // 32-bit value can hold, so the result has to be 64 bits wide. A unit after the digits is
    // ignored, a number too large for 64 bits is held at INT64_MAX, and a text without digits
    // counts as 0.
    EXPECT_EQ(NeededBytes(L"2048"), std::int64_t{2048} << 20);
    EXPECT_EQ(NeededBytes(L"4096MB"), std::int64_t{4096} << 20);
    EXPECT_EQ(NeededBytes(L"99999999999999999999"), INT64_MAX);
    EXPECT_EQ(NeededBytes(L"x"), 0);
    // 2048 MiB fit neither into the phone's 500 nor into the card's 600.
    EXPECT_EQ(ChooseFirmwarePlace(NeededBytes(L"2048"), 500 * kMiB, true, 600 * kMiB),
              FirmwarePlace::kNoRoom);
    EXPECT_EQ(ChooseFirmwarePlace(NeededBytes(L"300"), 200 * kMiB, true, 500 * kMiB),
              FirmwarePlace::kSdCard);
    // Exactly enough is enough: 300 MiB needed and 300 MiB free choose the phone, even without a
    // card.
    EXPECT_EQ(ChooseFirmwarePlace(NeededBytes(L"300"), 300 * kMiB, false, 0),
              FirmwarePlace::kPhoneStorage);
    // For a checked offer the name is what follows the last slash or backslash, or the whole text
    // when there is neither. A web offer is named after its version, and a local file gets no task
    // name at all.
    EXPECT_EQ(FirmwareTaskFileName(FW_SOURCE_CHECK, L"http://h/a/b.zip", L"v"), L"b.zip");
    EXPECT_EQ(FirmwareTaskFileName(FW_SOURCE_CHECK, L"c:\\d\\e.zip", L"v"), L"e.zip");
    EXPECT_EQ(FirmwareTaskFileName(FW_SOURCE_CHECK, L"plain", L"v"), L"plain");
    EXPECT_EQ(FirmwareTaskFileName(FW_SOURCE_WEB, L"http://h/x", L"Z1_V3"), L"Z1_V3.zip");
    EXPECT_EQ(FirmwareTaskFileName(FW_SOURCE_LOCAL_FILE, L"http://h/x", L"v"), L"");
}

TEST_F(FirmwareWidgetTest, BackupFirstCancelAndALostPhoneAddNoTask) {
    ShowDevice();
    CheckAndOnOffer([](CMobileUpdateInfoDlg& dialog) {
        ClickDialogNode(dialog, mobile_update_skin::kBackupAndUpdate);
    });
    // The page may receive the request only after the dialog has closed, so the count is waited
    // for.
    EXPECT_TRUE(WaitFor([&] { return page_.Count(VM_HOME_FIRMWARE_BACKUP) == 1; }));
    EXPECT_TRUE(actions_->All().empty());
    EXPECT_FALSE(widget_.m_bJobBusy);

    // Set by hand so that the checks below show Cancel clearing the flag and the busy state, which
    // would otherwise pass on untouched values.
    widget_.m_bJobBusy = true;
    SetDeviceBusyState(kDeviceFirmwareUpdate);
    CheckAndOnOffer(
        [](CMobileUpdateInfoDlg& dialog) { ClickDialogNode(dialog, mobile_update_skin::kCancel); });
    EXPECT_TRUE(actions_->All().empty());
    EXPECT_FALSE(widget_.m_bJobBusy);
    EXPECT_FALSE(widget_.m_bDownloadRunning);
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);

    // The phone went away while the offer was open: no task, the device is "not connected".
    widget_.m_bJobBusy = true;
    CheckAndOnOffer([this](CMobileUpdateInfoDlg& dialog) {
        // Closing the session from within the script puts the loss between the offer's appearance
        // and the click on OK. The click must then add no task, and the busy state ends as "not
        // connected" and not as idle.
        session_->Close();
        ClickDialogNode(dialog, mobile_update_skin::kOk);
    });
    EXPECT_TRUE(actions_->All().empty());
    EXPECT_FALSE(widget_.m_bJobBusy);
    EXPECT_EQ(GetDeviceBusyState(), kDeviceNotConnected);
}

TEST_F(FirmwareWidgetTest, TaskReportsHandTheDownloadOnOrClearTheFlags) {
    constexpr LPARAM kDeleted = CMobileVersionHwnobj::kTaskDeleted;
    struct Case {
        int state;
        LPARAM lParam;
        bool cleared;
    };
    // A deleted task ends the job whatever its state: waiting for a download slot, paused,
    // downloaded while the phone was gone, failed, or a finished task's record (which starts
    // no flash).
    const Case cases[] = {{9, 0, true},        {1, kDeleted, true}, {2, kDeleted, true},
                          {7, kDeleted, true}, {9, kDeleted, true}, {5, kDeleted, true},
                          {7, 0, false},       {3, 0, false}};
    for (const Case& c : cases) {
        // Set again for each case, since a case that clears them would leave nothing for the next
        // one to show.
        widget_.m_bDownloadRunning = true;
        widget_.m_bJobBusy = true;
        widget_.m_strChosenFile = L"kept";
        PostMessageWithData(widget_.GetSafeHwnd(), CMobileVersionHwnobj::kTaskReportMessage,
                            FirmwareTaskReport{c.state, L"/x"}, c.lParam);
        // The report is posted, not sent, so the event loop has to run before its effect can be
        // seen. A fixed wait is used because some cases expect no change, which gives no condition
        // to wait for.
        QTest::qWait(20);
        EXPECT_EQ(widget_.m_bDownloadRunning, !c.cleared) << c.state << " " << c.lParam;
        EXPECT_EQ(widget_.m_bJobBusy, !c.cleared) << c.state << " " << c.lParam;
        EXPECT_EQ(widget_.m_strChosenFile, c.cleared ? L"" : L"kept") << c.state;
        EXPECT_EQ(OpenBox(), nullptr) << "no flash asks";
    }
    // After a deleted task a new check reaches the firmware interface again.
    ShowDevice();
    widget_.m_bDownloadRunning = true;
    PostMessageWithData(widget_.GetSafeHwnd(), CMobileVersionHwnobj::kTaskReportMessage,
                        FirmwareTaskReport{1, L""}, kDeleted);
    ASSERT_TRUE(WaitFor([&] { return !widget_.m_bDownloadRunning; }));
    CheckAndOnOffer(
        [](CMobileUpdateInfoDlg& dialog) { ClickDialogNode(dialog, mobile_update_skin::kCancel); });
    EXPECT_EQ(ManifestQueries(), 1u);
    // A completed download is handed to the flash, which asks first; declined, the job ends.
    widget_.m_bDownloadRunning = true;
    // State 5 without the deleted mark is the finished download. The box is armed first because
    // the flash asks its question while the report is being handled.
    WhenBoxOpens([](CVexaMessageBoxImpl& box) { box.EndDialog(IDCANCEL); });
    PostMessageWithData(widget_.GetSafeHwnd(), CMobileVersionHwnobj::kTaskReportMessage,
                        FirmwareTaskReport{5, L"/downloads/update.zip"}, 0);
    EXPECT_TRUE(WaitFor([&] { return !widget_.m_bDownloadRunning; }));
    // Declining ends the download flag but keeps the reported path as the chosen file.
    EXPECT_EQ(widget_.m_strChosenFile, L"/downloads/update.zip");
}

// Without the maker's key no downloaded firmware could be flashed: the offer says so, offers no
// update and nothing is downloaded.
TEST_F(FirmwareWidgetTest, AnOfferWithoutTheSigningKeyIsNotDownloaded) {
    std::string lines = test::ServiceSettingsLines(services_);
    if (const auto key = lines.find("FirmwareSigningKey="); key != std::string::npos) {
        // Erases from the key to the end of the string, not just one line, so a setting placed
        // after the key would be lost as well.
        lines.erase(key);  // the last line
    }
    folders_.WriteFile("program/Mobivane.ini", "[config]\n" + lines + "FirmwareSigningKey=\n");
    ShowDevice();
    CheckAndOnOffer([](CMobileUpdateInfoDlg& dialog) {
        IPlugin* note = GetPluginByName(dialog.GetSafeHwnd(), mobile_update_skin::kSigningKeyNote);
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(Plugin_IsVisible(note));
        EXPECT_EQ(std::wstring(note->GetText()), kSigningKeyMissingText);
        for (const wchar_t* button :
             {mobile_update_skin::kOk, mobile_update_skin::kBackupAndUpdate}) {
            // The buttons must be disabled and also ignore a click. The dialog still having a
            // window after both clicks shows the second, since a working button would have closed
            // it.
            EXPECT_TRUE(GetPluginByName(dialog.GetSafeHwnd(), button)->IsDisabled());
            ClickDialogNode(dialog, button);
        }
        EXPECT_TRUE(dialog.GetSafeHwnd()) << "the update buttons do nothing";
        SaveWindow(dialog, "firmware_offer_without_signing_key");
        ClickDialogNode(dialog, mobile_update_skin::kCancel);
    });
    EXPECT_TRUE(actions_->All().empty());
    EXPECT_EQ(page_.Count(VM_HOME_FIRMWARE_BACKUP), 0u);
    EXPECT_FALSE(widget_.m_bDownloadRunning);
    EXPECT_FALSE(widget_.m_bJobBusy);
    // Looks at the simulator's log, so a download started by some way other than a posted task
    // would be noticed too.
    EXPECT_TRUE(services_.Log().Matching(servicesim::kFirmwareArchivePath).empty());
}

TEST_F(FirmwareWidgetTest, TheDeviceMenuSwitchesOnlyToAcceptedModels) {
    ShowDevice();
    // One model the widget turns away, K512, and one it accepts, Z1. The serial set below makes
    // the second record the current phone, which the menu has to show as checked.
    const DeviceRecord records[] = {{L"vexa", L"K512", L"serial-k"}, {L"vexa", L"Z1", L"serial-z"}};
    theApp.SetDeviceList(records, 2);
    widget_.m_strSerial = L"serial-z";
    // Arms the menu and the tip before the click, since both open in the course of it. The tip is
    // armed for either entry, so a tip for the accepted model would be recorded and make the test
    // fail.
    auto choose = [this](int index, bool& tipShown) {
        WhenMenuOpens([index](QMenu& menu) {
            const auto actions = menu.actions();
            ASSERT_EQ(actions.size(), 2);
            EXPECT_FALSE(actions[0]->isChecked());
            EXPECT_TRUE(actions[1]->isChecked()) << "the current phone";
            // Picks the entry as a keyboard user would, by highlighting it and pressing Return, so
            // the menu closes and reports the choice in its normal way.
            menu.setActiveAction(actions[index]);
            QTest::keyClick(&menu, Qt::Key_Return);
        });
        WhenOpen<CTipOfIncompatiblePhoneModel>([&tipShown](CTipOfIncompatiblePhoneModel& tip) {
            tipShown = true;
            tip.EndDialog(IDOK);
        });
        Click(mobile_version_skin::kChangeDevice);
        QTest::qWait(50);
    };
    bool tipShown = false;
    choose(0, tipShown);
    EXPECT_TRUE(WaitFor([&] { return tipShown; }, 3000));
    EXPECT_EQ(page_.Count(VM_HOME_CONNECT_REQUEST), 0u);
    EXPECT_EQ(widget_.m_bConnectRequest, 0);

    tipShown = false;
    choose(1, tipShown);
    ASSERT_TRUE(WaitFor([&] { return page_.Count(VM_HOME_CONNECT_REQUEST) == 1; }, 3000));
    EXPECT_FALSE(tipShown);
    EXPECT_EQ(widget_.m_bConnectRequest, 1);
    // The request's wParam is a pointer to the serial number's wide text, so the text has to be
    // alive still when the page or this line reads it.
    EXPECT_EQ(
        std::wstring(reinterpret_cast<const wchar_t*>(page_.Last(VM_HOME_CONNECT_REQUEST)->wParam)),
        L"serial-z");
}

TEST_F(FirmwareWidgetTest, AFirmwareFileFromThePcStartsTheFlashUnlessAJobRuns) {
    ShowDevice();
    QLM_SetDownloadPath(L"/home/user/下载");
    std::wstring folderAsked;
    std::wstring chosen = L"/home/user/下载/Z1.pkg";
    // Replaces the file dialog. It records the folder it was opened with, and returns false when
    // no file is set, which stands for the user cancelling.
    widget_.SetFileChooser([&](CWnd*, const std::wstring& folder, std::wstring& path) {
        folderAsked = folder;
        if (chosen.empty()) {
            return false;
        }
        path = chosen;
        return true;
    });
    WhenBoxOpens([](CVexaMessageBoxImpl& box) { box.EndDialog(IDNO); });  // the flash's question
    Click(mobile_version_skin::kLocalPackage);
    EXPECT_EQ(folderAsked, L"/home/user/下载");
    EXPECT_EQ(widget_.m_strChosenFile, L"/home/user/下载/Z1.pkg");
    EXPECT_EQ(widget_.m_nSource, FW_SOURCE_LOCAL_FILE);
    EXPECT_EQ(page_.Count(VM_HOME_STOP_SCREEN), 1u);
    EXPECT_NE(UsageEvents().find("\tevent\t89\n"), std::string::npos);
    // The flash is declined through its question box and ends the job afterwards, so the flag is
    // waited for.
    EXPECT_TRUE(WaitFor([&] { return !widget_.m_bLocalFlash; })) << "the flash ends the job";

    // An empty choice makes the chooser return false, and a cancelled choice must not start a
    // flash.
    chosen.clear();
    Click(mobile_version_skin::kLocalPackage);
    EXPECT_FALSE(widget_.m_bLocalFlash);

    widget_.m_bJobBusy = true;
    // Emptied so that it shows whether the chooser was called again. It has to stay empty, because
    // a running job is reported before a file is asked for.
    folderAsked.clear();
    std::wstring boxText;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    Click(mobile_version_skin::kLocalPackage);
    EXPECT_TRUE(WaitFor([&] { return !boxText.empty(); }));
    EXPECT_EQ(boxText, CMobileVersionHwnobj::kFirmwareJobRunningText);
    EXPECT_TRUE(folderAsked.empty());
}

TEST_F(FirmwareWidgetTest, CommandLineTypeTwoChecksOnConnectionUntilTheButtonWasPressed) {
    // The command line belongs to the global application object. Resetting it in a destructor also
    // covers an early return from a failed assertion, so the automatic check cannot carry over
    // into other tests.
    struct ResetCommandLine {
        ~ResetCommandLine() { theApp.m_cmdInfo = CParseCmdLine(); }
    } reset;
    theApp.m_cmdInfo.ParseArguments({L"VexaPhoneZunari", L"-type", L"2"});
    bool offered = false;
    // Armed before ShowDevice, because here showing the phone starts the check without a click.
    WhenOpen<CMobileUpdateInfoDlg>([&](CMobileUpdateInfoDlg& dialog) {
        offered = true;
        ClickDialogNode(dialog, mobile_update_skin::kCancel);
    });
    ShowDevice();
    EXPECT_TRUE(WaitFor([&] { return offered; }, 10000));
    EXPECT_EQ(ManifestQueries(), 1u);

    CheckAndOnOffer(
        [](CMobileUpdateInfoDlg& dialog) { ClickDialogNode(dialog, mobile_update_skin::kCancel); });
    EXPECT_EQ(ManifestQueries(), 2u);
    ShowDevice();
    // The absence of a check cannot be waited for, so the event loop gets a fixed time in which a
    // wrong one would show up as a third query.
    QTest::qWait(200);
    EXPECT_EQ(ManifestQueries(), 2u) << "no automatic check after the button";
    EXPECT_EQ(services_.Log().Matching(servicesim::kRevisionListPath).size(), 1u)
        << "the revision list is fetched once in the widget's life";
}

TEST_F(FirmwareWidgetTest, TheTipPointsToOtherWaysOfUpdating) {
    bool shown = false;
    // DoModal below does not return until the tip is closed, so the script that clicks its button
    // has to be armed beforehand.
    WhenOpen<CMobileUpdateTipDlg>([&](CMobileUpdateTipDlg& tip) {
        shown = true;
        SaveWindow(tip, "firmware_update_tip");
        ClickNode(tip, GetPluginByName(tip.GetSafeHwnd(), mobile_update_skin::kTipOk));
    });
    CMobileUpdateTipDlg tip(&page_);
    EXPECT_EQ(tip.DoModal(), IDOK);
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace vexa::shell

namespace vexa::shell {
namespace {

// Adds the path by which a web page's offer reaches the widget: the offer is written as an XML
// file and the file's path is posted as a message. The tests then watch the dialog or box that
// follows, and whether the file is still there.
class WebOfferTest : public FirmwareWidgetTest {
  protected:
    // Writes the offer file where the browser control puts it; its path.
    std::string WriteOffer(const std::string& elements) {
        const std::string path = platform::RuntimeFolder() + "/TempFirmareInfo.xml";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is handed over.
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root>" << elements
                            << "</root>";
        return path;
    }
    void Hand(const std::string& path) {
        PostMessageWithData(widget_.GetSafeHwnd(), CMobileVersionHwnobj::kWebOfferMessage,
                            text::Utf8ToWide(path), 0);
    }
    // Hands the offer over and answers the message box it ends with; its text.
    std::wstring HandAndReadBox(const std::string& path, int answer = IDOK) {
        std::wstring text;
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            text = box.m_strText;
            box.EndDialog(answer);
        });
        Hand(path);
        EXPECT_TRUE(WaitFor([&] { return !text.empty(); }, 5000));
        // The box closes before the job flag is cleared, so the helper waits for the flag as well;
        // the next offer then meets an idle widget.
        EXPECT_TRUE(WaitFor([&] { return !widget_.m_bJobBusy; }, 5000));
        return text;
    }
};

TEST_F(WebOfferTest, AnAcceptedOfferJoinsTheOfferDialogAndItsFileIsDeleted) {
    ShowDevice();
    // One megabyte more than needed and nothing on the card, so the offer can only go to the
    // phone. The file's own Size of 1024 is not what the dialog shows, which is 300MB.
    SetFreeSpace(301 * kMiB, 0);  // every web offer needs 300 megabytes
    const std::string path = WriteOffer(
        "<Version>Z1_V3.0.0_20150101</Version><Url>http://dl.example/z1.zip</Url>"
        "<Size>1024</Size><DescripName>网页固件</DescripName><ReleaseDate>2015-01-01</ReleaseDate>"
        "<Descriptions>更快</Descriptions><Model>Z1</Model><Md5>abc</Md5>");
    bool shown = false;
    WhenOpen<CMobileUpdateInfoDlg>([&](CMobileUpdateInfoDlg& dialog) {
        shown = true;
        EXPECT_EQ(dialog.m_nTitleId, CMobileUpdateInfoDlg::kWebOfferTitleId);
        EXPECT_EQ(Narrow(GetPluginByName(dialog.GetSafeHwnd(), L"mobile_version_size")->GetText()),
                  "大小：300MB");
        ClickDialogNode(dialog, mobile_update_skin::kOk);
    });
    Hand(path);
    ASSERT_TRUE(WaitFor([&] { return shown; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return !actions_->All().empty(); }, 2000));
    const auto posted = actions_->All();
    ASSERT_EQ(posted.size(), 1u);
    // The name comes from the offer's version with .zip added, not from z1.zip in its address.
    EXPECT_EQ(posted[0].texts.at("task_ext"), L"Z1_V3.0.0_20150101.zip");
    EXPECT_EQ(posted[0].texts.at("task_name"), L"网页固件");
    EXPECT_EQ(posted[0].texts.at("internet_uri"), L"http://dl.example/z1.zip");
    EXPECT_EQ(widget_.m_nSource, FW_SOURCE_WEB);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ManifestQueries(), 0u);

    // While its download runs, another offer is turned away.
    EXPECT_EQ(HandAndReadBox(WriteOffer("<Version>Z1_V3.1.0</Version><Url>http://x/y</Url>")),
              L"有固件下载任务正在进行，请删除或者完成固件升级任务之后再尝试！");
}

TEST_F(WebOfferTest, IncompleteRefusedOrForeignOffersEndAsTheyShould) {
    ShowDevice();
    // An incomplete file is reported and stays.
    for (const char* elements :
         {"<Version>Z1_V3.0.0</Version>", "<Version> </Version><Url>http://x/y</Url>"}) {
        const std::string path = WriteOffer(elements);
        EXPECT_EQ(HandAndReadBox(path), L"获取升级信息失败") << elements;
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    // Another project: the reason and the question; Cancel runs no check.
    EXPECT_EQ(
        HandAndReadBox(WriteOffer("<Version>X9_V3.0.0</Version><Url>http://x/y</Url>"), IDCANCEL),
        L"机型号不匹配！是否自动检测最新的固件版本进行升级？");
    EXPECT_EQ(
        HandAndReadBox(WriteOffer("<Version>Z1_V2.0.0</Version><Url>http://x/y</Url>"), IDCANCEL),
        L"固件不是更高的版本！是否自动检测最新的固件版本进行升级？");
    EXPECT_EQ(ManifestQueries(), 0u);
    // OK runs the normal check.
    bool offered = false;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        // The offer dialog is awaited from inside the box's script, before the box is answered,
        // because OK is what starts the check that opens it.
        WhenOpen<CMobileUpdateInfoDlg>([&](CMobileUpdateInfoDlg& dialog) {
            offered = true;
            ClickDialogNode(dialog, mobile_update_skin::kCancel);
        });
        box.EndDialog(IDOK);
    });
    Hand(WriteOffer("<Version>bad</Version><Url>http://x/y</Url>"));
    EXPECT_TRUE(WaitFor([&] { return offered; }, 10000));
    EXPECT_EQ(ManifestQueries(), 1u);

    // A file anywhere else is neither read nor deleted.
    const std::string elsewhere = folders_.WriteFile(
        "TempFirmareInfo.xml", "<root><Version>Z1_V3.0.0</Version><Url>http://x/y</Url></root>");
    Hand(elsewhere);
    QTest::qWait(100);
    EXPECT_FALSE(widget_.m_bJobBusy);
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
    EXPECT_EQ(app::test::OpenBox(), nullptr);
}

}  // namespace
}  // namespace vexa::shell

namespace vexa::shell {
namespace {

TEST(WebOfferFileName, OnlyTheOfferFileOrTheBrowserControlsUniqueFormIsAccepted) {
    // The name is either the plain one or has a hyphen and exactly six characters before .xml:
    // "a1B2c3" passes, while five or seven characters do not. A slash among the six, anything
    // after .xml and a different letter case are refused too, as is an empty name.
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"TempFirmareInfo.xml", true},
        {"TempFirmareInfo-a1B2c3.xml", true},
        {"TempFirmareInfo-a1B2c.xml", false},
        {"TempFirmareInfo-a1B2c3d.xml", false},
        {"TempFirmareInfo-a1/2c3.xml", false},
        {"TempFirmareInfo-a1B2c3.xml.txt", false},
        {"tempfirmareinfo.xml", false},
        {"other.xml", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsOfferFileName(c.name), c.accepted) << c.name;
    }
}

}  // namespace
}  // namespace vexa::shell
