// The finished tasks list over real downloads that install on the phone: rows as tasks
// finish, ticked when the head box is, deleting records alone or with their files, and the
// firmware row's look.
#include "app/apps/task/ui/task_complete_wnd.h"

#include <QTest>

#include <filesystem>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_factory.h"
#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_manager.h"
#include "app/apps/task/ui/task_row_nodes.h"
#include "app/apps/task/ui/tests/task_centre_fixture.h"
#include "app/ui/tests/popup_driver.h"
#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"
#include "platform/base/text_convert.h"

namespace vexa::task::test {
namespace {

using app::test::ClickNode;

// A missing node and a node without text both read as an empty string, so a wrong lookup shows up
// as a failed comparison and not as a null pointer access.
std::wstring TextOf(IPlugin* node) {
    const wchar_t* text = node ? node->GetText() : nullptr;
    return text ? text : L"";
}

// Polls the condition while the event loop keeps running, so the messages that add and remove rows
// are handled during the wait. The result is false once ms have passed, and the tests assert on
// it.
bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
    return QTest::qWaitFor(condition, ms);
}

// Puts the finished list into a plain popup window of its own, without the task centre around it,
// so a test can click nodes of the list and read its rows directly.
class TaskCompleteWndTest : public TaskCentreTest {
  protected:
    void SetUp() override {
        TaskCentreTest::SetUp();
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{20, 20, 660, 480},
                                   nullptr, 0));
        // Made after the task manager, so that it observes it.
        owned_ = std::make_unique<CTaskCompleteWnd>();
        ASSERT_TRUE(owned_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 640, 460},
                                   &host_, 1001));
    }
    void TearDown() override {
        // The list is a child of the host and observes the task manager, so it goes first, while
        // both still exist. The base fixture is taken down last.
        owned_.reset();
        host_.DestroyWindow();
        TaskCentreTest::TearDown();
    }
    IPlugin* Node(const wchar_t* name) { return owned_->m_pRoot->FindChild(name); }
    CTaskCompleteWnd& List() { return *owned_; }
    // Converts the wide path of the row's task for the filesystem checks. It reads the task behind
    // the row, so call it while the row still stands.
    std::string FileOf(IPlugin* row) {
        return text::WideToUtf8(CTaskListWndBase::TaskOf(row)->localFile);
    }

    CWnd host_;
    std::unique_ptr<CTaskCompleteWnd> owned_;
};

TEST_F(TaskCompleteWndTest, FinishedTasksArriveTickedUnderTheHeadBoxAndDeleteWithOrWithoutFiles) {
    AddStoreDownload(L"甲");
    AddStoreDownload(L"乙");
    ASSERT_TRUE(WaitFor([&] { return List().m_rows.size() == 2; }));
    EXPECT_EQ(TextOf(RowChild(List().m_rows[0], kDoneVersion)), L"v9.0");
    EXPECT_EQ(TextOf(RowChild(List().m_rows[0], kDoneType)),
              CTaskListWndBase::TaskOf(List().m_rows[0])->GetTypeText());
    // No row is ticked yet, so there is nothing to delete.
    EXPECT_TRUE(Node(done_list_skin::kDeleteRecord)->IsDisabled());

    // Ticked by the head box, a task that finishes now arrives ticked and selected.
    ClickNode(List(), List().m_pHeadBox);
    EXPECT_FALSE(Node(done_list_skin::kDeleteRecord)->IsDisabled());
    AddStoreDownload(L"丙");
    ASSERT_TRUE(WaitFor([&] { return List().m_rows.size() == 3; }));
    IPlugin* third = List().m_rows[2];
    EXPECT_EQ(RowChild(third, kDoneBox)->GetCheck(), 1);
    EXPECT_TRUE(CTaskListWndBase::TaskOf(third)->selected);

    // Records and files: the ticked rows in order; the head box clears.
    ClickNode(List(), RowChild(List().m_rows[1], kDoneBox));  // unticks 乙
    // One unticked row of three is enough to clear the head box; the other two keep their ticks.
    EXPECT_EQ(List().m_pHeadBox->GetCheck(), 0);
    ClickNode(List(), RowChild(List().m_rows[0], kDoneBox));  // unticks 甲
    // The path is copied before the delete, because the row and its task cannot be asked for it
    // afterwards.
    const std::string thirdFile = FileOf(third);
    ASSERT_TRUE(std::filesystem::exists(thirdFile));
    ClickNode(List(), Node(done_list_skin::kDeleteRecordFile));
    // Of the three rows just 丙 is still ticked, so two must remain.
    ASSERT_TRUE(WaitFor([&] { return List().m_rows.size() == 2; }));
    EXPECT_FALSE(std::filesystem::exists(thirdFile));

    // Records alone: the files stay.
    TaskManager::Instance()->SetCategory(TASK_CATEGORY_FINISHED);
    const std::string firstFile = FileOf(List().m_rows[0]);
    // 甲 was unticked above, so this click ticks it again. 乙 stays unticked and is the one row left
    // after the delete.
    ClickNode(List(), RowChild(List().m_rows[0], kDoneBox));
    ClickNode(List(), Node(done_list_skin::kDeleteRecord));
    ASSERT_TRUE(WaitFor([&] { return List().m_rows.size() == 1; }));
    EXPECT_TRUE(std::filesystem::exists(firstFile));
    // The remaining row is unticked, so the button goes back to disabled.
    EXPECT_TRUE(Node(done_list_skin::kDeleteRecord)->IsDisabled());
    app::test::SaveWindow(host_, "task_centre_finished_list");
}

TEST_F(TaskCompleteWndTest, AFinishedAppShowsTheIconOfItsPackage) {
    // The tests own these tasks while the list gets bare pointers to them, so the vector has to
    // outlive the rows made for them.
    std::vector<std::unique_ptr<TaskBase>> finished;
    // The package with an icon comes first, which makes it row 0 and the one without an icon row
    // 1.
    for (const bool icon : {true, false}) {
        const std::string package = icon ? "org.sample.icon" : "org.sample.noicon";
        const std::string path = folders_.WriteFile("files/" + package + ".apk", "");
        ASSERT_TRUE(apsis::WriteTestApk(path, package, 3, "3.0", package, {},
                                        icon ? apsis::SolidPng(64, 64, 0xd2691eff) : ""));
        auto factory = CreateTaskFactory(L"package");
        factory->SetLocalFile(text::Utf8ToWide(path).c_str());
        factory->SetName(text::Utf8ToWide(package).c_str());
        finished.push_back(factory->CreateTask());
        // The "package" factory returns its task as a TaskBase, but LoadApkInfo is a member of
        // TaskPackage, hence the cast. It reads the icon and version that the row is checked for.
        auto* task = static_cast<TaskPackage*>(finished.back().get());
        ASSERT_TRUE(task->LoadApkInfo());
        task->SetState(TASK_STATE_COMPLETE);
        // The event goes straight to the list, with no download or manager involved. SendMessage
        // returns after the list has handled it, so the rows can be checked without a wait.
        List().SendMessage(kTaskEventMessage, TASK_COMPLETED, reinterpret_cast<LPARAM>(task));
    }
    ASSERT_EQ(List().m_rows.size(), 2u);
    IPlugin* withIcon = RowChild(List().m_rows[0], kDoneIcon);
    IPlugin* without = RowChild(List().m_rows[1], kDoneIcon);
    EXPECT_EQ(Plugin_HasImage(withIcon), 1);
    EXPECT_EQ(std::wstring(withIcon->GetStyle()), L"");
    EXPECT_EQ(Plugin_HasImage(without), 0);
    EXPECT_EQ(std::wstring(without->GetStyle()), L"style_default_task_icon_app");
    EXPECT_EQ(TextOf(RowChild(List().m_rows[0], kDoneVersion)), L"v3.0");
    // Lets pending paint messages run before the picture is saved.
    QTest::qWait(50);
    app::test::SaveWindow(host_, "task_centre_finished_icons");
    // Takes the rows out of the list while the tasks still exist; the vector frees them at the end
    // of the test.
    for (auto& task : finished) {
        List().SendMessage(kTaskEventMessage, TASK_DELETED, reinterpret_cast<LPARAM>(task.get()));
    }
}

TEST_F(TaskCompleteWndTest, AFinishedFirmwareShowsItsIconAndNoVersion) {
    const std::string path = folders_.WriteFile("files/update.zip", std::string(4096, 'z'));
    auto factory = CreateTaskFactory(L"firmware");
    factory->SetLocalFile(text::Utf8ToWide(path).c_str());
    factory->SetName(L"固件");
    factory->SetInternetUri(L"http://127.0.0.1/update.zip");
    std::unique_ptr<TaskBase> firmware = factory->CreateTask();
    ASSERT_NE(firmware, nullptr);
    // The size column is computed from this value: 4096 / 1024 gives the "4.0 KB" expected below.
    firmware->localFileSize = 4096;
    firmware->SetState(TASK_STATE_COMPLETE);
    List().SendMessage(kTaskEventMessage, TASK_COMPLETED, reinterpret_cast<LPARAM>(firmware.get()));
    ASSERT_EQ(List().m_rows.size(), 1u);
    IPlugin* row = List().m_rows[0];
    EXPECT_EQ(std::wstring(RowChild(row, kDoneIcon)->GetStyle()),
              L"style_default_task_icon_firmware");
    EXPECT_EQ(TextOf(RowChild(row, kDoneVersion)), L"-");
    EXPECT_EQ(TextOf(RowChild(row, kDoneSize)), L"4.0 KB");
    EXPECT_EQ(TextOf(RowChild(row, kDoneTime)), firmware->GetCompleteTime());
    // The list must drop its row before the unique_ptr frees the task, and handles the event
    // before SendMessage returns.
    List().SendMessage(kTaskEventMessage, TASK_DELETED, reinterpret_cast<LPARAM>(firmware.get()));
    EXPECT_TRUE(List().m_rows.empty());
}

}  // namespace
}  // namespace vexa::task::test
