// The numbers of the task centre: task types, states, errors and the events that the task
// manager hands to its observers.
#pragma once

namespace vexa::task {

enum TaskType : int {
    TASK_TYPE_PACKAGE = 1,
    TASK_TYPE_THEME = 2,
    TASK_TYPE_EBOOK = 3,  // reserved
    TASK_TYPE_MUSIC = 4,  // reserved
    TASK_TYPE_WALLPAPER = 5,
    TASK_TYPE_VIDEO = 6,  // reserved
    TASK_TYPE_FIRMWARE = 7,
};

enum TaskState : int {
    TASK_STATE_WAIT_DOWNLOAD = 1,
    TASK_STATE_WAIT_INSTALL = 2,
    TASK_STATE_DOWNLOADING = 3,
    TASK_STATE_INSTALLING = 4,
    TASK_STATE_COMPLETE = 5,
    TASK_STATE_DOWNLOAD_PAUSED = 7,
    TASK_STATE_INSTALL_PAUSED = 8,
    TASK_STATE_ERROR = 9,
};

enum TaskError : int {
    TASK_ERROR_NONE = 0,
    TASK_ERROR_DOWNLOAD = 1,
    TASK_ERROR_UPLOAD = 2,
    TASK_ERROR_INSTALL = 3,
};

// Error codes besides the phone package manager's install failure codes 1..22.
enum TaskErrorCode : int {
    TASK_ERROR_CODE_NONE = 0,
    INSTALL_ERROR_UNKNOWN = 1,
    UPLOAD_ERROR_NO_SPACE = 100,
    ERROR_DISCONNECTED = 104,
    INSTALL_ERROR_BAD_APK = 105,
};

enum TaskEvent : int {
    CATEGORY_CHANGED = 1,
    SELECTION_CHANGED = 2,
    TASK_ADDED = 3,
    TASK_DELETED = 4,
    DELETE_REFUSED = 5,
    DOWNLOAD_STARTED = 6,
    DOWNLOADED = 7,
    INSTALL_STARTED = 8,
    APK_PARSED = 9,
    TASK_COMPLETED = 10,
    DOWNLOAD_PAUSED = 11,
    TASK_RESUMED = 12,
    PROGRESS = 13,
    TASK_FAILED = 14,
    LIST_LOADED = 15,
    DISK_FULL = 16,
    UPLOAD_NO_STORAGE = 17,
    LIST_REFRESHED = 18,
    UPLOAD_REDIRECTED_SDCARD = 19,
    UPLOAD_REDIRECTED_PHONE = 20,
};

// The categories of the task centre: running tasks and finished tasks.
enum TaskCategory : int {
    TASK_CATEGORY_RUNNING = 1,
    TASK_CATEGORY_FINISHED = 2,
};

}  // namespace vexa::task
