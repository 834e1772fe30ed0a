// Instorix's window offscreen: the details of a package file, drops, the install while
// another install holds the machine, and the hand-off to a stand-in main program (the
// window endpoint of its class and the device library's hand-off listener).
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apktool/core/instorix_texts.h"
#include "apktool/core/main_program.h"
#include "apktool/instorix_dialog.h"
#include "korlib/connect/install_handoff.h"
#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"
#include "platform/base/named_object.h"
#include "platform/base/text_convert.h"
#include "platform/base/window_endpoint.h"
#include "platform/ui/tests/artifacts.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_folders.h"

namespace vexa::instorix {
namespace {

// What AnswerHandOff gives back for the next hand-off. A test sets it before it makes the dialog,
// because the dialog asks while DoModal runs and no test code runs in between.
std::atomic<int> g_answer{0};
// Counts the calls of AnswerHandOff over the life of the process. No test sets it back to zero, so
// a test that runs after another one has to compare with a value it read beforehand.
std::atomic<int> g_handOffs{0};

int AnswerHandOff(const wchar_t*) {
    ++g_handOffs;
    return g_answer.load();
}

// What Run saw while the dialog was open. The result stays -1 until DoModal has returned, so it
// cannot be mistaken for IDOK or IDCANCEL.
struct DialogRun {
    INT_PTR result = -1;
    std::vector<std::wstring> messages;  // message boxes, in order
    std::vector<std::wstring> tips;      // texts of the tips shown
};

class InstorixDialogTest : public test::TempFoldersTest {
  protected:
    // The file has to be there before a dialog is made. Tests that open their own listener write
    // the same file again with the listener's port, which replaces both sections.
    void SetUp() override {
        // No hand-off listener, and a bridge no one serves: nothing of the PC is touched.
        const std::string refused = std::to_string(nothing_.port());
        folders_.WriteFile("program/Korlib.ini", "[bridge]\nPort=" + refused +
                                                     "\nProgram=/bin/false\n"
                                                     "[handoff]\nPort=" +
                                                     refused + "\n");
    }

    // A member, so that the port is held from before SetUp until the end of the test and no other
    // program can begin to listen on it meanwhile.
    const test::RefusingTcpPort nothing_;

    // The label carries blanks at both ends, and the permissions hold an empty and an unknown one,
    // so that trimming and filtering show up in the results: five permissions go in and three
    // lines are expected. A failed write is an EXPECT, since gtest's ASSERT cannot be used in a
    // function that returns a value.
    std::wstring WriteApk(const std::string& name = "notes.apk") const {
        apsis::TestApk apk;
        apk.packageName = "com.example.notes";
        apk.versionName = "2.1.0";
        apk.label = "  便签 Notes ";
        apk.iconPng = apsis::SolidPng(48, 48, 0x2E86DEFF);
        apk.permissions = {"android.permission.INTERNET", "com.example.permission.OWN", "",
                           "android.permission.CAMERA",
                           "android.permission.WRITE_EXTERNAL_STORAGE"};
        const std::string path = folders_.root() + "/" + name;
        EXPECT_TRUE(apsis::WriteTestApk(path, apk));
        return text::Utf8ToWide(path);
    }

    // A drop outside the watch's timer, so that a message box it opens meets the watch.
    static void Drop(CInstorixDlg& dialog, std::vector<std::wstring> files) {
        // The files are captured by value because the parameter is gone when the timer fires. The
        // dialog is captured by reference and has to be open still at the next turn of the event
        // loop.
        QTimer::singleShot(0, [&dialog, files] { dialog.OnFilesDropped(files); });
    }

    // Runs the dialog; `watch` sees it every 50 ms. Message boxes are read and closed; the
    // text of a tip is read (and the tip saved as shotName when given).
    DialogRun Run(CInstorixDlg& dialog, std::function<void(CInstorixDlg&)> watch = {},
                  const QString& tipShot = {}) {
        DialogRun run;
        QTimer timer;
        // The handler captures locals by reference. This holds because DoModal blocks until the
        // dialog ends and the timer is destroyed when Run returns.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // A message box runs an event loop of its own inside the dialog's, and the timer goes
            // on ticking there. This is how a box gets closed although the code that opened it is
            // still waiting.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                run.messages.push_back(box->text().toStdWString());
                box->accept();
                // The watch is not called on a tick that closed a box, so a step counter in a
                // watch does not advance on such ticks.
                return;
            }
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // The dialog is a top-level widget too; without this test its own labels would be
                // taken for tips.
                if (!top->isVisible() || top == dialog.GetWidget()) {
                    continue;
                }
                for (QLabel* label : top->findChildren<QLabel*>()) {
                    const std::wstring text = label->text().toStdWString();
                    // A tip stays up over several ticks. Comparing with the last text keeps it
                    // once, while a text that returns after a different one is kept again.
                    if (!text.empty() && (run.tips.empty() || run.tips.back() != text)) {
                        run.tips.push_back(text);
                        if (!tipShot.isEmpty()) {
                            ui::test::SaveArtifact(top->grab().toImage(), tipShot);
                        }
                    }
                }
            }
            // Ticks can come while the dialog has no window, and the watch reads its controls.
            if (watch && dialog.GetSafeHwnd()) {
                watch(dialog);
            }
        });
        // Started before DoModal, which does not return until the dialog is closed; its event loop
        // delivers the ticks.
        timer.start(50);
        run.result = dialog.DoModal();
        return run;
    }
};

TEST_F(InstorixDialogTest, ShowsTheDetailsOfAPackageFile) {
    CInstorixDlg dialog(WriteApk());
    std::wstring details;
    std::vector<std::wstring> permissions;
    const DialogRun run = Run(dialog, [&](CInstorixDlg& shown) {
        // Texts are copied out while the window exists and compared after DoModal has returned.
        details = shown.DetailsText();
        permissions = shown.PermissionLines();
        EXPECT_TRUE(shown.InstallEnabled());
        EXPECT_TRUE(shown.IconShown());
        EXPECT_EQ(shown.StatusText(), L"请点击安装，将程序安装至手机 ^_^");
        ui::test::SaveArtifact(shown.GetWidget()->grab().toImage(), "instorix_details");
        shown.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(run.result, IDCANCEL);
    // The size is read from the written file, so the test does not depend on how large the package
    // builder makes it.
    const auto size = std::filesystem::file_size(text::WideToUtf8(dialog.ApkPath()));
    // The window gives its lines back with \n alone, while the core's DetailsText joins them with
    // \r\n. The blanks around the label are gone.
    EXPECT_EQ(details,
              L"便签 Notes\n\n版本：2.1.0\n\n大小：" + SizeText(static_cast<std::uint32_t>(size)));
    // The empty permission and com.example.permission.OWN give no line; the other three keep the
    // order of the package.
    EXPECT_EQ(permissions, (std::vector<std::wstring>{L"访问网络连接，可能产生GPRS流量",
                                                      L"允许程序访问摄像头进行拍照",
                                                      L"允许程序写入外部存储，如SD卡上写文件"}));
}

TEST_F(InstorixDialogTest, ABrokenFileAndDropsAreRefused) {
    const std::string broken = folders_.WriteFile("broken.apk", "not a zip");
    CInstorixDlg dialog(text::Utf8ToWide(broken));
    std::wstring details;
    int step = 0;
    // The drops are made at steps 0, 2 and 4. A refused drop opens a box, the next tick closes it
    // without counting as a step, and the odd step after it leaves time before the next drop.
    const DialogRun run = Run(dialog, [&](CInstorixDlg& shown) {
        switch (step++) {
            case 0:
                details = shown.DetailsText();
                EXPECT_FALSE(shown.InstallEnabled());
                EXPECT_FALSE(shown.IconShown());
                EXPECT_EQ(shown.StatusText(), L"亲，您可以把.apk文件拖入此窗口进行安装 ^_^");
                // Two files are refused for their number, so the paths need not exist.
                Drop(shown, {L"/tmp/a.apk", L"/tmp/b.apk"});
                break;
            case 2:
                // The extension is compared with its case: .APK is refused and named as it was
                // written.
                Drop(shown, {L"/tmp/A.APK"});
                break;
            case 4:
                Drop(shown, {WriteApk()});
                // A good package dropped on a window that showed a broken one takes its place;
                // step 5 finds the button enabled and the three permission lines.
                break;
            case 5:
                EXPECT_TRUE(shown.InstallEnabled());
                EXPECT_EQ(shown.PermissionLines().size(), 3u);
                shown.EndDialog(IDCANCEL);
                break;
            default:
                break;
        }
    });
    EXPECT_EQ(details, L"很抱歉，APK文件已损坏，无法安装！::>_<::");
    EXPECT_EQ(run.messages,
              (std::vector<std::wstring>{L"很抱歉，无法同时打开多个文件",
                                         L"很抱歉，无法打开.APK文件，请选择.apk文件"}));
}

TEST_F(InstorixDialogTest, OneInstallAtATimeAndNoDropsMeanwhile) {
    platform::NamedObject otherInstall;  // another Instorix installs now
    // Created, and not merely opened, proves that this test holds the object and that the dialog
    // will find it taken.
    ASSERT_EQ(otherInstall.Create(platform::object_names::kInstallMutex),
              platform::NamedObject::CreateResult::Created);
    CInstorixDlg dialog(WriteApk());
    std::vector<std::wstring> statuses;
    int step = 0;
    Run(dialog, [&](CInstorixDlg& shown) {
        const std::wstring status = shown.StatusText();
        // A status is noted when it differs from the last one, so the list is the sequence of
        // states however many ticks each one lasts.
        if (statuses.empty() || statuses.back() != status) {
            statuses.push_back(status);
        }
        if (step == 0) {
            // SendMessage returns after the command was handled, so the installing state can be
            // checked on the next line.
            shown.SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(shown.Installing());
            EXPECT_FALSE(shown.InstallEnabled());
        } else if (step == 3) {
            shown.OnFilesDropped({L"/tmp/other.txt"});  // ignored: no message box
            // The object was held over the ticks of steps 1 and 2, during which the dialog has to
            // wait. Letting go of it here allows the install to go on and fail at the bridge.
            otherInstall.Release();
        } else if (!shown.Installing()) {
            // Reached on the ticks other than steps 0 and 3. It ends the dialog once the install
            // is over; until then the dialog keeps waiting.
            shown.EndDialog(IDCANCEL);
        }
        ++step;
    });
    // No phone answers on the bridge: the tool's own install ends unreachable.
    EXPECT_EQ(statuses, (std::vector<std::wstring>{
                            L"请点击安装，将程序安装至手机 ^_^", L"程序正在安装中，请稍等 ……",
                            L"很抱歉，电脑与手机连接失败，安装失败 ::>_<::"}));
}

TEST_F(InstorixDialogTest, HandsTheFileToTheRunningMainProgram) {
    platform::WindowEndpoint mainWindow;
    // An endpoint under the main window's class is what makes the dialog take the main program as
    // running.
    ASSERT_TRUE(
        mainWindow.Open(kMainWindowClass, [](const platform::WindowRequest&) { return 0; }));
    HandOffHandlers handlers;
    handlers.apk = &AnswerHandOff;
    InstallHandOffListener listener(handlers);
    // Port 0 lets the system choose a free port, which is known from Port() after this call. The
    // ini file is therefore written after the listener is open.
    ASSERT_TRUE(listener.Open(0));
    ASSERT_TRUE(listener.Start());
    folders_.WriteFile("program/Korlib.ini",
                       "[handoff]\nPort=" + std::to_string(listener.Port()) + "\n");
    const std::wstring apk = WriteApk();

    // Pairs of the listener's answer and the tip expected for it. Answers 0 and 3 share one tip,
    // and the others tell why the user has to try again later.
    const std::vector<std::pair<int, std::wstring>> answers = {
        {0, L"Apk文件已添加至手机祖纳安装队列，等待安装"},
        {1, L"手机祖纳正在卸载程序，请稍后再双击安装"},
        {3, L"Apk文件已添加至手机祖纳安装队列，等待安装"},
        {4, L"手机祖纳正在备份或还原，请稍后再双击安装"},
        {5, L"手机祖纳正在升级，请稍后再双击安装"},
    };
    for (const auto& [answer, tip] : answers) {
        g_answer = answer;
        // A new dialog for each answer, since the hand-off ends the dialog.
        CInstorixDlg dialog(apk);
        // No watch is given, so nothing in the test closes the dialog: IDOK shows that it ended by
        // itself. The picture is taken for answer 0 alone.
        const DialogRun run =
            Run(dialog, {}, answer == 0 ? QStringLiteral("instorix_handed_over") : QString());
        EXPECT_EQ(run.result, IDOK);
        // Exactly one tip, also when it was seen at several ticks.
        EXPECT_EQ(run.tips, std::vector<std::wstring>{tip}) << answer;
    }
    EXPECT_EQ(g_handOffs.load(), 5);
}

TEST_F(InstorixDialogTest, TheStartButtonHandsOverOnceTheMainWindowIsThere) {
    HandOffHandlers handlers;
    handlers.apk = &AnswerHandOff;
    InstallHandOffListener listener(handlers);
    ASSERT_TRUE(listener.Open(0));
    ASSERT_TRUE(listener.Start());
    folders_.WriteFile("program/Korlib.ini",
                       "[handoff]\nPort=" + std::to_string(listener.Port()) + "\n");
    // The stand-in main program opens its window when started.
    platform::WindowEndpoint mainWindow;
    // The script ends at once with success. The start works, but the window has to come from the
    // thread below.
    folders_.WriteFile("program/VexaPhoneZunari", "#!/bin/sh\nexit 0\n");
    // The file is written without the right to run it, which starting it needs.
    std::filesystem::permissions(folders_.programFolder() + "/VexaPhoneZunari",
                                 std::filesystem::perms::owner_all);
    g_answer = 0;
    // Earlier tests may have counted hand-offs already, so the check at the end is for one more
    // than this.
    const int before = g_handOffs.load();
    StartTimings timings{10, 50, 5000, 10};
    CInstorixDlg dialog(WriteApk(), timings);
    int step = 0;
    // Declared outside the watch, because it is started on the first tick and joined after the
    // dialog has closed.
    std::thread opener;
    const DialogRun run = Run(dialog, [&](CInstorixDlg& shown) {
        // The button is pressed on the first tick alone. A second pass would assign to a thread
        // that is still joinable, which ends the process.
        if (step++ == 0) {
            // The window appears a moment after the button was pressed.
            opener = std::thread([&] {
                // The delay makes sure that the window is missing when the button is pressed, so
                // the dialog has to wait for it.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                mainWindow.Open(kMainWindowClass, [](const platform::WindowRequest&) { return 0; });
            });
            shown.SendMessage(WM_COMMAND, CInstorixDlg::kIdStartMain, 0);
        }
    });
    // Joined before the test ends, since the thread uses mainWindow by reference and destroying a
    // joinable thread ends the process.
    opener.join();
    EXPECT_EQ(run.result, IDOK);
    EXPECT_EQ(g_handOffs.load(), before + 1);
}

}  // namespace
}  // namespace vexa::instorix
