/*
 * Keeps one list row for each unfinished task and changes it as the task manager's events arrive
 * as window messages. The first message fills the list from the manager; later ones find the row
 * by its task pointer, then update or remove it. In the other direction, clicks turn a row back
 * into its task and either call the manager or the task, or post an action. These handlers leave
 * the row's progress and state texts alone: those change when the resulting event comes back. Rows
 * hold plain pointers, so a task has to stay alive until its deletion message has been handled
 * here.
 */
#include "app/apps/task/ui/doing_task_list_wnd.h"

#include <unistd.h>

#include <cstdio>

#include "app/apps/task/install_error_detail.h"
#include "app/apps/task/task_base.h"
#include "app/apps/task/task_manager.h"
#include "app/apps/task/ui/install_tip_wnd.h"
#include "app/apps/task/ui/task_row_nodes.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/remind_popup.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/shell_open.h"
#include "settings/QLM.h"

namespace vexa::task {

namespace skin = doing_list_skin;

namespace {

constexpr UINT kTipId = 101;
constexpr UINT kNoticeTitle = 1122;
constexpr UINT kNoStorageText = 1172;
constexpr UINT kDiskFullText = 1173;

// Turns 42 into "42%". The longest int takes 11 characters, so with the percent sign and the
// closing null 16 are enough.
std::wstring PercentText(int percent) {
    wchar_t buffer[16];
    std::swprintf(buffer, std::size(buffer), L"%d%%", percent);
    return buffer;
}

}  // namespace

bool HasInstallErrorLink(const TaskBase& task) {
    // ShowState uses this for the link style and OnItemHover for the explanation, so both follow
    // one rule. An unknown error and a lost connection have no explanation to offer and stay plain
    // text.
    return task.taskError == TASK_ERROR_INSTALL && task.errorCode != TASK_ERROR_CODE_NONE &&
           task.errorCode != INSTALL_ERROR_UNKNOWN && task.errorCode != ERROR_DISCONNECTED;
}

void OpenDownloadFolder() {
    std::wstring folder;
    QLM_GetDownloadPath(folder);
    // Without a configured folder the click does nothing.
    if (!folder.empty()) {
        ShellOpenFolder(folder);
    }
}

// Connects a control's name and an event with its handler. The null entry marks the end of the
// table, so new entries go above it.
const PluginEventEntry<CDoingTaskListWnd> CDoingTaskListWnd::kEvents[] = {
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CDoingTaskListWnd::OnItemClick},
    {skin::kList, PLUGIN_EVENT_ITEM_HOVER, &CDoingTaskListWnd::OnItemHover},
    {skin::kSelectAll, PLUGIN_EVENT_CHECK, &CDoingTaskListWnd::OnSelectAll},
    {skin::kOpenFolder, PLUGIN_EVENT_CLICK, &CDoingTaskListWnd::OnOpenFolder},
    {skin::kDelete, PLUGIN_EVENT_CLICK, &CDoingTaskListWnd::OnDeleteTicked},
    {skin::kContinue, PLUGIN_EVENT_CLICK, &CDoingTaskListWnd::OnContinueTicked},
    {skin::kSuspend, PLUGIN_EVENT_CLICK, &CDoingTaskListWnd::OnSuspendTicked},
    {skin::kRowDelete, PLUGIN_EVENT_CLICK, &CDoingTaskListWnd::OnRowDelete},
    {skin::kRowBox, PLUGIN_EVENT_CHECK, &CDoingTaskListWnd::OnRowBox},
    {nullptr, 0, nullptr},
};

// Constructor and destructor are defined here because the header only declares the tip's class,
// and unique_ptr needs the full class to create and delete it.
CDoingTaskListWnd::CDoingTaskListWnd() : m_pTip(std::make_unique<CVexaRemindTextPopupWnd>()) {}

CDoingTaskListWnd::~CDoingTaskListWnd() {
    if (m_pTip) {
        // The window is closed explicitly before the unique_ptr frees the object that stands for
        // it.
        m_pTip->DestroyWindow();
    }
}

// A missing layout returns -1, which makes the window's creation fail before a control is used.
// The base class comes last, so it finds the list, the row template and the tip ready.
int CDoingTaskListWnd::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pList = m_pRoot->FindChild(skin::kList);
    m_pTemplate = m_pRoot->FindChild(skin::kTemplate);
    m_pHeadBox = m_pRoot->FindChild(skin::kSelectAll);
    EnableBatchButtons(false);
    m_pTip->Create(kTipId);
    return CTaskListWndBase::OnCreate();
}

LRESULT CDoingTaskListWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CDoingTaskListWnd>(*this, kEvents, node, args);
}

bool CDoingTaskListWnd::Wants(int event, int state) const {
    // Events of a completed task are dropped, except for the completion itself, which is needed to
    // take its row away. A late PROGRESS for a task that is already complete is therefore ignored.
    return state != TASK_STATE_COMPLETE || event == TASK_COMPLETED;
}

IPlugin* CDoingTaskListWnd::BoxOf(IPlugin* row) const {
    return RowChild(row, kDoingBox);
}

IPlugin* CDoingTaskListWnd::MarkOf(IPlugin* row) const {
    return RowChild(row, kDoingMark);
}

// Covers the three buttons that act on ticked rows; opening the folder needs no ticks and stays
// usable. A layout that is not bound yet, or a button it lacks, is passed over.
void CDoingTaskListWnd::EnableBatchButtons(bool enabled) {
    for (const wchar_t* name : {skin::kContinue, skin::kSuspend, skin::kDelete}) {
        if (IPlugin* button = m_pRoot ? m_pRoot->FindChild(name) : nullptr) {
            button->SetDisabled(enabled ? 0 : 1);
            Plugin_Redraw(button, 0);
        }
    }
}

void CDoingTaskListWnd::ShowProgress(IPlugin* row, const TaskBase& task) {
    IPlugin* group = RowChild(row, kDoingProgress);
    // Read once, because a transfer thread may change it at any moment. Bar and text then show the
    // same number.
    const int percent = task.percent.load();
    if (IPlugin* bar = RowChild(group, 0)) {
        bar->SetPos(percent);
    }
    SetNodeText(RowChild(group, 1), PercentText(percent));
}

void CDoingTaskListWnd::ShowState(IPlugin* row, const TaskBase& task) {
    IPlugin* state = RowChild(row, kDoingState);
    if (!state) {
        return;
    }
    // The style is touched only for install errors, where it switches between link and plain text
    // according to the code.
    if (task.taskError == TASK_ERROR_INSTALL) {
        state->SetStyle(HasInstallErrorLink(task) ? L"style_task_center_link_btn"
                                                  : L"style_task_center_align_text");
    }
    SetNodeText(state,
                task.GetState() == TASK_STATE_ERROR ? task.GetErrorText() : task.GetStateText());
}

void CDoingTaskListWnd::AddRow(TaskBase* task) {
    // A task added while the list was being loaded arrives twice; it keeps one row.
    if (!task || task->GetState() == TASK_STATE_COMPLETE || FindRow(task)) {
        return;
    }
    IPlugin* row = CloneRow();
    if (!row) {
        return;
    }
    ShowTaskIcon(RowChild(row, kDoingIcon), *task);
    SetNodeText(RowChild(row, kDoingName), task->name);
    SetNodeText(RowChild(row, kDoingSize), task->GetSizeText());
    SetNodeText(RowChild(row, kDoingType), task->GetTypeText());
    ShowProgress(row, *task);
    // With a phone present the install may begin at any time, so the row's delete button is
    // locked; a later TASK_FAILED unlocks it.
    if (task->GetState() == TASK_STATE_WAIT_INSTALL) {
        if (IsDeviceConnected()) {
            if (IPlugin* remove = RowChild(row, kDoingDelete)) {
                remove->SetDisabled(1);
            }
        } else {
            // Waiting to go to a phone that is not there: an error, quietly.
            task->taskError = TASK_ERROR_UPLOAD;
            task->errorCode = ERROR_DISCONNECTED;
            // This has to happen before ShowState below, which then shows the error text instead
            // of the waiting text.
            task->WriteState(TASK_STATE_ERROR);
        }
    }
    ShowState(row, *task);
    Plugin_SetClonedVisible(row, 1);
    Relayout();
    // Tasks run on other threads and may finish while the row is being built. The row is then
    // thrown away, as this list shows unfinished tasks only.
    if (task->GetState() == TASK_STATE_COMPLETE) {
        Plugin_Delete(row);
        Relayout();
        return;
    }
    // Only now does the row belong to the list. The discarded row above therefore never gets into
    // m_rows.
    row->SetUserData(task);
    m_rows.push_back(row);
}

void CDoingTaskListWnd::RemoveRow(IPlugin* row) {
    DeleteRow(row);
    // Counted after the row is gone, so removing the last ticked row switches the batch buttons
    // off and clears the box in the header.
    if (TickedRows().empty()) {
        EnableBatchButtons(false);
        if (m_pHeadBox) {
            m_pHeadBox->SetCheck(0);
        }
    }
}

LRESULT CDoingTaskListWnd::OnListLoadedMessage(WPARAM wParam, LPARAM) {
    auto* manager = reinterpret_cast<TaskManager*>(wParam);
    // The message carries the manager that sent it. If that one has been replaced or shut down
    // since, the pointer is only compared and never followed.
    if (!manager || manager != TaskManager::Instance()) {
        return 0;
    }
    // The lock covers both fetching the tasks and building their rows, so the pointers stay valid
    // in between. The notice goes out after unlocking, so observers are not called while the tasks
    // are held.
    manager->LockTasks();
    std::vector<TaskBase*> tasks;
    if (manager->GetDoingTasks(tasks) == 0) {
        EnableBatchButtons(false);
    }
    for (TaskBase* task : tasks) {
        AddRow(task);
    }
    manager->UnlockTasks();
    manager->Notify(LIST_REFRESHED, nullptr);
    return 0;
}

bool CDoingTaskListWnd::AskInstallPlace() {
    int popup = 0;
    QLM_GetIsPopupInstallPlaceWnd(&popup);
    // Only a set option together with a question not yet asked leads to the dialog; otherwise the
    // new task passes straight through.
    if (popup == 0 || m_nAskInstallPlace != 1) {
        return true;
    }
    // Cleared before the dialog opens, because DoModal keeps handling messages. Another package
    // added meanwhile would otherwise open a second dialog.
    m_nAskInstallPlace = 0;
    // Claims the phone until this function returns, so the claim lasts as long as the dialog. It
    // tests false when the claim was not granted.
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return false;
    }
    CInstallTipWnd tip(this, CInstallTipWnd::kModeInstallPlace);
    tip.DoModal();
    return true;
}

void CDoingTaskListWnd::OnTaskAdded(TaskBase* task) {
    if (task->GetType() == TASK_TYPE_PACKAGE && !AskInstallPlace()) {
        return;
    }
    AddRow(task);
    // AddRow may decline the task, for example because it is already complete, so the row is
    // looked up instead of assumed.
    IPlugin* row = FindRow(task);
    // While "select all" is ticked, a new row is ticked too; otherwise the header would claim more
    // than is true.
    if (row && m_pHeadBox && m_pHeadBox->GetCheck()) {
        TickRow(row, true);
    }
}

LRESULT CDoingTaskListWnd::OnTaskEventMessage(WPARAM wParam, LPARAM lParam) {
    const int event = static_cast<int>(wParam);
    auto* task = reinterpret_cast<TaskBase*>(lParam);
    // These events are messages to the user and need no row. They come before the null check
    // because DISK_FULL arrives without a task.
    switch (event) {
        case DISK_FULL:
            ShowMessageBoxById(kNoticeTitle, kDiskFullText, MB_OK, this);
            return 0;
        case UPLOAD_NO_STORAGE:
            ShowMessageBoxById(kNoticeTitle, kNoStorageText, MB_OK, this);
            return 0;
        case UPLOAD_REDIRECTED_SDCARD:
        case UPLOAD_REDIRECTED_PHONE: {
            CInstallTipWnd tip(this, CInstallTipWnd::kModeUploadRedirected,
                               event == UPLOAD_REDIRECTED_SDCARD
                                   ? CInstallTipWnd::kPhoneFullUsedSdCard
                                   : CInstallTipWnd::kSdCardFullUsedPhone);
            tip.DoModal();
            return 0;
        }
        default:
            break;
    }
    if (!task) {
        return 0;
    }
    if (event == TASK_ADDED) {
        OnTaskAdded(task);
        return 0;
    }
    // A task without a row, such as one that AddRow declined, is ignored from here on.
    IPlugin* row = FindRow(task);
    if (!row) {
        return 0;
    }
    switch (event) {
        case TASK_DELETED:
            RemoveRow(row);
            // Only a task with an internet address had its file downloaded. For a task made from a
            // local file, localFile is the user's own file and must stay.
            if (!task->internetUri.empty()) {
                // The unfinished download goes with its task.
                ::unlink(text::WideToUtf8(task->localFile).c_str());
            }
            break;
        case DELETE_REFUSED:
            // The task stays, unticked and unselected (the manager cleared its selection).
            TickRow(row, false);
            if (m_pHeadBox) {
                m_pHeadBox->SetCheck(0);
            }
            // Other rows may still be ticked, so the buttons follow what is left instead of simply
            // going off.
            EnableBatchButtons(!TickedRows().empty());
            break;
        case DOWNLOAD_STARTED:
        case DOWNLOADED:
        case DOWNLOAD_PAUSED:
        case TASK_RESUMED:
        case PROGRESS:
            ShowProgress(row, *task);
            ShowState(row, *task);
            // The size text is renewed with the progress, because the size of the local file
            // changes while it downloads.
            SetNodeText(RowChild(row, kDoingSize), task->GetSizeText());
            break;
        case APK_PARSED:
            ShowTaskIcon(RowChild(row, kDoingIcon), *task);
            break;
        case INSTALL_STARTED: {
            // A task that is being installed can't be deleted from its row; the button comes back
            // only if the task fails.
            if (IPlugin* remove = RowChild(row, kDoingDelete)) {
                remove->SetDisabled(1);
            }
            ShowState(row, *task);
            // The same field counts the download and then the push. Without the reset, a
            // downloaded package would start its install at 100.
            task->percent = 0;
            IPlugin* group = RowChild(row, kDoingProgress);
            if (IPlugin* bar = RowChild(group, 0)) {
                bar->SetPos(0);
            }
            SetNodeText(RowChild(group, 1), L"0 %");
            break;
        }
        case TASK_COMPLETED:
            // The row leaves, but unlike after a deletion the file stays.
            RemoveRow(row);
            break;
        case TASK_FAILED:
            if (IPlugin* remove = RowChild(row, kDoingDelete)) {
                remove->SetDisabled(0);
            }
            // What the file holds now: a failed download keeps it for the next attempt.
            ShowProgress(row, *task);
            SetNodeText(RowChild(row, kDoingSize), task->GetSizeText());
            ShowState(row, *task);
            // The message is handled some time after the failure, and the state may have moved on
            // by then. The reason is therefore written whatever ShowState chose.
            SetNodeText(RowChild(row, kDoingState), task->GetErrorText());
            break;
        default:
            break;
    }
    Plugin_Redraw(row, 0);
    return 0;
}

LRESULT CDoingTaskListWnd::OnItemClick(IPlugin*, int, int) {
    IPlugin* row = m_pList ? m_pList->GetCurrentItem() : nullptr;
    IPlugin* clicked = GetFocusPlugin(GetSafeHwnd());
    // The tick box and the delete button have handlers of their own. Without this test, a click on
    // them would also count as a click on the row.
    if (!row || (clicked && (clicked == BoxOf(row) || clicked == RowChild(row, kDoingDelete)))) {
        return 0;
    }
    OnRowClicked(row);
    return 0;
}

LRESULT CDoingTaskListWnd::OnItemHover(IPlugin*, int, int) {
    // While a tip is showing, further mouse moves are ignored, so it is not placed again and
    // again.
    if (!m_pTip || !m_pTip->GetSafeHwnd() || m_pTip->IsWindowVisible() || !m_pList) {
        return 0;
    }
    IPlugin* row = m_pList->GetHotItem();
    TaskBase* task = TaskOf(row);
    IPlugin* state = RowChild(row, kDoingState);
    if (!task || !state || !HasInstallErrorLink(*task)) {
        return 0;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // The cursor position comes in screen coordinates and is converted so that it can be compared
    // with the rectangle of the state text. Hovering elsewhere in the row shows nothing.
    ScreenToClient(&cursor);
    RECT area{};
    state->GetRect(&area);
    if (!area.Contains(cursor)) {
        return 0;
    }
    const std::wstring detail = GetInstallErrorDetail(task->errorCode);
    if (!detail.empty()) {
        m_pTip->ShowAt(state, this, detail);
    }
    return 0;
}

LRESULT CDoingTaskListWnd::OnSelectAll(IPlugin*, int checked, int) {
    OnHeadTicked(checked != 0);
    return 0;
}

LRESULT CDoingTaskListWnd::OnOpenFolder(IPlugin*, int, int) {
    OpenDownloadFolder();
    return 0;
}

LRESULT CDoingTaskListWnd::OnDeleteTicked(IPlugin*, int, int) {
    // Switched off at once, because the deletion is only posted here and runs later. The result
    // comes back for each task as TASK_DELETED or DELETE_REFUSED, and the latter switches the
    // buttons on again if ticks remain.
    EnableBatchButtons(false);
    g_pActionManager.Post("delete_select_task", nullptr);
    if (m_pHeadBox && m_pHeadBox->GetCheck()) {
        m_pHeadBox->SetCheck(0);
    }
    return 0;
}

LRESULT CDoingTaskListWnd::OnContinueTicked(IPlugin*, int, int) {
    TaskManager* manager = TaskManager::Instance();
    // Each ticked task is handed over whatever its state; deciding which of them can go on is left
    // to the manager.
    for (IPlugin* row : TickedRows()) {
        if (TaskBase* task = TaskOf(row); task && manager) {
            manager->ResumeTask(task);
        }
    }
    return 0;
}

LRESULT CDoingTaskListWnd::OnSuspendTicked(IPlugin*, int, int) {
    for (IPlugin* row : TickedRows()) {
        TaskBase* task = TaskOf(row);
        // Only running downloads are stopped. Ticked tasks that are waiting or being installed are
        // left as they are.
        if (task && task->GetState() == TASK_STATE_DOWNLOADING) {
            task->Stop();
        }
    }
    return 0;
}

LRESULT CDoingTaskListWnd::OnRowDelete(IPlugin* node, int, int) {
    // The button sits directly in its row, so its parent leads to the task. A change to the row's
    // nesting would break this.
    TaskBase* task = TaskOf(node ? node->GetParent() : nullptr);
    if (!task) {
        return 0;
    }
    ActionParams params;
    // Action parameters carry numbers, so the task's address travels as a 64-bit integer, wide
    // enough for a pointer; the receiver has to turn it back.
    params.SetInt64("task", static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(task)));
    g_pActionManager.Post("delete_single_task", &params);
    return 0;
}

LRESULT CDoingTaskListWnd::OnRowBox(IPlugin* node, int, int) {
    OnRowTicked(node);
    return 0;
}

}  // namespace vexa::task
