// The factories that build tasks from the values of an add action.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/apps/task/task_base.h"

namespace vexa::task {

class ITaskFactory {
  public:
    virtual ~ITaskFactory() = default;
    // Null texts stand for "".
    virtual void SetInternetUri(const wchar_t* uri) = 0;
    virtual void SetName(const wchar_t* name) = 0;
    virtual void SetLocalFile(const wchar_t* path) = 0;
    virtual void SetUpgradePackage(const wchar_t* package) = 0;
    virtual void SetSize(std::uint64_t size) = 0;
    // A download task in state 1 when an internet address was given; else a task in state 2
    // for the readable local file (null when it cannot be opened, and always for firmware).
    virtual std::unique_ptr<TaskBase> CreateTask() = 0;
};

// "package", "theme", "wallpaper" or "firmware", exactly; null for any other text or null.
std::unique_ptr<ITaskFactory> CreateTaskFactory(const wchar_t* type);

}  // namespace vexa::task
