/*
 * Shows the finished tasks as cloned rows and offers batch deletion of the ticked ones. The base
 * class posts task events to this window; the loaded list fills the rows in one go, and later
 * events add or remove single rows. The delete buttons post actions and leave the rows alone: a
 * row goes when TASK_DELETED arrives for its task. Ticks and row clicks are passed to the base
 * class, which keeps boxes, buttons and tasks in step.
 */
#include "app/apps/task/ui/task_complete_wnd.h"

#include "app/apps/task/actions/task_action_handlers.h"
#include "app/apps/task/task_base.h"
#include "app/apps/task/task_manager.h"
#include "app/apps/task/ui/doing_task_list_wnd.h"
#include "app/apps/task/ui/task_row_nodes.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/common_util.h"
#include "app/ui/version_text.h"
#include "outside/tallyo/tallyo.h"

namespace vexa::task {

namespace skin = done_list_skin;

const PluginEventEntry<CTaskCompleteWnd> CTaskCompleteWnd::kEvents[] = {
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CTaskCompleteWnd::OnItemClick},
    {skin::kSelectAll, PLUGIN_EVENT_CHECK, &CTaskCompleteWnd::OnSelectAll},
    {skin::kDeleteRecord, PLUGIN_EVENT_CLICK, &CTaskCompleteWnd::OnDeleteRecords},
    {skin::kDeleteRecordFile, PLUGIN_EVENT_CLICK, &CTaskCompleteWnd::OnDeleteRecordsAndFiles},
    {skin::kOpenFolder, PLUGIN_EVENT_CLICK, &CTaskCompleteWnd::OnOpenFolder},
    {skin::kRowBox, PLUGIN_EVENT_CHECK, &CTaskCompleteWnd::OnRowBox},
    {nullptr, 0, nullptr},
};

int CTaskCompleteWnd::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    // The nodes are looked up before the base OnCreate, which publishes the window handle to the
    // observer side. If the layout is missing, that call is not reached and no events are posted
    // here.
    m_pList = m_pRoot->FindChild(skin::kList);
    m_pTemplate = m_pRoot->FindChild(skin::kTemplate);
    m_pHeadBox = m_pRoot->FindChild(skin::kSelectAll);
    EnableBatchButtons(false);
    return CTaskListWndBase::OnCreate();
}

LRESULT CTaskCompleteWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CTaskCompleteWnd>(*this, kEvents, node, args);
}

// The state alone decides, so the deletion of a task that has not finished is not posted to this
// list.
bool CTaskCompleteWnd::Wants(int, int state) const {
    return state == TASK_STATE_COMPLETE;
}

IPlugin* CTaskCompleteWnd::BoxOf(IPlugin* row) const {
    return RowChild(row, kDoneBox);
}

IPlugin* CTaskCompleteWnd::MarkOf(IPlugin* row) const {
    return RowChild(row, kDoneMark);
}

void CTaskCompleteWnd::EnableBatchButtons(bool enabled) {
    for (const wchar_t* name : {skin::kDeleteRecord, skin::kDeleteRecordFile}) {
        if (IPlugin* button = m_pRoot ? m_pRoot->FindChild(name) : nullptr) {
            button->SetDisabled(enabled ? 0 : 1);
            Plugin_Redraw(button, 0);
        }
    }
}

// A task can come from the loaded list and from TASK_COMPLETED, so one that already has a row is
// skipped. The null test comes first because FindRow would match a null task to a row without user
// data. The caller must call Relayout afterwards, which lets a whole list be added with one layout
// pass.
void CTaskCompleteWnd::AddRow(TaskBase* task) {
    IPlugin* row = task && !FindRow(task) ? CloneRow() : nullptr;
    if (!row) {
        return;
    }
    ShowTaskIcon(RowChild(row, kDoneIcon), *task);
    SetNodeText(RowChild(row, kDoneName), task->name);
    SetNodeText(RowChild(row, kDoneVersion), FormatVersionName(task->GetVersion()));
    SetNodeText(RowChild(row, kDoneSize), CCommonUtil::FormatSize(task->localFileSize));
    SetNodeText(RowChild(row, kDoneType), task->GetTypeText());
    SetNodeText(RowChild(row, kDoneTime), task->GetCompleteTime());
    // This link is what TaskOf and FindRow read; without it the row could not be found again for
    // its task.
    row->SetUserData(task);
    Plugin_SetClonedVisible(row, 1);
    m_rows.push_back(row);
}

LRESULT CTaskCompleteWnd::OnListLoadedMessage(WPARAM wParam, LPARAM) {
    auto* manager = reinterpret_cast<TaskManager*>(wParam);
    // The pointer travelled through the message queue, so it is compared with the current instance
    // before it is used.
    if (!manager || manager != TaskManager::Instance()) {
        return 0;
    }
    // The lock is held while the rows are filled too, since AddRow reads the fields of each task.
    manager->LockTasks();
    std::vector<TaskBase*> tasks;
    manager->GetCompleteTasks(tasks);
    for (TaskBase* task : tasks) {
        AddRow(task);
    }
    manager->UnlockTasks();
    Relayout();
    return 0;
}

LRESULT CTaskCompleteWnd::OnTaskEventMessage(WPARAM wParam, LPARAM lParam) {
    auto* task = reinterpret_cast<TaskBase*>(lParam);
    if (!task) {
        return 0;
    }
    switch (static_cast<int>(wParam)) {
        case TASK_COMPLETED:
            AddRow(task);
            // With the head box ticked the new row is ticked as well, so the head box still stands
            // for all rows.
            if (m_pHeadBox && m_pHeadBox->GetCheck()) {
                TickRow(FindRow(task), true);
            }
            Relayout();
            break;
        case TASK_DELETED:
            // The task serves here as a key for the row lookup; its fields are not read.
            if (IPlugin* row = FindRow(task)) {
                DeleteRow(row);
                EnableBatchButtons(false);
                if (m_pHeadBox && m_pHeadBox->GetCheck() && m_rows.empty()) {
                    m_pHeadBox->SetCheck(0);
                }
            }
            break;
        default:
            break;
    }
    return 0;
}

LRESULT CTaskCompleteWnd::OnItemClick(IPlugin*, int, int) {
    IPlugin* row = m_pList ? m_pList->GetCurrentItem() : nullptr;
    IPlugin* clicked = GetFocusPlugin(GetSafeHwnd());
    // A click on the row's own check box is left to OnRowBox, so ticking a row does not move the
    // selection mark.
    if (!row || (clicked && clicked == BoxOf(row))) {
        return 0;
    }
    OnRowClicked(row);
    return 0;
}

LRESULT CTaskCompleteWnd::OnSelectAll(IPlugin*, int checked, int) {
    OnHeadTicked(checked != 0);
    return 0;
}

void CTaskCompleteWnd::ClearHeadBox() {
    // With two of five rows ticked the head box is clear and nothing happens here; the buttons
    // then go off when TASK_DELETED arrives.
    if (m_pHeadBox && m_pHeadBox->GetCheck()) {
        EnableBatchButtons(false);
        m_pHeadBox->SetCheck(0);
    }
}

LRESULT CTaskCompleteWnd::OnDeleteRecords(IPlugin*, int, int) {
    g_pActionManager.Post("delete_select_task", nullptr);
    ClearHeadBox();
    return 0;
}

LRESULT CTaskCompleteWnd::OnDeleteRecordsAndFiles(IPlugin*, int, int) {
    auto tasks = std::make_unique<TaskPointerList>();
    for (IPlugin* row : TickedRows()) {
        if (TaskBase* task = TaskOf(row)) {
            tasks->push_back(task);
        }
    }
    ActionParams params;
    // release() gives up ownership: the list travels as an integer, and the receiver of the action
    // has to free it. It is sent even when it is empty.
    params.SetInt64("task_list",
                    static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(tasks.release())));
    g_pActionManager.Post("delete_task_and_file", &params);
    ClearHeadBox();
    return 0;
}

LRESULT CTaskCompleteWnd::OnOpenFolder(IPlugin*, int, int) {
    tlyo_record(38);
    OpenDownloadFolder();
    return 0;
}

LRESULT CTaskCompleteWnd::OnRowBox(IPlugin* node, int, int) {
    OnRowTicked(node);
    return 0;
}

}  // namespace vexa::task
