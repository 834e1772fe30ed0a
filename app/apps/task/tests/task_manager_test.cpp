// The task manager: loading the list, adding, resuming and deleting tasks, the pools, the
// observers and the exit.
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/apps/task/task_factory.h"
#include "app/apps/task/task_list_file.h"
#include "app/apps/task/tests/task_manager_fixture.h"
#include "outside/apsis/tools/test_apk.h"
#include "platform/base/text_convert.h"

namespace vexa::task {
namespace {

using test::MakeTask;
using test::TaskManagerTest;
using text::WideToUtf8;
using Names = std::vector<std::wstring>;

// Makes a task directly in any state with its file set, without a factory, so a list can hold
// tasks in states such as INSTALLING or ERROR. Nothing here checks that the file exists, and some
// tests rely on that.
template <typename Task>
std::unique_ptr<Task> LocalTask(const std::wstring& name, int state, const std::wstring& file) {
    auto task = MakeTask<Task>(name, state);
    task->localFile = file;
    return task;
}

// The internet address makes the factory return a task that waits for its download. The local file
// is then the target to write, so it need not exist yet.
std::unique_ptr<TaskBase> NewDownload(const std::wstring& name, const std::wstring& localFile) {
    auto factory = CreateTaskFactory(L"theme");
    factory->SetInternetUri(L"http://127.0.0.1/theme");
    factory->SetName(name.c_str());
    factory->SetLocalFile(localFile.c_str());
    return factory->CreateTask();
}

// With no internet address the local file is the source. It has to be readable or CreateTask
// returns null, so callers create it with LocalFile first.
std::unique_ptr<TaskBase> NewLocal(const std::wstring& name, const std::wstring& file) {
    auto factory = CreateTaskFactory(L"wallpaper");
    factory->SetName(name.c_str());
    factory->SetLocalFile(file.c_str());
    return factory->CreateTask();
}

bool FileExists(const std::wstring& path) {
    return ::access(WideToUtf8(path).c_str(), F_OK) == 0;
}

// Loading judges a task by what its state still needs. A package waiting for its install needs a
// readable APK, while a paused download has no use for its file yet and stays without one.
TEST_F(TaskManagerTest, LoadDropsTasksWhoseFilesAreGoneAndQueuesNothing) {
    const std::string apk = folders_.root() + "/files/good.apk";
    // The placeholder puts the files folder in place before WriteTestApk writes into it by full
    // path.
    folders_.WriteFile("files/.keep", "");
    ASSERT_TRUE(apsis::WriteTestApk(apk, "com.example.good", 3, "3.0", "Good", {}, ""));
    const std::wstring goodApk = text::Utf8ToWide(apk);
    const std::wstring brokenApk = LocalFile("broken.apk", "not a zip");
    // LocalFile creates "x", and the added suffix then names a path in the same folder where
    // nothing exists.
    const std::wstring gone = LocalFile("x") + L".gone";
    const std::wstring file = LocalFile("theme.zip");

    TaskList doing;
    TaskList complete;
    doing.push_back(LocalTask<TaskPackage>(L"pkg waiting", TASK_STATE_WAIT_INSTALL, goodApk));
    doing.push_back(LocalTask<TaskPackage>(L"pkg installing gone", TASK_STATE_INSTALLING, gone));
    doing.push_back(
        LocalTask<TaskPackage>(L"pkg paused broken", TASK_STATE_INSTALL_PAUSED, brokenApk));
    doing.push_back(
        LocalTask<TaskPackage>(L"pkg download paused", TASK_STATE_DOWNLOAD_PAUSED, gone));
    doing.push_back(LocalTask<TaskTheme>(L"theme gone", TASK_STATE_WAIT_INSTALL, gone));
    doing.push_back(LocalTask<TaskWallpaper>(L"wallpaper paused", TASK_STATE_INSTALL_PAUSED, file));
    doing.push_back(LocalTask<TaskFirmware>(L"firmware failed", TASK_STATE_ERROR, gone));
    complete.push_back(LocalTask<TaskPackage>(L"pkg done gone", TASK_STATE_COMPLETE, gone));
    complete.push_back(LocalTask<TaskPackage>(L"pkg done", TASK_STATE_COMPLETE, goodApk));
    complete.push_back(LocalTask<TaskTheme>(L"theme done gone", TASK_STATE_COMPLETE, gone));
    Start(doing, complete);

    // Three tasks are dropped: the package and the theme whose files are gone, and the package
    // whose file is no APK. The failed firmware task stays although its file is gone too.
    EXPECT_EQ(DoingNames(), (Names{L"pkg waiting", L"pkg download paused", L"wallpaper paused",
                                   L"firmware failed"}));
    // A finished package is dropped with its file, but a finished theme stays listed without one.
    EXPECT_EQ(CompleteNames(), (Names{L"pkg done", L"theme done gone"}));
    // The task was built without a version, so "3.0" shows that loading read it from the APK.
    EXPECT_EQ(DoingTask(L"pkg waiting")->GetVersion(), L"3.0");
    EXPECT_EQ(DoingTask(L"pkg waiting")->GetState(), TASK_STATE_WAIT_INSTALL);

    TaskManager* first = TaskManager::Instance();
    TaskManager::Load();  // a second call changes nothing
    EXPECT_EQ(TaskManager::Instance(), first);
    // A transfer started by mistake would run on another thread, so it gets time to show up before
    // the check that there is none. Even the task that waits for its install must not be queued by
    // loading.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(transfer_->Calls().empty());
    EXPECT_TRUE(observer_.Events().empty());

    TaskManager::Shutdown();
    EXPECT_EQ(TaskManager::Instance(), nullptr);
    // The saved file is read back to show that the exit writes the filtered lists: 4 of the 7
    // unfinished tasks and 2 of the 3 finished ones.
    TaskList saved;
    TaskList savedComplete;
    ASSERT_TRUE(ReadTaskListFile(ProgramFile(kTaskListFileName), saved, savedComplete));
    EXPECT_EQ(saved.size(), 4u);
    EXPECT_EQ(savedComplete.size(), 2u);
}

TEST_F(TaskManagerTest, AddingQueuesDownloadsOnLoweredThreadsAndLocalFilesOnTheInstallThread) {
    Start();
    // A new download must not build on a leftover partial file of the same path, so AddTask
    // removes it before the transfer starts.
    const std::wstring stale = LocalFile("old.zip.temp", "an old partial file");
    Manager().AddTask(NewDownload(L"Autumn", stale));
    EXPECT_FALSE(FileExists(stale));
    Manager().AddTask(NewLocal(L"Sea", LocalFile("sea.jpg")));
    // This task has neither an address nor a file. AddTask takes it without listing, queuing or
    // announcing it, which is why two calls and two events are expected after three additions.
    auto nothing = std::make_unique<TaskTheme>();
    nothing->name = L"nothing to bring";
    Manager().AddTask(std::move(nothing));

    ASSERT_TRUE(transfer_->WaitForCalls(2));
    auto calls = transfer_->Calls();
    ASSERT_EQ(calls.size(), 2u);
    // The two pools run on separate threads, so either call may be recorded first. The swap puts
    // the download at index 0 for the checks below.
    if (calls[0].pool == 'I')
        std::swap(calls[0], calls[1]);
    EXPECT_EQ(calls[0].pool, 'D');
    EXPECT_EQ(calls[0].name, L"Autumn");
    EXPECT_EQ(calls[1].pool, 'I');
    EXPECT_EQ(calls[1].name, L"Sea");
    EXPECT_GT(calls[0].nice, calls[1].nice);  // the download thread runs below normal
    // With 0 as the id, Linux gives the nice value of the calling thread, so the install thread is
    // compared with the test's own normal priority.
    EXPECT_EQ(calls[1].nice, ::getpriority(PRIO_PROCESS, 0));

    EXPECT_EQ(DoingNames(), (Names{L"Autumn", L"Sea"}));
    const auto events = observer_.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, TASK_ADDED);
    EXPECT_EQ(events[1].event, TASK_ADDED);
}

TEST_F(TaskManagerTest, TheInstallThreadTakesTasksInTheOrderTheyCame) {
    Start();
    // The closed gate holds the install thread inside its first transfer while the other tasks are
    // added, so they really have to queue. With the gate open, "one" could be finished before
    // "two" arrives and the order would prove little.
    transfer_->gate.Reset();
    for (const wchar_t* name : {L"one", L"two", L"three"})
        Manager().AddTask(NewLocal(name, LocalFile(WideToUtf8(name))));
    transfer_->gate.Set();
    ASSERT_TRUE(transfer_->WaitForCalls(3));
    Names order;
    for (const auto& call : transfer_->Calls())
        order.push_back(call.name);
    EXPECT_EQ(order, (Names{L"one", L"two", L"three"}));
}

// Names are matched without regard to case: "pAUSED" finds "Paused". The old task object is
// resumed in place, so pointers to it stay good, and the newly built task does not enter the list.
TEST_F(TaskManagerTest, AddingAnUnfinishedNameAgainResumesTheOldTask) {
    TaskList doing;
    doing.push_back(MakeTask<TaskTheme>(L"Paused", TASK_STATE_DOWNLOAD_PAUSED));
    auto failed = MakeTask<TaskTheme>(L"Failed", TASK_STATE_ERROR);
    // The kind of error decides where a failed task resumes. A download error sends it back to
    // waiting for its download, not for its install.
    failed->taskError = TASK_ERROR_DOWNLOAD;
    doing.push_back(std::move(failed));
    Start(doing);
    TaskBase* paused = DoingTask(L"Paused");
    TaskBase* failedTask = DoingTask(L"Failed");

    const std::wstring kept = LocalFile("kept.temp");
    Manager().AddTask(NewDownload(L"pAUSED", kept));
    Manager().AddTask(NewDownload(L"FAILED", kept));
    EXPECT_TRUE(FileExists(kept));  // a resumed task keeps its partial file
    EXPECT_EQ(paused->GetState(), TASK_STATE_WAIT_DOWNLOAD);
    EXPECT_EQ(failedTask->GetState(), TASK_STATE_WAIT_DOWNLOAD);
    // Both tasks end in the same state but announce it differently: a paused task is resumed,
    // while a failed one counts as started again.
    EXPECT_EQ(observer_.EventsOf(paused), (std::vector<int>{TASK_RESUMED}));
    EXPECT_EQ(observer_.EventsOf(failedTask), (std::vector<int>{DOWNLOAD_STARTED}));
    EXPECT_EQ(observer_.Events().size(), 2u);  // no TASK_ADDED
    EXPECT_EQ(DoingNames(), (Names{L"Paused", L"Failed"}));
    ASSERT_TRUE(transfer_->WaitForCalls(2));
}

// One row of the resume table. The first three fields are the situation before the call, the other
// three what ResumeTask must make of it.
struct ResumeCase {
    int state;
    int error;
    bool phone;
    int newState;
    int event;  // 0: none
    char pool;  // 0: not queued
};

TEST_F(TaskManagerTest, ResumeFollowsTheStateTable) {
    // The phone matters only on the install side. A failed upload stays in ERROR with no phone,
    // but with one it goes to WAIT_INSTALL, raises INSTALL_STARTED and is queued in pool 'I'. A
    // task that waits already is queued without an event, since its state does not change.
    const ResumeCase cases[] = {
        {TASK_STATE_WAIT_DOWNLOAD, 0, false, TASK_STATE_WAIT_DOWNLOAD, 0, 'D'},
        {TASK_STATE_DOWNLOAD_PAUSED, 0, false, TASK_STATE_WAIT_DOWNLOAD, TASK_RESUMED, 'D'},
        {TASK_STATE_WAIT_INSTALL, 0, false, TASK_STATE_WAIT_INSTALL, 0, 0},
        {TASK_STATE_WAIT_INSTALL, 0, true, TASK_STATE_WAIT_INSTALL, 0, 'I'},
        {TASK_STATE_INSTALL_PAUSED, 0, false, TASK_STATE_INSTALL_PAUSED, 0, 0},
        {TASK_STATE_INSTALL_PAUSED, 0, true, TASK_STATE_WAIT_INSTALL, TASK_RESUMED, 'I'},
        {TASK_STATE_ERROR, TASK_ERROR_DOWNLOAD, false, TASK_STATE_WAIT_DOWNLOAD, DOWNLOAD_STARTED,
         'D'},
        {TASK_STATE_ERROR, TASK_ERROR_UPLOAD, false, TASK_STATE_ERROR, 0, 0},
        {TASK_STATE_ERROR, TASK_ERROR_UPLOAD, true, TASK_STATE_WAIT_INSTALL, INSTALL_STARTED, 'I'},
        {TASK_STATE_ERROR, TASK_ERROR_INSTALL, true, TASK_STATE_WAIT_INSTALL, INSTALL_STARTED, 'I'},
        {TASK_STATE_DOWNLOADING, 0, true, TASK_STATE_DOWNLOADING, 0, 0},
        {TASK_STATE_INSTALLING, 0, true, TASK_STATE_INSTALLING, 0, 0},
        {TASK_STATE_COMPLETE, 0, true, TASK_STATE_COMPLETE, 0, 0},
    };
    TaskList doing;
    // The row number serves as the task name, so a row can find its task again later. Each task
    // gets a real file, because loading would drop the install rows without one.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto task =
            LocalTask<TaskTheme>(std::to_wstring(i), cases[i].state, LocalFile(std::to_string(i)));
        task->taskError = cases[i].error;
        doing.push_back(std::move(task));
    }
    Start(doing);
    // Tasks caught in a transfer come back from the file paused: these are in one now.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        DoingTask(std::to_wstring(i))->WriteState(cases[i].state);
    // Counts the transfers expected so far, 7 of the 13 rows by the end.
    std::size_t queued = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ResumeCase& c = cases[i];
        SCOPED_TRACE(i);
        TaskBase* task = DoingTask(std::to_wstring(i));
        // Must be set before ResumeTask, which decides by the phone's presence at the time of the
        // call.
        phone_ = c.phone;
        Manager().ResumeTask(task);
        EXPECT_EQ(task->GetState(), c.newState);
        EXPECT_EQ(observer_.EventsOf(task),
                  c.event ? std::vector<int>{c.event} : std::vector<int>{});
        if (c.pool == 0)
            continue;
        // Waiting for this row's transfer before going on keeps the rows apart, so the last
        // recorded call belongs to this row and not to an earlier one.
        ASSERT_TRUE(transfer_->WaitForCalls(++queued));
        EXPECT_EQ(transfer_->Calls().back().name, task->name);
        EXPECT_EQ(transfer_->Calls().back().pool, c.pool);
    }
    // Rows without a pool are not waited for in the loop. The pause lets a transfer they queued by
    // mistake appear, and the total then gives it away.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(transfer_->Calls().size(), queued);
}

TEST_F(TaskManagerTest, DeleteFollowsTheStateTableAndATaskGoneAlreadyRaisesNothing) {
    // An install that runs is refused with or without a phone, a waiting one only while the phone
    // is there. The last row shows that a state with no known meaning is refused as well.
    const struct {
        int state;
        bool phone;
        int event;
    } cases[] = {
        {TASK_STATE_INSTALLING, false, DELETE_REFUSED},
        {TASK_STATE_WAIT_INSTALL, true, DELETE_REFUSED},
        {TASK_STATE_WAIT_INSTALL, false, TASK_DELETED},
        {TASK_STATE_WAIT_DOWNLOAD, true, TASK_DELETED},
        {TASK_STATE_DOWNLOADING, true, TASK_DELETED},  // no transfer runs: the stop is quick
        {TASK_STATE_DOWNLOAD_PAUSED, true, TASK_DELETED},
        {TASK_STATE_INSTALL_PAUSED, true, TASK_DELETED},
        {TASK_STATE_ERROR, true, TASK_DELETED},
        {6, true, DELETE_REFUSED},
    };
    TaskList doing;
    TaskList complete;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        doing.push_back(LocalTask<TaskTheme>(std::to_wstring(i), cases[i].state, LocalFile("f")));
    complete.push_back(LocalTask<TaskTheme>(L"done", TASK_STATE_COMPLETE, LocalFile("f")));
    Start(doing, complete);
    // Both getters append to the same vector. The nine unfinished tasks take indexes 0 to 8 and
    // the finished one index 9, so tasks.back() is "done".
    std::vector<TaskBase*> tasks;
    Manager().GetDoingTasks(tasks);
    Manager().GetCompleteTasks(tasks);
    // Loading has turned the running and the unknown states into paused ones, which could be
    // deleted. Without writing them back, rows 0, 4 and 8 would not test what they name.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        tasks[i]->WriteState(cases[i].state);  // as their transfers left them now
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        phone_ = cases[i].phone;
        Manager().DeleteTask(tasks[i]);
        EXPECT_EQ(observer_.EventsOf(tasks[i]), std::vector<int>{cases[i].event});
    }
    Manager().DeleteTask(tasks.back());
    EXPECT_EQ(observer_.EventsOf(tasks.back()), std::vector<int>{TASK_DELETED});
    // Exactly the refused rows are left: 0, 1 and 8.
    EXPECT_EQ(DoingNames(), (Names{L"0", L"1", L"8"}));
    EXPECT_TRUE(CompleteNames().empty());

    observer_.Clear();
    // Tasks 2 and 3 left the unfinished list and task 9 the finished one. Their pointers may still
    // be passed to the manager, which ignores a second delete without an event.
    for (std::size_t i : {2, 3, 9})
        Manager().DeleteTask(tasks[i]);
    EXPECT_TRUE(observer_.Events().empty());
}

TEST_F(TaskManagerTest, DeleteSelectedTouchesOnlyTheSelectedTasksOfTheCategory) {
    TaskList doing;
    TaskList complete;
    doing.push_back(LocalTask<TaskTheme>(L"waiting", TASK_STATE_WAIT_INSTALL, LocalFile("a")));
    doing.push_back(LocalTask<TaskTheme>(L"installing", TASK_STATE_INSTALLING, LocalFile("a")));
    doing.push_back(LocalTask<TaskTheme>(L"paused", TASK_STATE_DOWNLOAD_PAUSED, LocalFile("a")));
    doing.push_back(LocalTask<TaskTheme>(L"unticked", TASK_STATE_DOWNLOAD_PAUSED, LocalFile("a")));
    complete.push_back(LocalTask<TaskTheme>(L"done 1", TASK_STATE_COMPLETE, LocalFile("a")));
    complete.push_back(LocalTask<TaskTheme>(L"done 2", TASK_STATE_COMPLETE, LocalFile("a")));
    Start(doing, complete);
    // Loading had paused this task, and a paused one would be deleted instead of refused.
    DoingTask(L"installing")->WriteState(TASK_STATE_INSTALLING);  // its install runs now
    // With the phone there, the waiting task is refused like the running one.
    phone_ = true;

    Manager().SetCategory(TASK_CATEGORY_FINISHED);
    // Choosing the current category again raises nothing, so only one CATEGORY_CHANGED is expected
    // below.
    Manager().SetCategory(TASK_CATEGORY_FINISHED);
    Manager().SelectAll();
    // These ticks are set straight on tasks outside the current category. DeleteSelected has to
    // pass them over, so all four unfinished tasks remain.
    DoingTask(L"waiting")->selected = true;
    DoingTask(L"installing")->selected = true;
    DoingTask(L"paused")->selected = true;
    Manager().DeleteSelected();
    EXPECT_TRUE(CompleteNames().empty());
    EXPECT_EQ(DoingNames().size(), 4u);
    std::vector<int> events;
    for (const auto& seen : observer_.Events())
        events.push_back(seen.event);
    EXPECT_EQ(events, (std::vector<int>{CATEGORY_CHANGED, SELECTION_CHANGED, SELECTION_CHANGED,
                                        TASK_DELETED, TASK_DELETED}));

    observer_.Clear();
    // The ticks set above outlive the change of category, so the next DeleteSelected acts on these
    // three tasks and not on "unticked".
    Manager().SetCategory(TASK_CATEGORY_RUNNING);
    // The pointers are taken before the delete because DoingTask looks in the unfinished list,
    // where "paused" will no longer be found.
    TaskBase* waiting = DoingTask(L"waiting");
    TaskBase* installing = DoingTask(L"installing");
    TaskBase* paused = DoingTask(L"paused");
    Manager().DeleteSelected();
    EXPECT_EQ(DoingNames(), (Names{L"waiting", L"installing", L"unticked"}));
    EXPECT_EQ(observer_.EventsOf(waiting), std::vector<int>{DELETE_REFUSED});
    EXPECT_EQ(observer_.EventsOf(installing), std::vector<int>{DELETE_REFUSED});
    EXPECT_EQ(observer_.EventsOf(paused), std::vector<int>{TASK_DELETED});

    // The refused tasks are no longer ticked: a later delete of the ticked tasks leaves them,
    // also once they could go.
    EXPECT_FALSE(waiting->selected.load());
    EXPECT_FALSE(installing->selected.load());
    phone_ = false;
    // In ERROR the task could be deleted. It survives the next DeleteSelected only because the
    // refusal took its tick away.
    waiting->WriteState(TASK_STATE_ERROR);
    observer_.Clear();
    Manager().DeleteSelected();
    // A direct delete needs no tick. It is refused again and must not tick the task as a side
    // effect.
    Manager().DeleteTask(installing);
    EXPECT_EQ(DoingNames(), (Names{L"waiting", L"installing", L"unticked"}));
    EXPECT_FALSE(installing->selected.load());
    EXPECT_EQ(observer_.EventsOf(installing), std::vector<int>{DELETE_REFUSED});
    observer_.Clear();
    // Nothing is ticked any more, so clearing the selection changes nothing and must stay silent.
    Manager().UnselectAll();
    EXPECT_TRUE(observer_.Events().empty());
}

// A list that breaks off is not thrown away as a whole. Tasks read in full before the break are
// used, the cut one is lost, and the damaged bytes are kept in a separate copy.
TEST_F(TaskManagerTest, ADamagedListIsKeptAsItWasAndTheTasksBeforeTheDamageComeBackPaused) {
    const std::string apk = folders_.root() + "/files/mid.apk";
    folders_.WriteFile("files/.keep", "");
    ASSERT_TRUE(apsis::WriteTestApk(apk, "com.example.mid", 3, "3.0", "Mid", {}, ""));
    TaskList doing;
    TaskList complete;
    // Caught in a download, in an install, and in a state of no known meaning.
    doing.push_back(MakeTask<TaskTheme>(L"downloading", TASK_STATE_DOWNLOADING));
    doing.push_back(
        LocalTask<TaskPackage>(L"installing", TASK_STATE_INSTALLING, text::Utf8ToWide(apk)));
    doing.push_back(LocalTask<TaskWallpaper>(L"unknown", 6, LocalFile("sky.jpg")));
    doing.push_back(MakeTask<TaskTheme>(L"unknown download", 42));
    complete.push_back(MakeTask<TaskTheme>(L"done", TASK_STATE_COMPLETE));
    complete.push_back(MakeTask<TaskTheme>(L"lost", TASK_STATE_COMPLETE));
    // "lost" is the last task in this text. The cut 8 characters after the start of its name tag
    // leaves "<name>lo", so that record is incomplete while the ones before it are whole.
    const std::string whole = TaskListText(doing, complete);
    // The file breaks off in the last task.
    const std::string damaged = whole.substr(0, whole.rfind("<name>lost") + 8);
    folders_.WriteFile("program/tasks.dat", damaged);
    Start();

    EXPECT_EQ(DoingNames(),
              (Names{L"downloading", L"installing", L"unknown", L"unknown download"}));
    EXPECT_EQ(CompleteNames(), Names{L"done"});
    // A transfer caught midway comes back paused on its own side. Unknown states are paused too:
    // 6, on a task with a local file, becomes INSTALL_PAUSED, and 42, on one given none here,
    // becomes DOWNLOAD_PAUSED.
    EXPECT_EQ(DoingTask(L"downloading")->GetState(), TASK_STATE_DOWNLOAD_PAUSED);
    EXPECT_EQ(DoingTask(L"installing")->GetState(), TASK_STATE_INSTALL_PAUSED);
    EXPECT_EQ(DoingTask(L"unknown")->GetState(), TASK_STATE_INSTALL_PAUSED);
    EXPECT_EQ(DoingTask(L"unknown download")->GetState(), TASK_STATE_DOWNLOAD_PAUSED);
    // The damaged file is kept beside the list as it was.
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(folders_.programFolder())) {
        const std::string name = entry.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix. The rest of the copy's name is left open.
        if (name.rfind("tasks.dat.damaged-", 0) == 0)
            copies.push_back(entry.path().string());
    }
    ASSERT_EQ(copies.size(), 1u);
    std::ifstream copy(copies[0], std::ios::binary);
    // Read in binary mode and compared whole, so the copy must match the damaged file byte for
    // byte.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), damaged);

    // Paused tasks can be resumed and deleted.
    phone_ = true;
    // The phone has to be present first, or the paused install would stay paused.
    Manager().ResumeTask(DoingTask(L"downloading"));
    Manager().ResumeTask(DoingTask(L"installing"));
    EXPECT_EQ(DoingTask(L"downloading")->GetState(), TASK_STATE_WAIT_DOWNLOAD);
    EXPECT_EQ(DoingTask(L"installing")->GetState(), TASK_STATE_WAIT_INSTALL);
    ASSERT_TRUE(transfer_->WaitForCalls(2));
    Manager().DeleteTask(DoingTask(L"unknown"));
    Manager().DeleteTask(DoingTask(L"unknown download"));
    EXPECT_EQ(DoingNames(), (Names{L"downloading", L"installing"}));

    // The next write makes a whole list again and leaves the copy.
    TaskManager::Shutdown();
    TaskList saved;
    TaskList savedComplete;
    // A true result shows that the list on disk can be read to its end again, unlike the damaged
    // one. It holds the two tasks that were resumed, not the two deleted.
    EXPECT_TRUE(ReadTaskListFile(ProgramFile(kTaskListFileName), saved, savedComplete));
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(copies[0]));
}

TEST_F(TaskManagerTest, ObserversHearEventsInTheOrderTheyRegistered) {
    Start();
    std::vector<std::string> order;
    test::RecordingObserver first;
    test::RecordingObserver second;
    first.tag = "first";
    second.tag = "second";
    // Both observers write their tags into one vector, which makes the order between them visible.
    first.order = second.order = &order;
    // "second" registers first, so that order of registration cannot be confused with the order of
    // declaration or of names.
    Manager().AddObserver(&second);
    Manager().AddObserver(&first);
    Manager().Notify(LIST_REFRESHED, nullptr);
    Manager().RemoveObserver(&second);
    Manager().Notify(LIST_REFRESHED, nullptr);
    // The manager holds plain pointers to these local objects, so both are removed before they go
    // out of scope.
    Manager().RemoveObserver(&first);
    Manager().NotifyListLoaded();
    // The first notice gives "second" and "first", the next only "first" after the removal, and
    // the list-loaded notice reaches neither. The fixture's own observer is still registered and
    // hears that one.
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "first"}));
    EXPECT_EQ(observer_.Events().back().event, LIST_LOADED);
}

TEST_F(TaskManagerTest, ATaskDeletedWhileQueuedIsNeitherRunNorListedAgain) {
    Start();
    transfer_->gate.Reset();
    Manager().AddTask(NewLocal(L"first", LocalFile("1")));
    ASSERT_TRUE(transfer_->WaitForCalls(1));  // the install thread now holds "first"
    // The install thread is held at the gate, so "second" can only wait in the queue and is
    // deleted there before any thread takes it.
    Manager().AddTask(NewLocal(L"second", LocalFile("2")));
    TaskBase* second = DoingTask(L"second");
    Manager().DeleteTask(second);
    Manager().ResumeTask(second);  // not queued again either: it needs the phone, which is off
    // Once "first" is let go, the install thread would take "second" next if it were still queued.
    transfer_->gate.Set();
    Manager().CompleteTask(second);  // a late completion leaves it with the deleted tasks
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(transfer_->Calls().size(), 1u);
    // "first" remains unfinished because its transfer ended without a call to CompleteTask for it.
    EXPECT_EQ(DoingNames(), Names{L"first"});
    EXPECT_TRUE(CompleteNames().empty());
    EXPECT_EQ(observer_.EventsOf(second), (std::vector<int>{TASK_ADDED, TASK_DELETED}));
}

TEST_F(TaskManagerTest, ADownloadedFileKeepsAnOlderFileAndTheTaskNamesTheNewOne) {
    Start();
    const std::wstring older = LocalFile("app.apk", "older");
    auto task = MakeTask<TaskPackage>(L"app", TASK_STATE_DOWNLOADING);
    task->localFile = older + L".temp";
    // The pointer is taken before the move, which hands the task over to the manager.
    TaskBase* added = task.get();
    transfer_->gate.Reset();
    Manager().AddTask(std::move(task));
    ASSERT_TRUE(transfer_->WaitForCalls(1));
    // Written only now, with the download already under way: AddTask removes a leftover partial
    // file, so one written earlier could be gone.
    LocalFile("app.apk.temp", "newer");  // what the download wrote

    phone_ = true;
    // The finished download loses its ".temp" ending. "app.apk" is taken by the older file, so the
    // new one becomes "app(1).apk", the task's path follows, and the task is queued for its
    // install.
    Manager().OnDownloaded(added);
    EXPECT_EQ(added->GetState(), TASK_STATE_WAIT_INSTALL);
    const std::wstring renamed =
        LocalFile("x").substr(0, LocalFile("x").size() - 1) + L"app(1).apk";
    EXPECT_EQ(added->localFile, renamed);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(WideToUtf8(renamed)), "newer");
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(WideToUtf8(older)), "older");
    EXPECT_EQ(observer_.EventsOf(added), (std::vector<int>{TASK_ADDED, DOWNLOADED}));
    transfer_->gate.Set();
    // The download was call 0, so the install that OnDownloaded queued is call 1.
    ASSERT_TRUE(transfer_->WaitForCalls(2));
    EXPECT_EQ(transfer_->Calls()[1].pool, 'I');

    // Completion moves the task to the finished list and stamps its time, which until then reads
    // as never completed.
    Manager().CompleteTask(added);
    EXPECT_EQ(CompleteNames(), Names{L"app"});
    EXPECT_NE(added->GetCompleteTime(), kNeverCompleted);
    EXPECT_EQ(observer_.EventsOf(added).back(), TASK_COMPLETED);
}

// A download that runs until it is asked to stop and then leaves its task paused.
class StoppableTransfer : public TaskTransfer {
  public:
    void Download(TaskBase& task) override {
        // Marks the transfer as running before "started" is set, so a shutdown that follows that
        // signal finds a transfer it has to wait for.
        task.stoppedEvent.Reset();
        task.WriteState(TASK_STATE_DOWNLOADING);
        started.Set();
        task.stopRequestEvent.Wait();
        // The paused state is written before stoppedEvent is set. In the other order the waiting
        // side could wake and save the task while it still reads as downloading.
        task.WriteState(TASK_STATE_DOWNLOAD_PAUSED);
        task.stoppedEvent.Set();
    }
    void Install(TaskBase&) override {}
    platform::Event started;
};

TEST_F(TaskManagerTest, ShutdownStopsTransfersAndSavesTheListReplacingTheOldFile) {
    auto transfer = std::make_shared<StoppableTransfer>();
    // The old content is no task list at all. Loading still has to give a working manager, and the
    // exit has to replace this content.
    folders_.WriteFile("program/tasks.dat", "not a task list");
    TaskManager::Links links;
    links.transfer = transfer;
    links.isPhoneConnected = [] { return false; };
    TaskManager::Load(links);
    TaskManager::Instance()->AddObserver(&observer_);
    TaskManager::Instance()->AddTask(NewDownload(L"running", LocalFile("r.temp")));
    // Shutdown must meet a running download here. Without this wait it could come before the
    // download thread had taken the task.
    ASSERT_TRUE(transfer->started.Wait(5000));

    TaskManager::Shutdown();
    EXPECT_EQ(TaskManager::Instance(), nullptr);
    TaskList doing;
    TaskList complete;
    ASSERT_TRUE(ReadTaskListFile(ProgramFile(kTaskListFileName), doing, complete));
    ASSERT_EQ(doing.size(), 1u);
    // The paused state comes from the end of Download, so finding it in the file shows that the
    // transfer stopped before the list was saved.
    EXPECT_EQ(doing.front()->GetState(), TASK_STATE_DOWNLOAD_PAUSED);
    TaskManager::Shutdown();  // a second exit does nothing
}

}  // namespace
}  // namespace vexa::task
