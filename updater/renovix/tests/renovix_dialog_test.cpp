// Renovix end to end on the window layer against the simulated download server: a temporary
// install folder with a stand-in main program is updated, keeps its old files in the backup
// folder and sees the main program started again; every failure ends with its message and
// leaves the install folder as it was.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "outside/jotter/jotter.h"
#include "platform/base/named_object.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/artifacts.h"
#include "servicesim/signing_key.h"
#include "testsupport/service_simulator_fixture.h"
#include "updater/renovix/package_install.h"
#include "updater/renovix/renovix_dialog.h"

namespace vexa::renovix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The start value -1 is neither IDOK nor IDCANCEL, so it cannot pass for an answer of the dialog.
struct DialogRun {
    INT_PTR result = -1;
    std::vector<std::wstring> messages;  // message boxes, in order
};

class RenovixDialogTest : public test::ServiceSimulatorTest {
  protected:
    // The base class goes first, because the key, the settings and the folders used below come
    // from it.
    void SetUp() override {
        ServiceSimulatorTest::SetUp();
        ASSERT_TRUE(services_.Key());
        // The simulator's own public key goes into the settings, so packages it signed verify. The
        // key has 32 bytes, written as 64 hex digits.
        WriteSettings(
            "UpdatePublicKey=" + servicesim::ToHex(services_.Key()->publicKey.data(), 32) + "\n");
        install_ = folders_.root() + "/install";
        // This script stands for the main program: when started it writes restarted.txt beside
        // itself, which is how the tests see the restart.
        folders_.WriteFile("install/VexaPhoneZunari",
                           "#!/bin/sh\necho restarted > \"$(dirname \"$0\")/restarted.txt\"\n");
        fs::permissions(install_ + "/VexaPhoneZunari", fs::perms::owner_all);
        folders_.WriteFile("install/readme.txt", "old readme");
        folders_.WriteFile("install/skin/config.txt", "old skin");
        ASSERT_EQ(LOG_Init(), 1);
    }
    void TearDown() override {
        LOG_Free();
        ServiceSimulatorTest::TearDown();
    }

    WorkerSettings Settings(const std::string& manifest) const {
        WorkerSettings settings;
        settings.arguments.app = L"VexaPhoneZunari";
        settings.arguments.ver = L"1.0.1.0";
        settings.arguments.url =
            text::Utf8ToWide(services_.BaseAddress() + servicesim::kUpdateFolder + manifest);
        settings.arguments.d = text::Utf8ToWide(install_);
        settings.pauseMs = 100;
        // The first test holds the main program's object for about 300 ms during the install, well
        // below this value.
        settings.mainProgramWaitMs = 5000;
        return settings;
    }

    // Runs the dialog; `watch` sees it every 50 ms while it is up. Message boxes are read and
    // closed with OK.
    DialogRun Run(WorkerSettings settings, std::function<void(CRenovixDlg&)> watch = {}) {
        // DoModal returns only when the dialog has ended, so whatever a test does in between has
        // to run from a timer inside its event loop. The timer is declared last and destroyed
        // first, so its callback cannot outlive `run` or `dialog`.
        DialogRun run;
        CRenovixDlg dialog(strings_, std::move(settings));
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // An open message box comes first: `watch` is not called while one is up, and accept()
            // closes it so that the run can go on.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                run.messages.push_back(box->text().toStdWString());
                box->accept();
            } else if (watch && dialog.GetSafeHwnd()) {
                watch(dialog);
            }
        });
        // Started before DoModal, because the next line blocks. A tick that comes before the
        // window exists does nothing.
        timer.start(50);
        run.result = dialog.DoModal();
        return run;
    }

    std::string Read(const std::string& relative) const {
        const std::string path = install_ + "/" + relative;
        return fs::exists(path) ? test::TempFolders::ReadFile(path) : "<none>";
    }

    bool WaitForRestart() const {
        // The restarted program is a process of its own, so its file is polled for, at most 100
        // times 50 ms or 5 s, ending early once it appears.
        for (int i = 0; i < 100 && Read("restarted.txt") == "<none>"; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        return Read("restarted.txt") == "restarted\n";
    }

    // Every path of the install folder.
    std::set<std::string> Listing() const {
        std::set<std::string> paths;
        for (const auto& item : fs::recursive_directory_iterator(install_)) {
            paths.insert(fs::relative(item.path(), install_).string());
        }
        return paths;
    }

    std::string install_;
    RenovixStrings strings_;
};

TEST_F(RenovixDialogTest, UpdatesTheInstallFolderAfterTheMainProgramEndedAndStartsItAgain) {
    // The test plays the running main program by holding its single-instance object. The updater
    // has to wait for the release before it replaces files.
    platform::NamedObject mainProgram;
    ASSERT_EQ(mainProgram.Create(platform::object_names::kSingleInstance),
              platform::NamedObject::CreateResult::Created);
    std::vector<std::wstring> okTexts;
    bool shotDone = false;
    // This and the flag below start with values that fail the later checks, so the test also
    // notices when the callback's first branch never ran.
    std::string readmeWhileRunning;
    bool closeOfferedWhileInstalling = true;
    const DialogRun run = Run(Settings("manifest.xml"), [&](CRenovixDlg& dialog) {
        // Release() makes IsHolding() false, so this branch runs once although the status text
        // stays for many ticks.
        if (mainProgram.IsHolding() && dialog.StatusText() == L"Install update package...") {
            closeOfferedWhileInstalling = dialog.CloseOffered();
            // Gives an install that did not wait for the main program 300 ms to replace
            // readme.txt, which the next line would then see.
            std::this_thread::sleep_for(300ms);
            readmeWhileRunning = Read("readme.txt");
            mainProgram.Release();
        }
        const std::wstring ok = dialog.OkText();
        // The callback runs every 50 ms and sees the same text many times; keeping changes alone
        // leaves the sequence of texts.
        if (okTexts.empty() || okTexts.back() != ok) {
            okTexts.push_back(ok);
        }
        // The count shows that the update is done, and "OK(4)" stays up long enough for a tick to
        // catch it.
        if (!shotDone && ok == L"OK(4)") {
            shotDone = ui::test::SaveArtifact(dialog.GetWidget()->grab().toImage(),
                                              QStringLiteral("renovix_done"));
            EXPECT_EQ(dialog.StatusText(), L"Application update complete.");
        }
    });
    // Nobody presses a button in this test, so the dialog closes itself with OK when the count has
    // run out.
    EXPECT_EQ(run.result, IDOK);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(readmeWhileRunning, "old readme");
    EXPECT_FALSE(closeOfferedWhileInstalling) << "Close greyed from the install on";
    EXPECT_TRUE(shotDone);
    // The plain "OK" is the text before the update is complete; then the count goes from 4 to 1,
    // and no "OK(0)" is shown.
    EXPECT_EQ(okTexts, (std::vector<std::wstring>{L"OK", L"OK(4)", L"OK(3)", L"OK(2)", L"OK(1)"}));
    EXPECT_EQ(Read("readme.txt"), "VexaPhoneZunari 1.0.2.0\n");
    EXPECT_EQ(Read("skin/config.txt"), "skin of 1.0.2.0\n");
    EXPECT_EQ(Read("plugins/extra.txt"), "a file new in 1.0.2.0\n");
    // Named after the version that was replaced, not after the new 1.0.2.0.
    const std::string backup = BackupFolderOf(install_, "1.0.1.0");
    EXPECT_EQ(test::TempFolders::ReadFile(backup + "/readme.txt"), "old readme");
    EXPECT_EQ(test::TempFolders::ReadFile(backup + "/skin/config.txt"), "old skin");
    EXPECT_TRUE(WaitForRestart());
    // The private download and unpack folder is gone.
    for (const std::string& path : Listing()) {
        EXPECT_FALSE(path.starts_with("renovix-")) << path;
    }
    const auto log =
        test::TempFolders::ReadFile(folders_.programFolder() + "/log/renovix_dialog_tests.log");
    EXPECT_NE(log.find("update to version 1.0.2.0 complete."), std::string::npos);
    // The log must say that this script was left alone, so it is not skipped silently.
    EXPECT_NE(log.find("UpdateRun.vbs is not run"), std::string::npos);
}

TEST_F(RenovixDialogTest, CancelDuringAStalledDownloadChangesNothing) {
    services_.Faults().Set({servicesim::Fault::kStall, "-stall.zip"});
    const auto before = Listing();
    bool shotDone = false;
    const DialogRun run = Run(Settings("manifest_stall.xml"), [&](CRenovixDlg& dialog) {
        // Half the package arrives before the stall.
        if (!shotDone && dialog.Position() > 0) {
            EXPECT_TRUE(dialog.CancelShown());
            EXPECT_TRUE(dialog.CloseOffered()) << "a download may still be stopped";
            EXPECT_EQ(dialog.StatusText(), L"Downloading update package...");
            // Half of the package makes 50 percent; the 1 allows for rounding.
            EXPECT_NEAR(dialog.Position(), 50, 1);
            EXPECT_TRUE(dialog.DetailText().starts_with(L"Proceed: "))
                << dialog.DetailText().size();
            shotDone = ui::test::SaveArtifact(dialog.GetWidget()->grab().toImage(),
                                              QStringLiteral("renovix_progress"));
            const auto buttons = dialog.GetWidget()->findChildren<QPushButton*>();
            // findChildren also returns hidden buttons, so the visible one with this text is
            // searched for.
            const auto cancel = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) {
                return b->isVisible() && b->text() == QStringLiteral("Cancel");
            });
            // Leaves the callback before the end iterator would be dereferenced in the click
            // below.
            ASSERT_NE(cancel, buttons.end());
            QTest::mouseClick(*cancel, Qt::LeftButton);
            // The click is handled before mouseClick returns, so the request can be checked at
            // once.
            EXPECT_TRUE(dialog.CancelRequested());
        }
    });
    // Without this check the test could pass over the expectations in the callback unnoticed, as
    // they do not run if no progress is ever seen.
    EXPECT_TRUE(shotDone);
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(run.messages, (std::vector<std::wstring>{L"Note: update has been canceled."}));
    EXPECT_EQ(Listing(), before);
}

TEST_F(RenovixDialogTest, EachFailureShowsItsMessageAndTouchesNothing) {
    // A wrong or missing signature shows the same message as a failed download, so the text alone
    // does not tell which it was.
    const std::vector<std::pair<std::string, std::wstring>> cases = {
        {"manifest_missing.xml", L"Error: download manifest failed."},
        {"manifest_moved.xml", L"Error: download manifest failed."},
        {"manifest_broken.xml", L"Error: miss form manifest schema."},
        {"manifest_same.xml", L"Error: no avaliable update package."},
        {"manifest_badsig.xml", L"Error: download update package failed."},
        {"manifest_unsigned.xml", L"Error: download update package failed."},
    };
    // Taken once for all cases: each has to leave the folder unchanged, so the next one starts
    // from the same state.
    const auto before = Listing();
    for (const auto& [manifest, message] : cases) {
        const DialogRun run = Run(Settings(manifest));
        EXPECT_EQ(run.result, IDCANCEL) << manifest;
        // The whole list is compared, so a second message box would fail the case as well.
        EXPECT_EQ(run.messages, std::vector<std::wstring>{message}) << manifest;
        EXPECT_EQ(Listing(), before) << manifest;
    }
    // Checked after all the cases: none of these failures may start the main program.
    EXPECT_EQ(Read("restarted.txt"), "<none>");
}

TEST(RenovixText, PatternsAndSpeeds) {
    EXPECT_EQ(FillPattern(L"Proceed: %d/%d, Speed: %s", {L"5", L"10", L"1.00kb/s"}),
              L"Proceed: 5/10, Speed: 1.00kb/s");
    // The first %s takes "a". %n is no placeholder and stays, the second %s and the %d find no
    // value left and stay, and %% becomes a single %.
    EXPECT_EQ(FillPattern(L"%s%n%s %% %d", {L"a"}), L"a%n%s % %d");
    // Below 1024 the speed is given in whole bytes; 2048 / 1024 is shown with two decimals as
    // 2.00kb/s.
    EXPECT_EQ(SpeedText(1000), L"1000b/s");
    EXPECT_EQ(SpeedText(2048), L"2.00kb/s");
}

}  // namespace
}  // namespace vexa::renovix
