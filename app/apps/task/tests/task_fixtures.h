// Sample tasks for the task list file's tests and a field-by-field comparison.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_list.h"

namespace vexa::task::test {

template <typename Task>
std::unique_ptr<Task> MakeTask(const std::wstring& name, int state) {
    auto task = std::make_unique<Task>();
    task->name = name;
    task->internetUri = L"http://127.0.0.1:8080/files/" + name;
    task->localFile = L"/home/user/Downloads/" + name + L".temp";
    task->localFileSize = 1234567;
    task->percent = 42;
    TaskRecordAccess::Restore(*task, state, kNeverCompleted);
    return task;
}

// A running package (with its version) and a finished theme.
void FillPackageAndTheme(TaskList& doing, TaskList& complete);
// Every stored field equal, the class included.
::testing::AssertionResult SameTask(const TaskBase& expected, const TaskBase& actual);
::testing::AssertionResult SameLists(const TaskList& expected, const TaskList& actual);

}  // namespace vexa::task::test
