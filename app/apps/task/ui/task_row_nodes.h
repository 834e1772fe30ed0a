// Finding the parts of a cloned task row by their place among the row's children, and the
// icon of a task.
#pragma once

#include <string>

#include "outside/qorvel/qorvel.h"

namespace vexa::task {

class TaskBase;

// The row's child at `position` (0 the first), or null.
IPlugin* RowChild(IPlugin* row, int position);
// The style of the type icon: theme, firmware, wallpaper, else the app icon.
const wchar_t* TaskIconStyle(const TaskBase& task);
// The task's own icon (an APK's, made from its bytes) in the node, else its type icon.
void ShowTaskIcon(IPlugin* icon, const TaskBase& task);
void SetNodeText(IPlugin* node, const std::wstring& text);

}  // namespace vexa::task
