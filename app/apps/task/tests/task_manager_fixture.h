// A task manager over a test program folder, with a phone switch, a transfer that records
// what the pools ran (and can hold them), and an observer that records every event.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/apps/task/task_manager.h"
#include "app/apps/task/tests/task_fixtures.h"
#include "testsupport/temp_folders.h"

namespace vexa::task::test {

class RecordingTransfer : public TaskTransfer {
  public:
    struct Call {
        char pool;  // 'D' download, 'I' install
        std::wstring name;
        int nice;  // the running thread's priority
    };

    void Download(TaskBase& task) override { Run('D', task); }
    void Install(TaskBase& task) override { Run('I', task); }

    // True once at least count calls were made (waits up to 30 s).
    bool WaitForCalls(std::size_t count);
    std::vector<Call> Calls();

    // While closed, every transfer waits for the gate after recording itself.
    platform::Event gate{platform::Event::ResetMode::Manual, true};

  private:
    void Run(char pool, TaskBase& task);

    std::mutex mutex_;
    std::condition_variable called_;
    std::vector<Call> calls_;
};

class RecordingObserver : public ITaskObserver {
  public:
    struct Seen {
        int event;
        TaskBase* task;
    };

    void OnTaskEvent(int event, TaskBase* task) override;
    void OnTaskListLoaded(int event, TaskManager* manager) override;
    std::vector<Seen> Events();
    std::vector<int> EventsOf(const TaskBase* task);
    void Clear();

    std::vector<std::string>* order = nullptr;  // when set, the observer's tag is appended
    std::string tag;

  private:
    std::mutex mutex_;
    std::vector<Seen> events_;
};

class TaskManagerTest : public vexa::test::TempFoldersTest {
  protected:
    void TearDown() override { TaskManager::Shutdown(); }

    // Writes the lists as "tasks.dat", loads the manager and registers the observer.
    void Start(const TaskList& doing = {}, const TaskList& complete = {});
    TaskManager& Manager() { return *TaskManager::Instance(); }
    std::wstring LocalFile(const std::string& name, const std::string& content = "data");
    std::string ProgramFile(const std::string& name) const;
    TaskBase* DoingTask(const std::wstring& name);
    std::vector<std::wstring> DoingNames();
    std::vector<std::wstring> CompleteNames();

    std::atomic<bool> phone_{false};
    std::shared_ptr<RecordingTransfer> transfer_ = std::make_shared<RecordingTransfer>();
    RecordingObserver observer_;
};

}  // namespace vexa::task::test
