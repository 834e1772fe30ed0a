// The running tasks list fed with task events as the task manager posts them: a refused
// install as a link with its explanation, plain text for codes without one, a task waiting
// for a phone that is not there, apps with their own icons, refused deletes, failed
// downloads, and the disk-full and no-storage messages.
#include "app/apps/task/ui/doing_task_list_wnd.h"

#include <QTest>
#include <QTimer>

#include "app/apps/task/install_error_detail.h"
#include "app/apps/task/task_base.h"
#include "app/apps/task/task_factory.h"
#include "app/apps/task/ui/install_tip_wnd.h"
#include "app/apps/task/ui/task_row_nodes.h"
#include "app/apps/task/ui/tests/task_centre_fixture.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/remind_popup.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "app/apps/task/task_kinds.h"
#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace vexa::task::test {
namespace {

// A missing node and a node without text both give an empty string, so a failed lookup shows up as
// a text mismatch instead of a crash.
std::wstring TextOf(IPlugin* node) {
    const wchar_t* text = node ? node->GetText() : nullptr;
    return text ? text : L"";
}

// Holds a real list window inside a visible host and owns the tasks shown in it. The list knows a
// task by the raw pointer sent with each event, so tasks_ keeps them alive until the list window
// is gone. Events go through SendMessage, which returns after the list has handled them, so rows
// can be checked on the next line.
class DoingTaskListWndTest : public TaskCentreTest {
  protected:
    void SetUp() override {
        TaskCentreTest::SetUp();
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{20, 20, 660, 480},
                                   nullptr, 0));
        ASSERT_TRUE(list_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 460},
                                 &host_, 1002));
    }
    void TearDown() override {
        // The list goes first, then its host, and both before the base fixture shuts down the task
        // manager.
        list_.DestroyWindow();
        host_.DestroyWindow();
        TaskCentreTest::TearDown();
    }

    // A theme task from a file on the PC, in the state given, with a row in the list.
    TaskBase* AddTheme(int state) {
        // Repeated calls write the same path, so several theme tasks in one test share one file.
        const std::string path = folders_.WriteFile("files/水墨.theme", std::string(2048, 't'));
        auto factory = CreateTaskFactory(L"theme");
        factory->SetLocalFile(text::Utf8ToWide(path).c_str());
        tasks_.push_back(factory->CreateTask());
        TaskBase* task = tasks_.back().get();
        // The state is set before TASK_ADDED because the list acts on it while adding: a task in
        // TASK_STATE_WAIT_INSTALL comes back from this call already failed when no phone is there.
        task->WriteState(state);
        list_.SendMessage(kTaskEventMessage, TASK_ADDED, reinterpret_cast<LPARAM>(task));
        return task;
    }

    // A package task from an APK on the PC (with an icon when asked), its row added.
    TaskPackage* AddPackage(const std::string& package, bool icon, bool parsed) {
        // The empty write supplies the path, and WriteTestApk then puts the package there.
        const std::string path = folders_.WriteFile("files/" + package + ".apk", "");
        EXPECT_TRUE(apsis::WriteTestApk(path, package, 3, "3.0", package, {},
                                        icon ? apsis::SolidPng(48, 48, 0x2e8b57ff) : ""));
        auto factory = CreateTaskFactory(L"package");
        factory->SetLocalFile(text::Utf8ToWide(path).c_str());
        factory->SetName(text::Utf8ToWide(package).c_str());
        tasks_.push_back(factory->CreateTask());
        auto* task = static_cast<TaskPackage*>(tasks_.back().get());
        // An unparsed task has no icon to offer yet, so its row starts with the type icon.
        if (parsed) {
            EXPECT_TRUE(task->LoadApkInfo());
        }
        task->WriteState(TASK_STATE_DOWNLOAD_PAUSED);
        list_.SendMessage(kTaskEventMessage, TASK_ADDED, reinterpret_cast<LPARAM>(task));
        return task;
    }

    CWnd host_;
    CDoingTaskListWnd list_;
    std::vector<std::unique_ptr<TaskBase>> tasks_;
};

TEST_F(DoingTaskListWndTest, AppsShowTheIconOfTheirPackageOnceItIsRead) {
    // While this setting is 1, adding a package task can open the install place dialog; 0 keeps
    // the adds below from waiting for an answer.
    QLM_SetIsPopupInstallPlaceWnd(0);
    TaskPackage* read = AddPackage("org.sample.green", true, true);
    TaskPackage* later = AddPackage("org.sample.later", true, false);
    TaskPackage* plain = AddPackage("org.sample.plain", false, true);
    TaskBase* theme = AddTheme(TASK_STATE_DOWNLOAD_PAUSED);
    // Looks the row up anew on each call, so no node pointer is kept across events.
    const auto icon = [&](TaskBase* task) { return RowChild(list_.FindRow(task), kDoingIcon); };
    EXPECT_EQ(Plugin_HasImage(icon(read)), 1);
    EXPECT_EQ(std::wstring(icon(read)->GetStyle()), L"");
    EXPECT_EQ(Plugin_HasImage(icon(later)), 0);
    EXPECT_EQ(std::wstring(icon(later)->GetStyle()), L"style_default_task_icon_app");
    EXPECT_EQ(Plugin_HasImage(icon(plain)), 0);
    EXPECT_EQ(std::wstring(icon(theme)->GetStyle()), L"style_default_task_icon_theme");
    // The install reads the package: its icon appears.
    ASSERT_TRUE(later->LoadApkInfo());
    // The row is checked after APK_PARSED, the event that tells the list to take the icon from the
    // task again.
    list_.SendMessage(kTaskEventMessage, APK_PARSED, reinterpret_cast<LPARAM>(later));
    EXPECT_EQ(Plugin_HasImage(icon(later)), 1);
    // Gives the event loop time to paint the changed icons before the window is saved as a
    // picture.
    QTest::qWait(50);
    app::test::SaveWindow(host_, "task_centre_running_icons");
}

// Ticking a row sets its box and the task's selected flag and enables the delete button. After the
// refusal the box, the flag, the three buttons and the head box must agree again that nothing is
// ticked.
TEST_F(DoingTaskListWndTest, ARefusedDeleteLeavesTheTaskUntickedAndUnselected) {
    TaskBase* task = AddTheme(TASK_STATE_DOWNLOAD_PAUSED);
    IPlugin* box = RowChild(list_.FindRow(task), kDoingBox);
    app::test::ClickNode(list_, box);
    ASSERT_EQ(box->GetCheck(), 1);
    ASSERT_TRUE(task->selected.load());
    EXPECT_EQ(list_.m_pRoot->FindChild(doing_list_skin::kDelete)->IsDisabled(), 0);
    // At this point the flag is already false while the box is still ticked; handling
    // DELETE_REFUSED has to bring the box back in line with the task.
    task->selected = false;  // as the task manager leaves a task whose delete it refused
    list_.SendMessage(kTaskEventMessage, DELETE_REFUSED, reinterpret_cast<LPARAM>(task));
    EXPECT_EQ(box->GetCheck(), 0);
    EXPECT_FALSE(task->selected.load());
    // The only task is now unticked, so there is nothing for these buttons to work on.
    for (const wchar_t* button :
         {doing_list_skin::kDelete, doing_list_skin::kContinue, doing_list_skin::kSuspend}) {
        EXPECT_EQ(list_.m_pRoot->FindChild(button)->IsDisabled(), 1);
    }
    EXPECT_EQ(list_.m_pHeadBox->GetCheck(), 0);
}

TEST_F(DoingTaskListWndTest, AFailedDownloadShowsWhatItsFileHolds) {
    TaskBase* task = AddTheme(TASK_STATE_DOWNLOADING);
    IPlugin* row = list_.FindRow(task);
    // The size shown comes from this field and not from the file, which holds 2048 bytes: 150000 /
    // 1024 is 146.48, shown as 146 KB.
    task->localFileSize = 150000;
    task->percent = 50;
    task->taskError = TASK_ERROR_DOWNLOAD;
    task->WriteState(TASK_STATE_ERROR);
    list_.SendMessage(kTaskEventMessage, TASK_FAILED, reinterpret_cast<LPARAM>(task));
    EXPECT_EQ(TextOf(RowChild(row, kDoingSize)), L"146 KB");
    // Within the progress group, child 0 is the bar and child 1 the percent text. The failure
    // leaves the 50 percent reached on show.
    EXPECT_EQ(TextOf(RowChild(RowChild(row, kDoingProgress), 1)), L"50%");
    EXPECT_EQ(TextOf(RowChild(row, kDoingState)), L"下载失败");
}

// Codes 5 and 105 have an explanation and get the link style, while their neighbours 1 and 104
// stay plain text. The rows of earlier passes remain in the list, so the picture at the end shows
// the four cases together.
TEST_F(DoingTaskListWndTest, ARefusedInstallIsALinkWithItsExplanationOnlyWhenTheCodeHasOne) {
    const struct {
        int code;
        const wchar_t* style;
    } cases[] = {
        {5, L"style_task_center_link_btn"},
        {105, L"style_task_center_link_btn"},
        {1, L"style_task_center_align_text"},
        {104, L"style_task_center_align_text"},
    };
    for (const auto& c : cases) {
        TaskBase* task = AddTheme(TASK_STATE_INSTALLING);
        IPlugin* row = list_.FindRow(task);
        ASSERT_NE(row, nullptr);
        // The event carries just the task pointer, so the error kind, the code and the state must
        // be in the task before TASK_FAILED is sent; the row is drawn from them.
        task->taskError = TASK_ERROR_INSTALL;
        task->errorCode = c.code;
        task->WriteState(TASK_STATE_ERROR);
        list_.SendMessage(kTaskEventMessage, TASK_FAILED, reinterpret_cast<LPARAM>(task));
        IPlugin* state = RowChild(row, kDoingState);
        EXPECT_EQ(std::wstring(state->GetStyle()), c.style) << c.code;
        EXPECT_EQ(TextOf(state), task->GetErrorText()) << c.code;
        EXPECT_EQ(HasInstallErrorLink(*task), c.code == 5 || c.code == 105);
        // A started install locks this button, so a failed one must leave it usable for removing
        // the row.
        EXPECT_EQ(RowChild(row, kDoingDelete)->IsDisabled(), 0);
    }
    app::test::SaveWindow(host_, "task_centre_install_errors");
}

TEST_F(DoingTaskListWndTest, HoveringTheLinkOfARefusedInstallShowsItsExplanation) {
    TaskBase* task = AddTheme(TASK_STATE_INSTALLING);
    task->taskError = TASK_ERROR_INSTALL;
    task->errorCode = 5;
    task->WriteState(TASK_STATE_ERROR);
    list_.SendMessage(kTaskEventMessage, TASK_FAILED, reinterpret_cast<LPARAM>(task));
    IPlugin* state = RowChild(list_.FindRow(task), kDoingState);
    QWidget* widget = list_.GetWidget();
    const QPoint at = app::test::CentreOf(state);
    // The pointer starts 200 pixels left of the link, so the second move really enters it.
    QTest::mouseMove(widget, at - QPoint(200, 0));
    QTest::mouseMove(widget, at);
    // The tip need not appear at once, so this polls for up to two seconds and goes on as soon as
    // it is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list_.m_pTip->IsWindowVisible() != FALSE; }, 2000));
    EXPECT_EQ(list_.m_pTip->m_strText, GetInstallErrorDetail(5));
}

TEST_F(DoingTaskListWndTest, AnInstallStartResetsThePercentAndLocksTheRowsDeleteButton) {
    TaskBase* task = AddTheme(TASK_STATE_DOWNLOADING);
    IPlugin* row = list_.FindRow(task);
    // Puts 70 on the row first, so that the reset below has something to undo.
    task->percent = 70;
    list_.SendMessage(kTaskEventMessage, PROGRESS, reinterpret_cast<LPARAM>(task));
    IPlugin* group = RowChild(row, kDoingProgress);
    EXPECT_EQ(TextOf(RowChild(group, 1)), L"70%");
    task->WriteState(TASK_STATE_INSTALLING);
    list_.SendMessage(kTaskEventMessage, INSTALL_STARTED, reinterpret_cast<LPARAM>(task));
    // The task's own percent is reset as well as the bar and the text, so a later redraw from the
    // task does not bring 70 back.
    EXPECT_EQ(task->percent.load(), 0);
    EXPECT_EQ(RowChild(group, 0)->GetPos(), 0);
    // The reset text has a space before the sign, unlike the 70% drawn for PROGRESS, and the
    // comparison is exact.
    EXPECT_EQ(TextOf(RowChild(group, 1)), L"0 %");
    EXPECT_EQ(RowChild(row, kDoingDelete)->IsDisabled(), 1);
    EXPECT_EQ(TextOf(RowChild(row, kDoingState)), task->GetStateText());
}

// The list itself turns the waiting task into an upload error with ERROR_DISCONNECTED while adding
// it. Quietly means that the row tells of it but the task manager's observer receives no event for
// the task.
TEST_F(DoingTaskListWndTest, ATaskWaitingForAPhoneThatIsNotThereFailsQuietly) {
    observer_.Clear();
    TaskBase* task = AddTheme(TASK_STATE_WAIT_INSTALL);
    EXPECT_EQ(task->GetState(), TASK_STATE_ERROR);
    EXPECT_EQ(task->taskError, TASK_ERROR_UPLOAD);
    EXPECT_EQ(task->errorCode, ERROR_DISCONNECTED);
    EXPECT_EQ(TextOf(RowChild(list_.FindRow(task), kDoingState)), L"已断开手机连接");
    EXPECT_TRUE(observer_.EventsOf(task).empty());
}

TEST_F(DoingTaskListWndTest, TheFirstAppTaskOfARunAsksWhereAppsGoAndTheSecondDoesNot) {
    QLM_SetIsPopupInstallPlaceWnd(1);
    // Starts at the other value, so the 0 read at the end proves that the answer was stored.
    QLM_SetAppInstallPlaceOption(1);
    const std::string path = folders_.WriteFile("files/notes.apk", "");
    ASSERT_TRUE(apsis::WriteTestApk(path, "org.sample.notes", 3, "3.0", "Notes", {}, ""));
    DeviceGuardState guard;  // the main window's, which lets phone operations start
    int asked = 0;
    for (int i = 0; i < 2; ++i) {
        auto factory = CreateTaskFactory(L"package");
        factory->SetLocalFile(text::Utf8ToWide(path).c_str());
        tasks_.push_back(factory->CreateTask());
        ASSERT_NE(tasks_.back(), nullptr);
        // Armed before the message is sent, because the dialog can hold SendMessage until it is
        // answered. The 50 ms timer then fires in the dialog's event loop and clicks yes.
        QTimer::singleShot(50, qApp, [&] {
            if (CInstallTipWnd* tip = app::test::OpenWindowOf<CInstallTipWnd>()) {
                ++asked;
                app::test::ClickNode(*tip, tip->m_pYes);
            }
        });
        list_.SendMessage(kTaskEventMessage, TASK_ADDED,
                          reinterpret_cast<LPARAM>(tasks_.back().get()));
        // On the second pass no dialog opens, so the timer fires during this wait, finds no window
        // and counts nothing. The wait also keeps it from firing into a later pass.
        QTest::qWait(100);
        EXPECT_NE(list_.FindRow(tasks_.back().get()), nullptr);
    }
    // The first answer turned the popup setting from 1 to 0, which is why two tasks lead to one
    // question.
    EXPECT_EQ(asked, 1);
    int popup = -1, place = -1;
    QLM_GetIsPopupInstallPlaceWnd(&popup);
    QLM_GetAppInstallPlaceOption(&place);
    EXPECT_EQ(popup, 0);
    EXPECT_EQ(place, 0);
}

// These two events are sent without a task, so the list must handle them without touching the
// pointer.
TEST_F(DoingTaskListWndTest, DiskFullAndNoStorageAreToldInAMessageBox) {
    const struct {
        int event;
        const wchar_t* text;
    } cases[] = {
        {DISK_FULL, L"本地磁盘空间已满"},
        {UPLOAD_NO_STORAGE, L"很抱歉，您的手机没有存储空间，请插入SD卡！"},
    };
    for (const auto& c : cases) {
        std::wstring title, text;
        // Set up before the event, since the box waits for an answer inside SendMessage. The
        // callback copies the texts while the box exists and then ends it, which lets the call
        // return to the checks.
        app::test::WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            title = box.m_strTitle;
            text = box.m_strText;
            box.EndDialog(IDOK);
        });
        list_.SendMessage(kTaskEventMessage, c.event, 0);
        EXPECT_EQ(title, L"温馨提示");
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
}  // namespace vexa::task::test
