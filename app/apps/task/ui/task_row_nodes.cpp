/*
 * Walks a row's sibling chain to reach a child by position, and fills a node with a task's icon or
 * text. An icon node shows either an image made from the task's own bytes or a type style, so each
 * path clears what the other may have left there. Null nodes are skipped.
 */
#include "app/apps/task/ui/task_row_nodes.h"

#include <string>
#include <vector>

#include "app/apps/task/task_base.h"

namespace vexa::task {

IPlugin* RowChild(IPlugin* row, int position) {
    IPlugin* child = row ? row->GetFirstChild() : nullptr;
    for (int i = 0; child && i < position; ++i) {
        child = child->GetNextSibling();
    }
    return child;
}

const wchar_t* TaskIconStyle(const TaskBase& task) {
    switch (task.GetType()) {
        case TASK_TYPE_THEME:
            return L"style_default_task_icon_theme";
        case TASK_TYPE_FIRMWARE:
            return L"style_default_task_icon_firmware";
        case TASK_TYPE_WALLPAPER:
            return L"style_default_task_icon_wallpaper";
        default:
            return L"style_default_task_icon_app";
    }
}

void ShowTaskIcon(IPlugin* icon, const TaskBase& task) {
    if (!icon) {
        return;
    }
    const std::vector<unsigned char> bytes = task.IconBytes();
    // Bytes for which Plugin_SetImage returns 0 end like missing bytes: the image is cleared and
    // the type style set.
    if (!bytes.empty() &&
        Plugin_SetImage(icon, bytes.data(), static_cast<int>(bytes.size())) != 0) {
        icon->SetStyle(L"");
    } else {
        Plugin_SetImage(icon, nullptr, 0);
        icon->SetStyle(TaskIconStyle(task));
    }
    Plugin_Redraw(icon, 0);
}

void SetNodeText(IPlugin* node, const std::wstring& text) {
    if (node) {
        node->SetText(text.c_str());
    }
}

}  // namespace vexa::task
