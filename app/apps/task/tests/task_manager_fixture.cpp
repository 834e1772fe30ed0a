/*
 * Records what the task manager's pools run and what its observers hear, and starts a manager over
 * the test's program folder. Start writes the task file first, then loads the manager with the
 * phone switch and the recording transfer, and adds the observer last. Recording and reading may
 * happen on different threads, so each recorder guards its list with a mutex and hands out copies.
 * The name helpers ask the manager afresh on each call.
 */
#include "app/apps/task/tests/task_manager_fixture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

#include "app/apps/task/task_list_file.h"
#include "platform/base/text_convert.h"

namespace vexa::task::test {

void RecordingTransfer::Run(char pool, TaskBase& task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // On Linux the nice value belongs to the single thread, so asking with the thread id gives
        // the priority of the pool thread that runs this call.
        calls_.push_back({pool, task.name, ::getpriority(PRIO_PROCESS, ::gettid())});
    }
    // The call is recorded and announced before the gate, and the lock is already released. A test
    // can therefore see a held transfer, and Calls does not block on it.
    called_.notify_all();
    gate.Wait();
}

bool RecordingTransfer::WaitForCalls(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is checked before waiting too, so calls made earlier count; a timeout gives
    // false.
    return called_.wait_for(lock, std::chrono::seconds(30),
                            [this, count] { return calls_.size() >= count; });
}

std::vector<RecordingTransfer::Call> RecordingTransfer::Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void RecordingObserver::OnTaskEvent(int event, TaskBase* task) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({event, task});
    // The mutex belongs to this observer alone, so observers that share one order list must be
    // notified one after another.
    if (order != nullptr)
        order->push_back(tag);
}

void RecordingObserver::OnTaskListLoaded(int event, TaskManager*) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored with a null task, so EventsOf(nullptr) finds it.
    events_.push_back({event, nullptr});
}

std::vector<RecordingObserver::Seen> RecordingObserver::Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

std::vector<int> RecordingObserver::EventsOf(const TaskBase* task) {
    std::vector<int> events;
    for (const Seen& seen : Events()) {
        if (seen.task == task)
            events.push_back(seen.event);
    }
    return events;
}

void RecordingObserver::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

void TaskManagerTest::Start(const TaskList& doing, const TaskList& complete) {
    // With both lists empty no file is written, so the manager starts without one.
    if (!doing.empty() || !complete.empty()) {
        ASSERT_TRUE(WriteTaskListFile(ProgramFile(kTaskListFileName), doing, complete));
    }
    TaskManager::Links links;
    links.isPhoneConnected = [this] { return phone_.load(); };
    links.transfer = transfer_;
    TaskManager::Load(std::move(links));
    ASSERT_NE(TaskManager::Instance(), nullptr);
    // Events sent during Load come before this and are not recorded.
    Manager().AddObserver(&observer_);
}

std::wstring TaskManagerTest::LocalFile(const std::string& name, const std::string& content) {
    return text::Utf8ToWide(folders_.WriteFile("files/" + name, content));
}

std::string TaskManagerTest::ProgramFile(const std::string& name) const {
    return folders_.programFolder() + "/" + name;
}

// Gives the first match or null. The manager keeps ownership of the task.
TaskBase* TaskManagerTest::DoingTask(const std::wstring& name) {
    std::vector<TaskBase*> tasks;
    Manager().GetDoingTasks(tasks);
    for (TaskBase* task : tasks) {
        if (task->name == name)
            return task;
    }
    return nullptr;
}

std::vector<std::wstring> TaskManagerTest::DoingNames() {
    std::vector<TaskBase*> tasks;
    Manager().GetDoingTasks(tasks);
    std::vector<std::wstring> names;
    for (TaskBase* task : tasks)
        names.push_back(task->name);
    return names;
}

std::vector<std::wstring> TaskManagerTest::CompleteNames() {
    std::vector<TaskBase*> tasks;
    Manager().GetCompleteTasks(tasks);
    std::vector<std::wstring> names;
    for (TaskBase* task : tasks)
        names.push_back(task->name);
    return names;
}

}  // namespace vexa::task::test
