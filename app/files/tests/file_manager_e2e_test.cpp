// The file manager end to end, in this process on the offscreen screen: the main window with
// Debian's adb server and a whole simulated phone attached over USB, the home page's files
// button opening the window, a PC folder with a Chinese name imported and exported back
// byte for byte, a 200 MiB import cancelled half way leaving nothing on the phone, and the
// window closed by the main window when the phone goes away during a transfer.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/files/tests/transfer_support.h"
#include "app/files/ui/file_progress_dlg.h"
#include "app/files/ui/file_texts.h"
#include "app/files/ui/file_wnd.h"
#include "app/shell/home_page.h"
#include "app/shell/main_frame.h"
#include "app/shell/tests/main_frame_session_fixture.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/message_box.h"
#include "app/ui/program_constants.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/popup_driver.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "outside/apsis/tools/companion_apk.h"
#include "phonesim/device/simulated_device.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/artifacts.h"
#include "platform/ui/window_class.h"
#include "testsupport/free_port.h"

namespace vexa::shell {
namespace {

namespace fs = std::filesystem;
using app::test::ClickNode;
using app::test::OpenWindowOf;
using phonesim::SimulatedDevice;

constexpr const char* kCompanionAddress = "127.0.0.195";
constexpr int kConnectWaitMs = 60000;

// Runs the real main frame against a simulated phone. The file window and its transfers block the
// test body, so timers do the work meanwhile: one answers message boxes, others wait for a window
// or a percentage and then act.
class FileManagerEndToEndTest : public MainFrameSessionTest {
  protected:
    FileManagerEndToEndTest() : MainFrameSessionTest(kCompanionAddress) {}

    void SetUp() override {
        // Names BridgeTest's SetUp directly, so an override in MainFrameSessionTest would be
        // passed over. The ini file is then written before PrepareMainFrame runs.
        BridgeTest::SetUp();
        folders_.WriteFile("program/Mobivane.ini", "[config]\nEverConnectedToPhone=1\n");
        PrepareMainFrame();
        pc_ = fs::path(folders_.root()) / "pc";
        fs::create_directories(pc_ / "out");
        // Answers each message box with OK and keeps its text for the test to compare. HasEnded
        // keeps a box that is already closing from being recorded a second time.
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = app::test::OpenBox(); box && !box->HasEnded()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }
    void OpenConnectedFrame() {
        OpenFrame();
        ASSERT_TRUE(Phone().AttachTo(server_.Endpoint()));
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return frame_->IsDeviceConnected(); }, kConnectWaitMs));
        home_ = dynamic_cast<CHomePage*>(frame_->Page(Tab::Home));
        ASSERT_NE(home_, nullptr);
        // The connection is up before the home page has caught up, so this also waits until the
        // storage widget is visible and its button enabled; the click in RunFileManager depends on
        // both.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                IPlugin* button = FilesButton();
                return home_->StorageWidget().IsWindowVisible() && button && !button->IsDisabled();
            }, 60000));
    }
    IPlugin* FilesButton() {
        return GetPluginByName(home_->StorageWidget().GetSafeHwnd(), L"files_manage");
    }
    fs::path Host(const std::wstring& phonePath) {
        // The leading slash has to go: joining an absolute path to a std::filesystem::path
        // replaces the left side, so "/mnt/sdcard/x" would lose HostRoot. The phone path must
        // therefore not be empty.
        return device_->Companion().Files().HostRoot() / text::WideToUtf8(phonePath).substr(1);
    }
    // Clicks the home page's files button with a script for the window that opens; returns
    // once the window has closed.
    void RunFileManager(const std::function<void(CFileWnd&)>& script) {
        bool ran = false;
        auto* poll = new QTimer(qApp);
        // Set up before the click, because the click returns after the window has closed. Until
        // the window shows a folder, the timer just tries again.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, script, &ran] {
            CFileWnd* window = OpenWindowOf<CFileWnd>();
            if (!window || window->ShownFolder() == nullptr) {
                return;
            }
            // Stopped before the script runs: transfers in the script process events, and a live
            // timer would start the script again inside itself.
            poll->stop();
            poll->deleteLater();
            ran = true;
            script(*window);
        });
        poll->start(5);
        ClickNode(home_->StorageWidget(), FilesButton());
        // The script ran inside the click, so the local flag is already settled here, and
        // capturing it by reference is sound.
        EXPECT_TRUE(ran);
        EXPECT_EQ(OpenWindowOf<CFileWnd>(), nullptr) << "the window has closed";
    }
    // Cancels the running transfer once its bar shows the percentage; keeps a picture of
    // its dialog.
    void CancelAt(unsigned percent, const char* picture) {
        // Call this before starting the transfer, which blocks until it ends. The timer belongs to
        // qApp and removes itself after its one click; if the bar never reaches the percentage, it
        // keeps polling.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, percent, picture] {
            auto* dlg = OpenWindowOf<CFileProgressDlg>();
            if (!dlg || !dlg->m_pBarNode ||
                static_cast<unsigned>(dlg->m_pBarNode->GetPos()) < percent) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            if (picture) {
                // The picture is taken before the click, while the dialog still shows the running
                // transfer.
                ui::test::SaveArtifact(dlg->GetWidget()->grab().toImage(), picture);
            }
            ClickNode(*dlg, dlg->m_pCancelButton);
        });
        poll->start(5);
    }

    CHomePage* home_ = nullptr;
    fs::path pc_;
    QTimer boxPoll_;
    // Texts in the order the boxes appeared; the tests check these after the window has closed.
    std::vector<std::wstring> boxTexts_;
};

// Three transfers share one window: a folder import, an export of that folder, and a 200 MiB
// import cancelled on the way. Comparing both the phone's copy and the exported copy with the same
// PC source tells an import error from an export error.
TEST_F(FileManagerEndToEndTest, ImportsExportsAndCancelsThroughTheHomePage) {
    OpenConnectedFrame();
    files_test::WritePattern(pc_ / "相册 备份" / "旅行 照片.jpg", 1'500'000, 1);
    files_test::WritePattern(pc_ / "相册 备份" / "说明" / "读我.txt", 4000, 2);
    files_test::WritePattern(pc_ / "大文件.bin", 200u << 20, 3);

    RunFileManager([&](CFileWnd& window) {
        EXPECT_GT(window.ListCtrl().GetItemCount(), 0) << "the phone storage is listed";
        // Lets pending paint and layout events run, so the picture shows the filled list.
        QApplication::processEvents();
        ui::test::SaveArtifact(window.GetWidget()->grab().toImage(), "file_manager");
        // Replaces the folder pickers with fixed answers, so the two commands below run without a
        // dialog that nobody would close.
        window.m_desktop.chooseImportFolder = [this](CWnd*, std::wstring& folder) {
            folder = text::Utf8ToWide((pc_ / "相册 备份").string());
            return true;
        };
        window.m_desktop.chooseExportFolder = [this](CWnd*, std::wstring& folder) {
            folder = text::Utf8ToWide((pc_ / "out").string());
            return true;
        };
        // SendMessage returns after the command is handled, so the imported folder can be looked
        // up in the list right away.
        window.SendMessage(WM_COMMAND, ID_FILE_IMPORT_FOLDER, 0);
        FsItem* imported = nullptr;
        for (int row = 0; row < window.ListCtrl().GetItemCount(); ++row) {
            if (window.ListCtrl().ItemAt(row)->GetName() == L"相册 备份")
                imported = window.ListCtrl().ItemAt(row);
        }
        ASSERT_NE(imported, nullptr) << "the imported folder is listed";
        // No mouse click comes before the command, so the clicked row is set by hand. It is found
        // by the item's pointer, which the list keeps as the row's data.
        window.m_nClickedRow =
            window.ListCtrl().FindItemData(reinterpret_cast<DWORD_PTR>(imported));
        window.SendMessage(WM_COMMAND, ID_FILE_EXPORT, 0);

        // The large import is cancelled half way.
        CancelAt(30, "file_progress");
        window.ImportPcFiles({text::Utf8ToWide((pc_ / "大文件.bin").string())});
        // Posted, not sent: the close is handled from the message queue, after this script has
        // returned and no longer uses the window.
        window.PostMessage(WM_CLOSE);
    });
    EXPECT_EQ(files_test::TreeDifference(pc_ / "相册 备份", Host(L"/mnt/sdcard/相册 备份")), "");
    EXPECT_EQ(files_test::TreeDifference(pc_ / "相册 备份", pc_ / "out" / "相册 备份"), "");
    // Exactly one box means the folder import and the export ended silently, and the cancelled
    // import reported itself once.
    ASSERT_EQ(boxTexts_.size(), 1u);
    EXPECT_EQ(boxTexts_[0], LoadResString(files_text::kImportCancelled));
    EXPECT_FALSE(fs::exists(Host(L"/mnt/sdcard/大文件.bin"))) << "no partial file stays";
}

// Stops the phone in the middle of an import. RunFileManager itself checks that the window closes,
// since the script never asks for it.
TEST_F(FileManagerEndToEndTest, ThePhoneGoingAwayClosesTheWindowDuringATransfer) {
    OpenConnectedFrame();
    files_test::WritePattern(pc_ / "大文件.bin", 200u << 20, 4);
    bool duringTransfer = false;
    RunFileManager([&](CFileWnd& window) {
        auto* poll = new QTimer(qApp);
        // Captures the script's window by reference; this holds because the import below keeps the
        // script's frame alive while the timer fires.
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            if (OpenWindowOf<CFileProgressDlg>() && window.Meter().Percent() >= 10) {
                // Noted before the phone is stopped, to prove that the transfer was between 10 and
                // 99 percent at that moment and had not already finished.
                duringTransfer = window.Meter().Percent() < 100;
                poll->stop();
                poll->deleteLater();
                device_->Stop();
            }
        });
        poll->start(5);
        window.ImportPcFiles({text::Utf8ToWide((pc_ / "大文件.bin").string())});
    });
    EXPECT_TRUE(duringTransfer);
    // The import fails like any failed record; nothing else is said.
    for (const std::wstring& text : boxTexts_)
        EXPECT_EQ(text, LoadResString(files_text::kImportFailed));
    // The release comes through the event loop some time after the window closes, so it is waited
    // for, not checked at once.
    EXPECT_TRUE(QTest::qWaitFor([this] { return frame_->GuardState().OperationsAllowed(); },
                                kConnectWaitMs))
        << "the disconnect was released once the window had closed";
    EXPECT_FALSE(frame_->IsDeviceConnected());
}

}  // namespace
}  // namespace vexa::shell
