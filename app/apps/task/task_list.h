// The lists of tasks that the task manager keeps and the task list file holds.
#pragma once

#include <list>
#include <memory>

#include "app/apps/task/task_base.h"

namespace vexa::task {

using TaskList = std::list<std::unique_ptr<TaskBase>>;

}  // namespace vexa::task
