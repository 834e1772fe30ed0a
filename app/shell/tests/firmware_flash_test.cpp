// The firmware flash of the firmware area on the offscreen screen with the product skin,
// against the simulated phone over a Wi-Fi session and the simulated download server: local
// archives and packages, downloaded firmware with its signature, the failure codes, a cancel
// during the upload, and the wait for a USB phone to leave. Pictures of the progress and of
// the result are left as test artefacts.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/files/backup/tests/package_bytes_builder.h"
#include "app/shell/firmware_flash_rules.h"
#include "app/shell/home_page_messages.h"
#include "app/shell/mobile_update_dialogs.h"
#include "app/shell/mobile_version_hwnobj.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/file_system.h"
#include "common/phone_modules.h"
#include "outside/apsis/tools/test_apk.h"
#include "outside/tallyo/tallyo.h"
#include "phonesim/modules/file_tree.h"
#include "phonesim/wire_codec.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"
#include "platform/ui/tests/recording_window.h"
#include "servicesim/service_simulator.h"
#include "servicesim/services/firmware_archive.h"
#include "testsupport/service_simulator_fixture.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::shell {
namespace {

namespace fs = std::filesystem;
using app::test::OpenBox;
using app::test::OpenWindowOf;
using app::test::SaveWindow;
using ui::test::FlushDeletes;
using ui::test::RecordingWindow;
using ui::test::WaitFor;

// The baseline for every version check here: Z1_V2.2.0_20140501 is newer, Z1_V2.0.0_20130101 is
// not, and X9_V3.0.0_20150101 belongs to another project.
constexpr char kPhoneVersion[] = "Z1_V2.1.0_20140301";

// Answers every message box and tip dialog that opens while it lives, recording the texts
// ("tip" for the tip dialog).
class DialogAnswerer {
  public:
    explicit DialogAnswerer(std::function<int(const std::wstring&)> answer)
        : answer_(std::move(answer)) {
        // The timer also fires inside the event loop of a modal dialog, so a box is answered while
        // the code that opened it is still waiting. One tick ends at most one dialog, and a
        // message box goes before a tip.
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = OpenBox()) {
                texts_.push_back(box->m_strText);
                box->EndDialog(answer_(box->m_strText));
            } else if (auto* tip = OpenWindowOf<CMobileUpdateTipDlg>()) {
                texts_.push_back(L"tip");
                tip->EndDialog(IDOK);
            }
        });
        poll_.start(2);
    }
    const std::vector<std::wstring>& texts() const { return texts_; }

  private:
    std::function<int(const std::wstring&)> answer_;
    std::vector<std::wstring> texts_;
    // Being the last member, the timer is destroyed first, so no tick can reach the answer
    // function or the texts after they are gone.
    QTimer poll_;
};

// Runs `script` once a window of the class T is visible, leaving it open.
template <class T>
void WhenVisible(const std::function<void(T&)>& script) {
    // Owned by the application and not by the caller, so the poll goes on until a window appears.
    // Whatever the script captures by reference has to live that long.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, script] {
        if (T* window = OpenWindowOf<T>()) {
            // Stopped before the script runs, because a script that waits, such as one calling
            // qWait(700), would let the timer fire again and start it a second time. deleteLater
            // is needed since this is the timer's own slot.
            poll->stop();
            poll->deleteLater();
            script(*window);
        }
    });
    poll->start(1);
}

// Yes to the confirmation, OK to everything else.
int Agree(const std::wstring& text) {
    return text.find(L"是否继续") != std::wstring::npos ? IDYES : IDOK;
}

// Joins the widget to a recording home page, the simulated phone and the simulated services. A
// test prepares files on the PC side, runs Flash, and then looks at the boxes shown, the device
// busy state, the phone's files and the update commands the phone received.
class FirmwareFlashTest : public test::SimulatedWifiSessionTest {
  protected:
    FirmwareFlashTest() : SimulatedWifiSessionTest("127.0.0.187") {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_TRUE(services_.Start());
        // The settings lines are built from the running services, so the services are started
        // before the file is written.
        folders_.WriteFile("program/Mobivane.ini",
                           "[config]\n" + test::ServiceSettingsLines(services_));
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(tlyo_initialize());
        // Stands for the phone's side of the update command. The path is recorded whatever the
        // answer, but OKAY is given only when the named file is already on the phone, so a
        // successful flash also proves that the upload came before the command.
        phone_.Handlers().Register(
            module_system, 39, [this](const phonesim::Request& request, phonesim::PhoneStore&) {
                phonesim::WireReader body(request.body);
                std::string path;
                body.Text(path);
                std::lock_guard lock(mutex_);
                updateRequests_.push_back(path);
                const bool there = fs::is_regular_file(PhoneFile(path));
                return phonesim::Reply{
                    1, 1,
                    phonesim::WireWriter().Text(there && phoneAgrees_ ? "OKAY" : "FAIL").Take()};
            });
        ASSERT_TRUE(page_.CreateEx(0, L"home", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 560, 150},
                                   nullptr, 0));
        ASSERT_TRUE(widget_.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, RECT{10, 10, 548, 134},
                                   &page_, 12305));
        widget_.SetHost(page_.GetSafeHwnd(), VM_HOME_QUERY_PROCEED, VM_HOME_STOP_SCREEN,
                        VM_HOME_FIRMWARE_BACKUP);
        fs::create_directories(phone_.Files().HostRoot() / "mnt/sdcard/external_sd");
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
        DeviceOperationScope operation(__FILE__, __LINE__);
        widget_.ShowDevice(L"");
        // The version is compared without waiting, so ShowDevice has to have read it from the
        // phone by the time it returns. The tests rely on it as the installed version.
        ASSERT_EQ(widget_.m_strFirmwareVersion, text::Utf8ToWide(kPhoneVersion));
    }
    // The windows go first and their deferred deletes are flushed while the UI library is still
    // initialised. The device list belongs to the global application object, so it is emptied here
    // to keep a USB record from reaching the next test.
    void TearDown() override {
        widget_.DestroyWindow();
        page_.DestroyWindow();
        FlushDeletes();
        theApp.SetDeviceList(nullptr, 0);
        tlyo_uninitialize();
        services_.Stop();
        SimulatedWifiSessionTest::TearDown();
    }

    // The path has to start with a slash, which is cut off: "/mnt/sdcard/update.zip" becomes
    // "mnt/sdcard/update.zip" below the host root. Appending an absolute path would replace the
    // root and point at the PC's own file system.
    fs::path PhoneFile(const std::string& phonePath) {
        return phone_.Files().HostRoot() / phonePath.substr(1);
    }
    // Only the version text varies; the second argument stays Z1 even for the archive whose
    // version names X9.
    std::string Archive(const std::string& name, const std::string& version) {
        return folders_.WriteFile("pc/" + name, servicesim::MakeFirmwareArchive(version, "Z1"));
    }
    std::vector<std::string> UpdateRequests() {
        std::lock_guard lock(mutex_);
        return updateRequests_;
    }

    // Flashes `file` as the user's choice (wParam 1) or a finished download (wParam 0) and
    // waits until the job has ended; the texts of the boxes shown.
    std::vector<std::wstring> Flash(const std::string& file, WPARAM wParam,
                                    std::function<int(const std::wstring&)> answer = Agree) {
        // Puts the widget into the state its own callers would leave it in, posts the flash
        // message and lets the event loop run until the job is over. The answerer lives until the
        // return, so it covers every box of the job.
        DialogAnswerer answerer(std::move(answer));
        widget_.m_strChosenFile = text::Utf8ToWide(file);
        // Set before the message is posted; otherwise the wait below would find the job idle and
        // end before the flash had begun.
        widget_.m_bJobBusy = true;
        widget_.m_bDownloadRunning = wParam == 0;
        widget_.m_bLocalFlash = wParam == 1;
        widget_.PostMessage(CMobileVersionHwnobj::kFlashMessage, wParam, 0);
        EXPECT_TRUE(WaitFor([&] { return !widget_.m_bJobBusy; }, 20000));
        // Leaves the answerer, which polls every 2 ms, about ten more ticks to catch a dialog that
        // opens as the job ends.
        QTest::qWait(20);
        EXPECT_FALSE(widget_.m_bLocalFlash);
        EXPECT_FALSE(widget_.m_bDownloadRunning);
        return answerer.texts();
    }

    DeviceGuardState guard_;
    servicesim::ServiceSimulator services_;
    RecordingWindow page_;
    CMobileVersionHwnobj widget_;
    std::mutex mutex_;
    std::vector<std::string> updateRequests_;
    // False makes the phone answer FAIL even though the file has arrived. It is changed between
    // flashes, when no update command is under way.
    bool phoneAgrees_ = true;
};

TEST_F(FirmwareFlashTest, ALocalArchiveIsUploadedAndTheUpdateCommandSent) {
    const std::string archive = Archive("update.zip", "Z1_V2.2.0_20140501");
    bool pictured = false;
    WhenVisible<CVexaProgressDlg>([&](CVexaProgressDlg& dialog) {
        QTest::qWait(700);  // the bar has crept a little
        SaveWindow(dialog, "firmware_flash_progress");
        pictured = true;
    });
    std::wstring resultPictured;
    const auto texts = Flash(archive, 1, [&](const std::wstring& text) {
        // The box is still open while the answer is being chosen, so this is the moment to picture
        // it; returning the answer closes it.
        if (text == L"连接断开，手机开始升级" && resultPictured.empty()) {
            resultPictured = text;
            SaveWindow(*OpenBox(), "firmware_flash_result");
        }
        return Agree(text);
    });
    EXPECT_TRUE(pictured);
    EXPECT_EQ(texts,
              (std::vector<std::wstring>{L"刷机前请备份重要数据，并停止手机相关操作。是否继续？",
                                         L"连接断开，手机开始升级"}));
    // A flash that succeeds leaves the state at not connected, because the phone is about to
    // restart. The failures in the other tests go back to idle.
    EXPECT_EQ(GetDeviceBusyState(), kDeviceNotConnected);
    EXPECT_EQ(UpdateRequests(), std::vector<std::string>{"/mnt/sdcard/update.zip"});
    EXPECT_EQ(test::TempFolders::ReadFile(PhoneFile("/mnt/sdcard/update.zip").string()),
              test::TempFolders::ReadFile(archive));
    EXPECT_EQ(widget_.m_strPackageVersion, L"Z1_V2.2.0_20140501");
    EXPECT_TRUE(fs::exists(archive)) << "a chosen archive stays";
    EXPECT_EQ(page_.Count(VM_HOME_STOP_SCREEN), 1u);
}

TEST_F(FirmwareFlashTest, APackageIsUnpackedPrivatelyAndItsArchiveRemovedWhateverTheOutcome) {
    const std::string inner =
        test::TempFolders::ReadFile(Archive("inner.zip", "Z1_V2.2.0_20140501"));
    // A package holds a count of entries, then for each one a name block, its size and its content
    // in blocks of at most 10240 bytes.
    backup::test::PackageBytes bytes = backup::test::FirmwareHeader(1)
                                           .Block("update.zip")
                                           .Field(static_cast<std::uint32_t>(inner.size()));
    // substr shortens the last block by itself: 25000 bytes would give blocks of 10240, 10240 and
    // 4520.
    for (std::size_t at = 0; at < inner.size(); at += 10240) {
        bytes.Block(inner.substr(at, 10240));
    }
    const std::string package = folders_.WriteFile("pc/Z1.pkg", bytes.Finish());
    const auto texts = Flash(package, 0);  // over Wi-Fi, a download needs its signature...
    EXPECT_EQ(texts.back(), L"升级失败（升级包未通过签名校验，未上传到手机）");
    EXPECT_TRUE(UpdateRequests().empty());

    // The same unsigned package is accepted when it is the user's own choice.
    const auto flashed = Flash(package, 1);
    EXPECT_EQ(flashed.back(), L"连接断开，手机开始升级");
    EXPECT_EQ(test::TempFolders::ReadFile(PhoneFile("/mnt/sdcard/update.zip").string()), inner);
    EXPECT_FALSE(fs::exists(folders_.root() + "/pc/update.zip")) << "nothing beside the package";
    const std::string work = platform::DefaultWorkFolderParent();
    // Both runs are over by now, one refused and one flashed, so this covers both outcomes. rfind
    // with position 0 matches only at the start of the name, which makes it a prefix test.
    for (const auto& entry : fs::directory_iterator(work)) {
        EXPECT_EQ(entry.path().filename().string().rfind("firmware-", 0), std::string::npos)
            << entry.path();
    }
}

TEST_F(FirmwareFlashTest, ACancelFromTheProgressDialogStopsThePackagesUnpack) {
    // update.zip and 8 MiB that do not compress behind it, to unpack for a while.
    const std::string inner =
        test::TempFolders::ReadFile(Archive("inner.zip", "Z1_V2.2.0_20140501"));
    // A generator with a fixed seed gives the same bytes on each run. The byte is taken from bit
    // 16 upwards because the low bits of such a generator repeat after a short period; the first
    // step from seed 7 gives 0x6C.
    std::string noise(10240, '\0');
    std::uint32_t seed = 7;
    for (char& byte : noise) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<char>(seed >> 16);
    }
    // The noise entry comes first so that the cancel falls before update.zip is reached. Its
    // declared size of 800 * 10240 = 8192000 bytes has to agree with the 800 repeated blocks.
    backup::test::PackageBytes bytes = backup::test::FirmwareHeader(2)
                                           .Block("noise.bin")
                                           .Field(800 * 10240)
                                           .RepeatedBlock(noise, 800)
                                           .Block("update.zip")
                                           .Field(static_cast<std::uint32_t>(inner.size()));
    for (std::size_t at = 0; at < inner.size(); at += 10240) {
        bytes.Block(inner.substr(at, 10240));
    }
    const std::string package = folders_.WriteFile("pc/Z1.pkg", bytes.Finish());
    WhenVisible<CVexaProgressDlg>(
        [](CVexaProgressDlg& dialog) { dialog.m_bCancelRequested = true; });
    const auto texts = Flash(package, 1);
    EXPECT_EQ(texts.size(), 1u) << "only the confirmation";
    // A cancel while unpacking is stored under the same code as a damaged package; only the
    // absence of a second box tells the two apart.
    EXPECT_EQ(widget_.m_nFlashFailure, kFlashPackageBroken) << "stopped while unpacking";
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
    EXPECT_TRUE(UpdateRequests().empty());
    EXPECT_FALSE(fs::exists(PhoneFile("/mnt/sdcard/update.zip")));
}

TEST_F(FirmwareFlashTest, EachFailureShowsItsTextAndUploadsNothing) {
    const std::string noMetadata = folders_.root() + "/pc/plain.zip";
    fs::create_directories(folders_.root() + "/pc");
    ASSERT_TRUE(apsis::WriteZip(noMetadata, {{"system/build.prop", "ro.build.id=x\n"}}));
    // Each file breaks one rule. The X9 archive has a higher version and a later date than the
    // phone, so only its project can stop it. The package without update.zip unpacks well and
    // fails afterwards, which is why it gets the metadata text and not the one for a broken
    // package.
    const struct {
        const char* what;
        std::string file;
        std::wstring text;
    } cases[] = {
        {"no metadata", noMetadata, L"升级失败（无法解析升级包的版本信息）"},
        {"another project", Archive("x9.zip", "X9_V3.0.0_20150101"),
         L"升级失败（升级包与当前手机不匹配）"},
        {"not newer", Archive("old.zip", "Z1_V2.0.0_20130101"),
         L"当前已是最新版本：只能升级到更新版本"},
        {"a broken package", folders_.WriteFile("pc/broken.pkg", "not a package"),
         L"升级失败（升级包已损坏，无法解压）"},
        {"a package naming a path",
         folders_.WriteFile(
             "pc/path.pkg",
             backup::test::FirmwareHeader(1).Block("../update.zip").Field(1).Block("x").Finish()),
         L"升级失败（升级包已损坏，无法解压）"},
        {"a package without update.zip",
         folders_.WriteFile("pc/none.pkg",
                            backup::test::FirmwareHeader(1).Block("a.txt").Field(0).Finish()),
         L"升级失败（无法解析升级包的版本信息）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto texts = Flash(c.file, 1);
        // back() on an empty vector is undefined, so the run stops here if no box was shown.
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), c.text);
        EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
    }
    EXPECT_FALSE(fs::exists(folders_.root() + "/pc/update.zip"));
    EXPECT_FALSE(fs::exists(PhoneFile("/mnt/sdcard/update.zip")));
    EXPECT_TRUE(UpdateRequests().empty());
}

TEST_F(FirmwareFlashTest, ADownloadedFirmwareIsFlashedOnlyWithItsSignature) {
    widget_.m_strUrl = text::Utf8ToWide(services_.BaseAddress() + servicesim::kFirmwareArchivePath);
    std::string tampered = services_.Firmware().Archive();
    // Flips one bit in the middle and keeps the length, so nothing but a check of the content can
    // notice it.
    tampered[tampered.size() / 2] ^= 0x20;
    const std::string bad = folders_.WriteFile("pc/dl/bad.zip", tampered);
    auto texts = Flash(bad, 0);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], CMobileVersionHwnobj::kDownloadedQuestion);
    EXPECT_EQ(texts[1], L"升级失败（升级包未通过签名校验，未上传到手机）");
    EXPECT_FALSE(fs::exists(PhoneFile("/mnt/sdcard/update.zip"))) << "nothing uploaded";
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);

    const std::string good = folders_.WriteFile("pc/dl/good.zip", services_.Firmware().Archive());
    texts = Flash(good, 0);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], L"连接断开，手机开始升级");
    // Two flashes make two requests: the signature is fetched for each attempt, and the refused
    // one did not spare the second. Only the good archive led to an update command.
    EXPECT_EQ(services_.Log().Matching(servicesim::kFirmwareSignaturePath).size(), 2u);
    EXPECT_EQ(UpdateRequests().size(), 1u);
}

TEST_F(FirmwareFlashTest, AFinishedDownloadWaitsForAnOpenDialogBeforeItAsks) {
    widget_.m_strUrl = text::Utf8ToWide(services_.BaseAddress() + servicesim::kFirmwareArchivePath);
    // The state is set by hand because the answerer inside Flash would close the unrelated box
    // this test needs to keep open.
    widget_.m_strChosenFile =
        text::Utf8ToWide(folders_.WriteFile("pc/dl/update.zip", services_.Firmware().Archive()));
    widget_.m_bDownloadRunning = true;
    widget_.m_bJobBusy = true;
    bool waited = false;
    app::test::WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        widget_.PostMessage(CMobileVersionHwnobj::kFlashMessage, 0, 0);
        QTest::qWait(400);
        // True only if the other box is still the open one while the busy state already says
        // firmware update: the flash has claimed the device but holds its question back.
        waited = OpenBox() == &box && GetDeviceBusyState() == kDeviceFirmwareUpdate;
        box.EndDialog(IDOK);
    });
    // Blocks until the script above ends the box. The answerer is created only afterwards, or it
    // would answer this box too.
    ShowMessageBox(L"", L"另一个对话框", MB_OK);
    DialogAnswerer answerer([](const std::wstring&) { return IDCANCEL; });
    EXPECT_TRUE(WaitFor([&] { return !widget_.m_bJobBusy; }, 5000));
    EXPECT_TRUE(waited);
    EXPECT_EQ(answerer.texts(),
              std::vector<std::wstring>{CMobileVersionHwnobj::kDownloadedQuestion});
    EXPECT_FALSE(widget_.m_bDownloadRunning);
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
}

TEST_F(FirmwareFlashTest, RefusalsCancelsAndDeclinesEndWithTheirMessagesOrNone) {
    const std::string archive = Archive("update.zip", "Z1_V2.2.0_20140501");
    // Declined: nothing more is asked.
    auto texts = Flash(archive, 1, [](const std::wstring&) { return IDNO; });
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);

    // Cancelled during the upload: no message.
    WhenVisible<CVexaProgressDlg>(
        [](CVexaProgressDlg& dialog) { dialog.m_bCancelRequested = true; });
    texts = Flash(archive, 1);
    EXPECT_EQ(texts.size(), 1u) << "only the confirmation";
    // A plain archive needs no unpacking, so the same cancel flag now takes effect in the upload
    // and leaves a different code than in the package test.
    EXPECT_EQ(widget_.m_nFlashFailure, kFlashUploadFailed);
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
    EXPECT_TRUE(UpdateRequests().empty());

    // The phone refuses the update command: the tip dialog.
    phoneAgrees_ = false;
    texts = Flash(archive, 1);
    EXPECT_EQ(texts.back(), L"tip");
    EXPECT_EQ(widget_.m_nFlashFailure, kFlashRefused);
    phoneAgrees_ = true;

    // No room on either storage.
    phone_.Files().SetTotal(phonesim::StorageKind::kPhoneStorage, 1);
    phone_.Files().SetState(phonesim::StorageKind::kSdCard, "removed");
    // The session works with the storage figures it read last, so the changes made on the phone
    // count only after a refresh.
    ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
    // Clears any copy left by the refused flash, so that the check below can only find a new
    // upload.
    fs::remove(PhoneFile("/mnt/sdcard/update.zip"));
    texts = Flash(archive, 1);
    EXPECT_EQ(texts.back(), L"手机存储空间不足");
    EXPECT_FALSE(fs::exists(PhoneFile("/mnt/sdcard/update.zip")));
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
}

TEST_F(FirmwareFlashTest, OverUsbTheFlashWaitsForTheSerialToLeave) {
    const std::string archive = Archive("update.zip", "Z1_V2.2.0_20140501");
    const DeviceRecord phone{L"vexa", L"Z1", L"serial-z"};
    // With its serial in the device list the phone counts as attached over USB, and the flash is
    // complete only when that serial has gone.
    theApp.SetDeviceList(&phone, 1);
    widget_.m_strSerial = L"serial-z";
    // Polling every 50 ms with a limit of 300 ms gives about six looks before the wait is given
    // up.
    widget_.m_nLeavePollMs = 50;
    widget_.m_nLeaveLimitMs = 300;
    auto texts = Flash(archive, 1);
    EXPECT_EQ(texts.back(), L"tip") << "still attached after the time limit";
    EXPECT_EQ(widget_.m_nFlashFailure, kFlashStillAttached);
    EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);

    widget_.m_nLeaveLimitMs = 20000;
    std::thread unplug([] {
        // Counted from before the flash starts, and well inside the 20000 ms limit, so the serial
        // leaves before the wait can run out.
        std::this_thread::sleep_for(std::chrono::milliseconds(2600));
        theApp.SetDeviceList(nullptr, 0);
    });
    texts = Flash(archive, 1);
    // A thread that is still joinable when destroyed ends the process, so no assertion that
    // returns early may stand between its start and this line.
    unplug.join();
    EXPECT_EQ(texts.back(), L"连接断开，手机开始升级");
    EXPECT_EQ(GetDeviceBusyState(), kDeviceNotConnected);
}

}  // namespace
}  // namespace vexa::shell
