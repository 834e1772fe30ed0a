// "tasks.dat": the running and the finished tasks across runs of the program, kept as a
// wide-character XML archive of the serialization library's layout, archive version 5, in
// UTF-8. The writer and the reader here are the only code that touches it.
#pragma once

#include <string>
#include <string_view>

#include "app/apps/task/task_list.h"

namespace vexa::task {

// The whole file for the two lists.
std::string TaskListText(const TaskList& doing, const TaskList& complete);
// Replaces the file atomically: on any failure the old file stays. False when it could not
// be written.
bool WriteTaskListFile(const std::string& path, const TaskList& doing, const TaskList& complete);

// Empties both lists and reads them. On any fault (a malformed or cut file, another format,
// an unknown class) the tasks read whole before the fault stay and the result is false.
bool ParseTaskListText(std::string_view text, TaskList& doing, TaskList& complete);
// False, with both lists empty, when the file cannot be read.
bool ReadTaskListFile(const std::string& path, TaskList& doing, TaskList& complete);
// ReadTaskListFile for the task manager's start: the number of tasks read is logged, and a
// file that is there but cannot be read whole is first kept beside itself as
// "<path>.damaged-<YYYYmmdd-HHMMSS>" (the next write replaces the file).
bool LoadTaskListFile(const std::string& path, TaskList& doing, TaskList& complete);

}  // namespace vexa::task
