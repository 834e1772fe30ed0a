// The class numbers of the task list file: the four task classes in the order in which the
// archive registers them, then the list type and the tasks' base part as they first appear.
#pragma once

#include <optional>

#include "app/apps/task/task_base.h"

namespace vexa::task {

inline constexpr int kArchiveVersion = 5;
inline constexpr int kThemeClass = 0;
inline constexpr int kPackageClass = 1;
inline constexpr int kWallpaperClass = 2;
inline constexpr int kFirmwareClass = 3;
inline constexpr int kRegisteredTaskClasses = 4;
inline constexpr int kListClass = 4;
inline constexpr int kTaskBaseClass = 5;

// The archive class of a task; nothing for a type the file does not hold.
std::optional<int> ArchiveClassOf(const TaskBase& task);
// A new task of a registered class; null for any other number.
std::unique_ptr<TaskBase> NewTaskOfClass(int classId);

}  // namespace vexa::task
