// The task centre window against real tasks: a store download runs, shows in the running
// list with its progress, installs on the phone and moves to the finished list; the counts
// and the category follow the task manager's events.
#include "app/apps/task/ui/task_manage_wnd.h"

#include <QTest>

#include <filesystem>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_manager.h"
#include "app/apps/task/ui/task_row_nodes.h"
#include "app/apps/task/ui/tests/task_centre_fixture.h"
#include "app/ui/tests/popup_driver.h"
#include "servicesim/fault_switches.h"

namespace vexa::task::test {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;

// Null nodes are accepted because the helpers below pass on whatever a walk through the children
// ends at.
std::wstring TextOf(IPlugin* node) {
    const wchar_t* text = node ? node->GetText() : nullptr;
    return text ? text : L"";
}

// The limit is long because one wait can span a download, a push and an install. It is an upper
// bound: the wait ends as soon as the condition holds.
bool WaitFor(const std::function<bool()>& condition, int ms = 60000) {
    return QTest::qWaitFor(condition, ms);
}

// Adds the wait for the first list answer and readers for the texts of categories and rows. The
// tests create the window themselves, since some need tasks to exist before it and others after
// it.
class TaskManageWndTest : public TaskCentreTest {
  protected:
    // The window asks for the lists when it is made, as at the program's start; tasks added
    // before the answer is handled would be counted twice.
    void WaitForListLoaded() {
        // Searches the events recorded so far, so an answer that came before this call is found as
        // well.
        ASSERT_TRUE(WaitFor([&] {
            for (const auto& seen : observer_.Events()) {
                if (seen.event == LIST_LOADED) {
                    return true;
                }
            }
            return false;
        }));
        // The observer may see the event before the window has handled its own notice of it, so
        // the event loop runs a little longer.
        QTest::qWait(20);
    }
    // The text of a category row sits on its first child. A row that was not made reads as empty.
    std::wstring CategoryText(CTaskManageWnd& window, int row) {
        return TextOf(window.m_pRows[row] ? window.m_pRows[row]->GetFirstChild() : nullptr);
    }
    // Walks to the child at the zero-based index part: 0 is the first child, 1 its next sibling.
    // An index past the last child ends at null and reads as empty.
    static std::wstring RowText(IPlugin* row, int part) {
        IPlugin* child = row ? row->GetFirstChild() : nullptr;
        for (int i = 0; child && i < part; ++i) {
            child = child->GetNextSibling();
        }
        return TextOf(child);
    }
};

TEST_F(TaskManageWndTest, AStoreDownloadRunsInstallsAndMovesToTheFinishedList) {
    CTaskManageWnd window;
    ASSERT_TRUE(window.Create(nullptr));
    EXPECT_FALSE(window.IsWindowVisible());  // made hidden; the frame shows it
    window.ShowWindow(SW_SHOW);
    ASSERT_TRUE(window.m_pRunningList && window.m_pFinishedList);
    EXPECT_EQ(CategoryText(window, 0), L"正在进行");
    EXPECT_EQ(CategoryText(window, 1), L"已完成");
    EXPECT_TRUE(window.m_pRunningList->IsWindowVisible());
    EXPECT_FALSE(window.m_pFinishedList->IsWindowVisible());

    WaitForListLoaded();
    // Held before the download is added, so the push cannot finish early and the task stays in the
    // running list while its row is checked.
    phone_->holdPush = true;
    AddStoreDownload(L"记事本");
    CDoingTaskListWnd& running = *window.m_pRunningList;
    ASSERT_TRUE(WaitFor([&] { return running.m_rows.size() == 1; }));
    // Wait(0) just polls the event. A blocking wait here would stop the event loop that the
    // windows depend on.
    ASSERT_TRUE(WaitFor([&] { return phone_->pushStarted.Wait(0); }));
    IPlugin* row = running.m_rows[0];
    ASSERT_TRUE(WaitFor([&] { return RowText(RowChild(row, kDoingProgress), 1) == L"50%"; }));
    EXPECT_EQ(CategoryText(window, 0), L"正在进行(1)");
    EXPECT_EQ(RowText(row, kDoingName), L"记事本");
    EXPECT_EQ(RowText(row, kDoingType), CDoingTaskListWnd::TaskOf(row)->GetTypeText());
    EXPECT_EQ(std::wstring(RowChild(row, kDoingIcon)->GetStyle()), L"style_default_task_icon_app");
    QTest::qWait(50);
    SaveWindow(window, "task_centre_running");

    // Releases the push, after which the task can install and change lists.
    phone_->holdPush = false;
    CTaskCompleteWnd& finished = *window.m_pFinishedList;
    // Both halves of the move are awaited together, so the counts below are not read between the
    // new row's arrival and the old row's removal.
    ASSERT_TRUE(WaitFor([&] { return finished.m_rows.size() == 1 && running.m_rows.empty(); }));
    EXPECT_EQ(CategoryText(window, 0), L"正在进行");
    EXPECT_EQ(CategoryText(window, 1), L"已完成(1)");
    ASSERT_EQ(phone_->installed.size(), 1u);
    IPlugin* done = finished.m_rows[0];
    EXPECT_EQ(RowText(done, kDoneName), L"记事本");
    EXPECT_FALSE(RowText(done, kDoneTime).empty());
    // A row without a completion time would show this placeholder, which the check for an empty
    // text would let through.
    EXPECT_NE(RowText(done, kDoneTime), kNeverCompleted);
    EXPECT_TRUE(std::filesystem::exists(Downloads() + "记事本.apk"));

    // The category changes only when the manager answers.
    ClickNode(window, window.m_pRows[1]);
    EXPECT_TRUE(running.IsWindowVisible());
    ASSERT_TRUE(WaitFor([&] { return finished.IsWindowVisible(); }));
    EXPECT_FALSE(running.IsWindowVisible());
    EXPECT_EQ(TaskManager::Instance()->GetCategory(), TASK_CATEGORY_FINISHED);
    QTest::qWait(50);
    SaveWindow(window, "task_centre_finished");

    // Deleting the last finished record turns 已完成(1) back into 已完成; the file stays.
    ClickNode(finished, RowChild(done, kDoneBox));
    EXPECT_TRUE(CDoingTaskListWnd::TaskOf(done)->selected);
    ClickNode(finished, finished.m_pRoot->FindChild(done_list_skin::kDeleteRecord));
    ASSERT_TRUE(WaitFor([&] { return finished.m_rows.empty(); }));
    // The category text is awaited separately from the row, as the two need not change in the same
    // step.
    ASSERT_TRUE(WaitFor([&] { return CategoryText(window, 1) == L"已完成"; }));
    EXPECT_TRUE(std::filesystem::exists(Downloads() + "记事本.apk"));
}

TEST_F(TaskManageWndTest, AStoreTaskPostedAsAStorePageDoesEndsInTheFinishedList) {
    CTaskManageWnd window;
    ASSERT_TRUE(window.Create(nullptr));
    window.ShowWindow(SW_SHOW);
    WaitForListLoaded();
    AddStoreTask(1003);  // 天气预报 in the simulated store
    CDoingTaskListWnd& running = *window.m_pRunningList;
    CTaskCompleteWnd& finished = *window.m_pFinishedList;
    ASSERT_TRUE(WaitFor([&] { return finished.m_rows.size() == 1; }));
    // Checked without a wait: by the time the finished row exists, the running row must already be
    // gone.
    EXPECT_TRUE(running.m_rows.empty());
    EXPECT_EQ(RowText(finished.m_rows[0], kDoneName), L"天气预报");
    EXPECT_EQ(CategoryText(window, 1), L"已完成(1)");
    ASSERT_EQ(phone_->installed.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(Downloads() + "天气预报.apk"));
}

TEST_F(TaskManageWndTest, SuspendStopsTheTickedDownloadAndContinueResumesIt) {
    // The stall is set before the download is posted, so the task stays in the downloading state
    // long enough to be suspended.
    services_.Faults().Set({servicesim::Fault::kStall, "org.sample.notes.apk"});
    CTaskManageWnd window;
    ASSERT_TRUE(window.Create(nullptr));
    window.ShowWindow(SW_SHOW);
    WaitForListLoaded();
    AddStoreDownload(L"记事本");
    CDoingTaskListWnd& running = *window.m_pRunningList;
    ASSERT_TRUE(WaitFor([&] { return running.m_rows.size() == 1; }));
    // This pointer is used while the task is in the running list and not after it has been
    // resumed.
    TaskBase* task = CDoingTaskListWnd::TaskOf(running.m_rows[0]);
    ASSERT_TRUE(WaitFor([&] { return task->GetState() == TASK_STATE_DOWNLOADING; }));
    ClickNode(running, RowChild(running.m_rows[0], kDoingBox));
    ClickNode(running, running.m_pRoot->FindChild(doing_list_skin::kSuspend));
    // The state is checked straight after the click, so the suspend must take effect within it.
    // The row's text may follow later and is therefore awaited.
    EXPECT_EQ(task->GetState(), TASK_STATE_DOWNLOAD_PAUSED);
    ASSERT_TRUE(
        WaitFor([&] { return RowText(running.m_rows[0], kDoingState) == task->GetStateText(); }));

    // Cleared before the task continues, or the resumed download would stall again.
    services_.Faults().Clear();
    ClickNode(running, running.m_pRoot->FindChild(doing_list_skin::kContinue));
    ASSERT_TRUE(WaitFor([&] { return window.m_pFinishedList->m_rows.size() == 1; }));
    EXPECT_TRUE(running.m_rows.empty());
}

TEST_F(TaskManageWndTest, CountsComeFromTheLoadedListsAndFollowAddsAndDeletes) {
    phone_->connected = false;  // the downloads wait for a phone after they finish
    phone_->holdPush = true;
    AddStoreDownload(L"甲");
    AddStoreDownload(L"乙");
    // The window is made after both tasks are in the manager, so its count of 2 has to come from
    // the loaded list and not from add events. The task pointers are counted here and not used
    // after the unlock.
    ASSERT_TRUE(WaitFor([&] {
        std::vector<TaskBase*> tasks;
        TaskManager::Instance()->LockTasks();
        TaskManager::Instance()->GetDoingTasks(tasks);
        TaskManager::Instance()->UnlockTasks();
        return tasks.size() == 2;
    }));
    CTaskManageWnd window;
    ASSERT_TRUE(window.Create(nullptr));
    window.ShowWindow(SW_SHOW);
    CDoingTaskListWnd& running = *window.m_pRunningList;
    ASSERT_TRUE(WaitFor([&] { return running.m_rows.size() == 2; }));
    EXPECT_EQ(CategoryText(window, 0), L"正在进行(2)");
    EXPECT_EQ(CategoryText(window, 1), L"已完成");

    // The delete button of a row posts its task for deletion; the partial file goes too.
    ASSERT_TRUE(WaitFor([&] {
        // Waits until the first task is neither queued nor downloading, so the delete below does
        // not meet a transfer in progress. Without a phone the task still remains in the running
        // list.
        return CDoingTaskListWnd::TaskOf(running.m_rows[0])->GetState() != TASK_STATE_DOWNLOADING &&
               CDoingTaskListWnd::TaskOf(running.m_rows[0])->GetState() != TASK_STATE_WAIT_DOWNLOAD;
    }));
    ClickNode(running, RowChild(running.m_rows[0], kDoingDelete));
    // One of two tasks is deleted, so the row count and the number in the category both fall from
    // 2 to 1.
    ASSERT_TRUE(WaitFor([&] { return running.m_rows.size() == 1; }));
    EXPECT_EQ(CategoryText(window, 0), L"正在进行(1)");
}

TEST_F(TaskManageWndTest, TickingEveryRowTicksTheHeadBoxAndARowTickedByItMarksItsTask) {
    // Without a phone the finished downloads cannot be installed, so the rows stay in the running
    // list while their boxes are clicked.
    phone_->connected = false;
    CTaskManageWnd window;
    ASSERT_TRUE(window.Create(nullptr));
    window.ShowWindow(SW_SHOW);
    WaitForListLoaded();
    AddStoreDownload(L"甲");
    AddStoreDownload(L"乙");
    CDoingTaskListWnd& running = *window.m_pRunningList;
    ASSERT_TRUE(WaitFor([&] { return running.m_rows.size() == 2; }));
    IPlugin* head = running.m_pHeadBox;
    IPlugin* remove = running.m_pRoot->FindChild(doing_list_skin::kDelete);
    EXPECT_TRUE(remove->IsDisabled());

    ClickNode(running, RowChild(running.m_rows[0], kDoingBox));
    EXPECT_FALSE(remove->IsDisabled());
    // The head box follows the rows: it is clear with one of two ticked, set with both, and clear
    // again once the second is unticked.
    EXPECT_EQ(head->GetCheck(), 0);
    ClickNode(running, RowChild(running.m_rows[1], kDoingBox));
    EXPECT_EQ(head->GetCheck(), 1);
    ClickNode(running, RowChild(running.m_rows[1], kDoingBox));
    EXPECT_EQ(head->GetCheck(), 0);
    EXPECT_FALSE(CDoingTaskListWnd::TaskOf(running.m_rows[1])->selected);

    // A row that arrives while the head box is ticked is ticked and its task selected, so
    // the delete button takes it along.
    ClickNode(running, head);
    // Row 0 is ticked and row 1 is not when the head box is clicked. That the delete below removes
    // all three rows shows that the click ticked row 1 too.
    EXPECT_EQ(head->GetCheck(), 1);
    AddStoreDownload(L"丙");
    ASSERT_TRUE(WaitFor([&] { return running.m_rows.size() == 3; }));
    IPlugin* third = running.m_rows[2];
    EXPECT_EQ(RowChild(third, kDoingBox)->GetCheck(), 1);
    EXPECT_TRUE(CDoingTaskListWnd::TaskOf(third)->selected);
    ClickNode(running, remove);
    ASSERT_TRUE(WaitFor([&] { return running.m_rows.empty(); }));
    // An emptied list clears the head box, so later arrivals do not come in ticked.
    EXPECT_EQ(head->GetCheck(), 0);
    ASSERT_TRUE(WaitFor([&] { return CategoryText(window, 0) == L"正在进行"; }));
}

}  // namespace
}  // namespace vexa::task::test
