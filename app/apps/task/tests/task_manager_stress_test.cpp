// Adds, resumes and deletes from several threads at once while transfers run and observers
// read the tasks: no task is lost or destroyed twice, every task stays in one list, and
// nothing deadlocks (the locks nest list lock, observer lock, task lock).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <set>
#include <thread>

#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_manager.h"
#include "testsupport/temp_folders.h"

namespace vexa::task {
namespace {

// Counts the test's own tasks that exist now: a leak leaves it above zero at the end, a double
// destruction takes it below.
std::atomic<int> g_liveTasks{0};

class CountedTheme : public TaskTheme {
  public:
    CountedTheme() { ++g_liveTasks; }
    ~CountedTheme() override { --g_liveTasks; }
};

// Downloads that take a few milliseconds and pause when asked to stop; installs that
// complete the task.
class BusyTransfer : public TaskTransfer {
  public:
    // A task that has left the waiting state since it was queued is skipped. Otherwise the
    // download ends in one of three ways: paused on request, failed, or handed on as downloaded.
    void Download(TaskBase& task) override {
        {
            if (task.GetState() != TASK_STATE_WAIT_DOWNLOAD)
                return;
            // Both events are cleared before the state changes. Clearing them afterwards could
            // wipe out a stop request from a thread that had already seen the task downloading.
            task.stoppedEvent.Reset();
            task.stopRequestEvent.Reset();
            task.WriteState(TASK_STATE_DOWNLOADING);
        }
        TaskManager* manager = TaskManager::Instance();
        manager->Notify(DOWNLOAD_STARTED, &task);
        if (task.stopRequestEvent.Wait(3)) {
            task.WriteState(TASK_STATE_DOWNLOAD_PAUSED);
            // Set after the paused state is written, so a thread waiting for the stop finds the
            // new state, and before the notification, so it need not wait for the observers.
            task.stoppedEvent.Set();
            manager->Notify(DOWNLOAD_PAUSED, &task);
            return;
        }
        task.stoppedEvent.Set();
        // Every fifth download that was not stopped fails: the 5th, 10th, 15th and so on. The
        // atomic increment gives each thread its own number, so concurrent downloads cannot share
        // one.
        if (++downloads % 5 == 0) {
            task.SetError(TASK_ERROR_DOWNLOAD, 0);
            return;
        }
        manager->OnDownloaded(&task);
    }

    void Install(TaskBase& task) override {
        // The state change can be refused, for instance after another thread has changed the task;
        // nothing is announced then.
        if (!task.SetState(TASK_STATE_INSTALLING))
            return;
        TaskManager::Instance()->Notify(INSTALL_STARTED, &task);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TaskManager::Instance()->CompleteTask(&task);
    }

    std::atomic<int> downloads{0};
};

// Reads the task's state inside the notification, so a task lock is taken while the manager is
// calling its observers, which is the nesting the test is after.
class ReadingObserver : public ITaskObserver {
  public:
    void OnTaskEvent(int event, TaskBase* task) override {
        if (task != nullptr)
            states += task->GetState() > 0;
        ++events[event];
    }
    void OnTaskListLoaded(int, TaskManager*) override {}

    std::atomic<int> states{0};
    // Indexed directly by event code, so a code must lie between 0 and LIST_REFRESHED + 2.
    std::atomic<int> events[LIST_REFRESHED + 3] = {};
};

// The list lock covers only the copying. The pointers can still be used after it is released
// because deleted tasks stay allocated until Shutdown, which the live count in the test confirms.
std::vector<TaskBase*> Snapshot(TaskManager& manager, bool finished) {
    std::vector<TaskBase*> tasks;
    manager.LockTasks();
    if (finished)
        manager.GetCompleteTasks(tasks);
    else
        manager.GetDoingTasks(tasks);
    manager.UnlockTasks();
    return tasks;
}

TEST(TaskManagerStressTest, ConcurrentAddsResumesAndDeletesLoseNothingAndNeverDeadlock) {
    vexa::test::TempFolders folders;
    std::atomic<bool> phone{true};
    TaskManager::Links links;
    // The manager keeps this reference to the local switch, as well as the observers' addresses
    // below, so it must be shut down before the test returns.
    links.isPhoneConnected = [&phone] { return phone.load(); };
    links.transfer = std::make_shared<BusyTransfer>();
    TaskManager::Load(links);
    TaskManager& manager = *TaskManager::Instance();
    ReadingObserver first;
    ReadingObserver second;
    manager.AddObserver(&first);
    manager.AddObserver(&second);

    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    std::atomic<int> added{0};
    // Each worker has a fixed seed, 1000 to 1003, so its random numbers repeat from run to run,
    // while the way the threads interleave does not.
    const auto worker = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int round = 0; round < kRounds; ++round) {
            auto task = std::make_unique<CountedTheme>();
            // The 24 tasks share 20 possible names, some of which differ only in case, so adds
            // meet existing records often.
            task->name = (random() % 2 ? L"Task " : L"TASK ") + std::to_wstring(random() % 10);
            task->internetUri = L"http://127.0.0.1/" + task->name;
            // Seed and round make each path unique, for example 1000-0.temp, even where name and
            // address are the same.
            task->localFile = std::wstring(L"/nonexistent/") + std::to_wstring(seed) + L"-" +
                              std::to_wstring(round) + L".temp";
            manager.AddTask(std::move(task));
            ++added;
            for (int step = 0; step < 20; ++step) {
                // About one time in four the finished list is used, so deletes and resumes also
                // reach completed tasks.
                const auto doing = Snapshot(manager, random() % 4 == 0);
                if (doing.empty())
                    continue;
                TaskBase* picked = doing[random() % doing.size()];
                // The pause lets transfers and the other workers change or delete the picked task
                // before it is used.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // Of the 16 values, 0 to 3 each pick one kind of change and the other 12 resume
                // the task, so that enough downloads run to reach every outcome checked below.
                switch (random() % 16) {
                    case 0:
                        manager.DeleteTask(picked);
                        break;
                    case 1:
                        picked->selected = true;
                        manager.DeleteSelected();
                        break;
                    case 2:
                        phone = !phone;
                        manager.SetCategory(1 + static_cast<int>(random() % 2));
                        break;
                    case 3:
                        manager.SelectAll();
                        manager.UnselectAll();
                        break;
                    default:
                        manager.ResumeTask(picked);
                }
            }
        }
    };
    std::vector<std::future<void>> workers;
    for (int i = 0; i < kThreads; ++i)
        workers.push_back(std::async(std::launch::async, worker, 1000u + i));
    for (auto& finished : workers) {
        // The limit applies to each worker in turn. Returning normally would hang, because a
        // future from std::async waits for its thread when destroyed.
        if (finished.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
            ADD_FAILURE() << "the task manager deadlocked";
            std::abort();  // threads stuck on the locks cannot be joined
        }
    }

    // Every task is in one list at most, and each listed task is alive.
    const auto doing = Snapshot(manager, false);
    const auto complete = Snapshot(manager, true);
    std::set<TaskBase*> listed(doing.begin(), doing.end());
    listed.insert(complete.begin(), complete.end());
    // The set drops repeated pointers, so the sizes agree only if no task is listed twice.
    EXPECT_EQ(listed.size(), doing.size() + complete.size());
    EXPECT_GE(g_liveTasks.load(), static_cast<int>(listed.size()));
    EXPECT_EQ(first.events[TASK_ADDED].load(), second.events[TASK_ADDED].load());
    // A task merged into an existing record is destroyed without a TASK_ADDED event, while deleted
    // tasks are still alive here. If 6 of the 24 were merged, both numbers would be 18.
    EXPECT_EQ(g_liveTasks.load(), first.events[TASK_ADDED].load());  // merged records went
    EXPECT_EQ(kThreads * kRounds, added.load());
    // The run went through every kind of change.
    for (int event : {TASK_DELETED, TASK_COMPLETED, DOWNLOADED, TASK_FAILED, SELECTION_CHANGED})
        EXPECT_GT(first.events[event].load(), 0) << "event " << event;
    for (TaskBase* task : complete)
        EXPECT_EQ(task->GetState(), TASK_STATE_COMPLETE);

    // Called while the observers and the phone switch still exist, and before the last count,
    // since it destroys the listed and the deleted tasks alike.
    TaskManager::Shutdown();
    EXPECT_EQ(TaskManager::Instance(), nullptr);
    EXPECT_EQ(g_liveTasks.load(), 0);  // each task destroyed exactly once
}

}  // namespace
}  // namespace vexa::task
