// The firmware area end to end, in this process on the offscreen screen: Debian's adb server
// with a whole simulated phone attached, the main window connecting it, and the simulated web
// services answering the firmware check. The home page shows the phone's name and firmware;
// the check button brings the offer, and its OK posts the firmware download to the task
// centre (a recording action bus stands in for the task centre here).
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/home_page.h"
#include "app/shell/main_frame.h"
#include "app/shell/mobile_update_dialogs.h"
#include "app/shell/mobile_version_hwnobj.h"
#include "app/shell/tests/main_frame_session_fixture.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/action_manager.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/web_transfer.h"
#include "common/korlib.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "outside/apsis/tools/companion_apk.h"
#include "phonesim/device/simulated_device.h"
#include "platform/base/runtime_folder.h"
#include "platform/base/text_convert.h"
#include "platform/base/window_endpoint.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_endpoint_adapter.h"
#include "servicesim/service_simulator.h"
#include "testsupport/free_port.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using app::test::WhenOpen;
using phonesim::SimulatedDevice;

constexpr const char* kCompanionAddress = "127.0.0.195";
constexpr int kConnectWaitMs = 60000;

// The action bus of the test: records the firmware download the offer asks for (and no
// other action, such as the task centre's list loading).
class RecordingActions : public ActionManager {
  public:
    void Post(std::string_view action, const ActionParams* params) override {
        if (action != "add_network_task") {
            return;
        }
        std::map<std::string, std::wstring> texts;
        for (const char* key : {"internet_uri", "task_name", "task_ext", "task_type"}) {
            const wchar_t* text = params ? params->GetString(key) : nullptr;
            texts[key] = text ? text : L"";
        }
        std::lock_guard lock(mutex_);
        posted_.emplace_back(std::string(action), std::move(texts));
    }
    std::vector<std::pair<std::string, std::map<std::string, std::wstring>>> All() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::map<std::string, std::wstring>>> posted_;
};

class FirmwareSessionTest : public MainFrameSessionTest {
  protected:
    FirmwareSessionTest() : MainFrameSessionTest(kCompanionAddress) {}

    void SetUp() override {
        BridgeTest::SetUp();
        ASSERT_TRUE(services_.Start());
        folders_.WriteFile(
            "program/Mobivane.ini",
            "[config]\nEverConnectedToPhone=1\nFirmwareOfferSites=" + services_.BaseAddress() +
                "\n" + test::ServiceSettingsLines(services_));
        temp_.emplace("TEMP", folders_.root());
        PrepareMainFrame();
        auto actions = std::make_unique<RecordingActions>();
        actions_ = actions.get();
        g_pActionManager.Reset(std::move(actions));
    }
    void TearDown() override {
        MainFrameSessionTest::TearDown();
        g_pActionManager.Reset();
        services_.Stop();
        temp_.reset();
    }

    servicesim::ServiceSimulator services_;
    std::optional<test::ScopedVariable> temp_;
    RecordingActions* actions_ = nullptr;
};

TEST_F(FirmwareSessionTest, TheConnectedPhonesFirmwareIsCheckedAndItsOfferDownloaded) {
    OpenFrame();
    CHomePage* home = dynamic_cast<CHomePage*>(frame_->Page(Tab::Home));
    ASSERT_NE(home, nullptr);

    ASSERT_TRUE(Phone().AttachTo(server_.Endpoint()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame_->IsDeviceConnected(); }, kConnectWaitMs));

    CMobileVersionHwnobj& widget = home->FirmwareWidget();
    auto text = [&widget](const wchar_t* name) {
        IPlugin* node = GetPluginByName(widget.GetSafeHwnd(), name);
        return std::wstring(node && node->GetText() ? node->GetText() : L"");
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return text(mobile_version_skin::kVersion) == L"Z1_V2.1.0_20140301"; }, 60000));
    EXPECT_EQ(text(mobile_version_skin::kName), L"我的 Z1");
    QTest::qWait(50);
    SaveWindow(*frame_, "firmware_home_page");

    // A firmware file handed to the main window goes to the firmware area, which asks before
    // it flashes a file of the PC (declined here).
    std::wstring question;
    app::test::WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        question = box.m_strText;
        box.EndDialog(IDNO);
    });
    const std::wstring firmwareFile = text::Utf8ToWide(folders_.root() + "/Z1_V2.2.0.zip");
    auto path = std::make_shared<std::wstring>(firmwareFile);
    const LPARAM address = reinterpret_cast<LPARAM>(path.get());
    ASSERT_TRUE(
        ::PostMessage(frame_->GetSafeHwnd(), VM_FLASH_FIRMWARE_FILE, 0, address, std::move(path)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !question.empty() && !app::test::OpenBox(); }, 60000));
    EXPECT_EQ(question, L"刷机前请备份重要数据，并停止手机相关操作。是否继续？");
    EXPECT_EQ(widget.m_strChosenFile, firmwareFile);
    EXPECT_EQ(widget.m_nSource, FW_SOURCE_LOCAL_FILE);
    EXPECT_FALSE(widget.m_bLocalFlash) << "declined: the job is over";

    // A web page of the maker's site offers newer firmware: the browser starts the suite's
    // scheme handler, which hands the offer to this running program through its window
    // endpoint; the home page shows the offer dialog of a web offer (cancelled here).
    ui::WindowEndpointAdapter endpoint;
    ASSERT_TRUE(endpoint.Open(frame_->GetSafeHwnd(), kMainWindowClassNarrow));
    const std::string download = services_.BaseAddress() + servicesim::kFirmwareArchivePath;
    const QString offerAddress =
        QStringLiteral(
            "vexazunari://upgrade?PhoneName=Z1&Firmware=Z1_V3.0.0_20150101"
            "&DownloadUrl=%1&Size=300&ReleaseDate=2015-01-01"
            "&Descriptions=%2&DescripName=%3&Md5=00")
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(download))),
                 QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("修复了一些问题"))),
                 QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("Z1新固件"))));
    std::wstring webOfferVersion;
    WhenOpen<CMobileUpdateInfoDlg>([&](CMobileUpdateInfoDlg& dialog) {
        if (dialog.m_nTitleId == CMobileUpdateInfoDlg::kWebOfferTitleId) {
            webOfferVersion = widget.m_strNewVersion;
        }
        SaveWindow(dialog, "firmware_web_offer");
        ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), mobile_update_skin::kCancel));
    });
    QProcess handler;
    handler.start(
        QString::fromUtf8(std::getenv("VEXA_BIN_DIR")) + QStringLiteral("/VexaPhoneZunariaActive"),
        {offerAddress});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !webOfferVersion.empty(); }, 60000));
    EXPECT_EQ(webOfferVersion, L"Z1_V3.0.0_20150101");
    EXPECT_EQ(widget.m_strUrl, text::Utf8ToWide(download));
    EXPECT_TRUE(QTest::qWaitFor([&] { return handler.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(handler.exitCode(), 0) << handler.readAllStandardError().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !widget.m_bJobBusy; }, 60000));
    EXPECT_FALSE(std::filesystem::exists(platform::RuntimeFolder() + "/TempFirmareInfo.xml"));
    endpoint.Close();

    bool offered = false;
    WhenOpen<CMobileUpdateInfoDlg>([&](CMobileUpdateInfoDlg& dialog) {
        offered = true;
        SaveWindow(dialog, "firmware_home_offer");
        ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), mobile_update_skin::kOk));
    });
    ClickNode(widget, GetPluginByName(widget.GetSafeHwnd(), mobile_version_skin::kCheck));
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions_->All().empty(); }, 60000));

    const auto posted = actions_->All();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, "add_network_task");
    EXPECT_EQ(posted[0].second.at("internet_uri"),
              text::Utf8ToWide(services_.BaseAddress() + servicesim::kFirmwareArchivePath));
    EXPECT_EQ(posted[0].second.at("task_name"), L"Z1升级固件");
    EXPECT_EQ(posted[0].second.at("task_ext"), L"update.zip");
    EXPECT_EQ(posted[0].second.at("task_type"), L"firmware");

    const auto manifests = services_.Log().Matching("/", servicesim::kFirmwareInterface);
    ASSERT_EQ(manifests.size(), 1u);
    EXPECT_EQ(manifests[0].Param("phonetype"), "Z1");
    EXPECT_EQ(manifests[0].Header("user-agent"), "mobivane/2.1");
    EXPECT_EQ(manifests[0].Header("referer"), services_.BaseAddress() + "/");
}

// The downloaded offer flashed onto the phone attached over USB: the task centre's report (a
// download of the offer's address stands in for the task), the question, the upload and the
// update command; the phone leaves while it restarts and comes back with the new firmware.
TEST_F(FirmwareSessionTest, TheDownloadedOfferIsFlashedAndThePhoneReturnsWithIt) {
    OpenFrame();
    CHomePage* home = dynamic_cast<CHomePage*>(frame_->Page(Tab::Home));
    ASSERT_NE(home, nullptr);

    Phone().SetRestartTime(std::chrono::milliseconds(8000));
    ASSERT_TRUE(device_->AttachTo(server_.Endpoint()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame_->IsDeviceConnected(); }, kConnectWaitMs));
    CMobileVersionHwnobj& widget = home->FirmwareWidget();
    auto version = [&widget] {
        IPlugin* node = GetPluginByName(widget.GetSafeHwnd(), mobile_version_skin::kVersion);
        return std::wstring(node && node->GetText() ? node->GetText() : L"");
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return version() == L"Z1_V2.1.0_20140301"; }, 60000));

    WhenOpen<CMobileUpdateInfoDlg>([&](CMobileUpdateInfoDlg& dialog) {
        ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), mobile_update_skin::kOk));
    });
    ClickNode(widget, GetPluginByName(widget.GetSafeHwnd(), mobile_version_skin::kCheck));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions_->All().empty(); }, 60000));
    ASSERT_TRUE(widget.m_bDownloadRunning);

    // The download task, stood in for: the offer's address into the download folder.
    const std::string local = folders_.root() + "/update.zip";
    {
        std::FILE* file = std::fopen(local.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const auto fetched = app::FetchToFile(
            text::WideToUtf8(actions_->All()[0].second.at("internet_uri")), "", file);
        std::fclose(file);
        ASSERT_TRUE(fetched.CompleteWith200());
    }
    std::vector<std::wstring> boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (CVexaMessageBoxImpl* box = app::test::OpenBox()) {
            boxes.push_back(box->m_strText);
            if (box->m_strText == L"连接断开，手机开始升级") {
                SaveWindow(*box, "firmware_end_to_end_result");
            }
            box->EndDialog(IDOK);
        }
    });
    answer.start(5);
    PostMessageWithData(widget.GetSafeHwnd(), CMobileVersionHwnobj::kTaskReportMessage,
                        FirmwareTaskReport{5, text::Utf8ToWide(local)}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() >= 2; }, 60000));
    EXPECT_EQ(boxes[0], CMobileVersionHwnobj::kDownloadedQuestion);
    EXPECT_EQ(boxes[1], L"连接断开，手机开始升级");
    EXPECT_EQ(services_.Log().Matching(servicesim::kFirmwareSignaturePath).size(), 1u);

    // The phone comes back with the firmware it was given.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return frame_->IsDeviceConnected() && version() == L"Z1_V2.2.0_20140501"; }, 60000));
    QTest::qWait(50);
    SaveWindow(*frame_, "firmware_end_to_end_home_page");
}

}  // namespace
}  // namespace vexa::shell
