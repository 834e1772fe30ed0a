/*
 * Maps between a task's type and its class number in the task list file, in both directions; the
 * two switches mirror each other, so a class added to one belongs in the other.
 */
#include "app/apps/task/task_list_classes.h"

#include "app/apps/task/task_kinds.h"

namespace vexa::task {

std::optional<int> ArchiveClassOf(const TaskBase& task) {
    switch (task.GetType()) {
        case TASK_TYPE_THEME:
            return kThemeClass;
        case TASK_TYPE_PACKAGE:
            return kPackageClass;
        case TASK_TYPE_WALLPAPER:
            return kWallpaperClass;
        case TASK_TYPE_FIRMWARE:
            return kFirmwareClass;
        default:
            return std::nullopt;
    }
}

std::unique_ptr<TaskBase> NewTaskOfClass(int classId) {
    switch (classId) {
        case kThemeClass:
            return std::make_unique<TaskTheme>();
        case kPackageClass:
            return std::make_unique<TaskPackage>();
        case kWallpaperClass:
            return std::make_unique<TaskWallpaper>();
        case kFirmwareClass:
            return std::make_unique<TaskFirmware>();
        // The reader treats this null as a fault and stops there.
        default:
            return nullptr;
    }
}

}  // namespace vexa::task
