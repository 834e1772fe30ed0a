/*
 * Carries task manager events from the notifying thread to the window's own thread and keeps the
 * rows, their boxes and the tasks' selected flags together. The observer methods do no more than
 * filter and post; the message map brings the posts to virtual handlers of the derived list. The
 * atomic window handle joins the two sides: it is set in OnCreate, cleared in OnDestroy, and while
 * it is null events are dropped. Row changes belong on the window's thread, as m_rows has no lock.
 */
#include "app/apps/task/ui/task_list_wnd_base.h"

#include <algorithm>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_manager.h"

namespace vexa::task {

CTaskListWndBase::CTaskListWndBase() {
    if (TaskManager* manager = TaskManager::Instance()) {
        manager->AddObserver(this);
    }
}

CTaskListWndBase::~CTaskListWndBase() {
    // Unregistered first, so the manager no longer holds this object while its window is torn
    // down.
    if (TaskManager* manager = TaskManager::Instance()) {
        manager->RemoveObserver(this);
    }
    m_postTarget = nullptr;
    DestroyWindow();
}

BOOL CTaskListWndBase::CreateIn(CWnd* parent, IPlugin* host, UINT id, bool visible) {
    const DWORD style = WS_CHILD | (visible ? WS_VISIBLE : 0);
    if (!Create(nullptr, nullptr, style, RECT{}, parent, id)) {
        return FALSE;
    }
    // Without a host the window still exists and the call succeeds, but it is attached to no node.
    if (host) {
        host->AttachWindow(GetSafeHwnd());
    }
    return TRUE;
}

int CTaskListWndBase::OnCreate() {
    m_postTarget = GetSafeHwnd();
    return 0;
}

void CTaskListWndBase::OnDestroy() {
    m_postTarget = nullptr;
    CSkinWnd::OnDestroy();
}

void CTaskListWndBase::OnTaskEvent(int event, TaskBase* task) {
    // The state is read now, on the notifying thread, and may have changed by the time the message
    // is handled. An event without a task skips the filter. The message carries the bare pointer,
    // so the task must still exist when a handler reads it.
    if (task && !Wants(event, task->GetState())) {
        return;
    }
    if (const HWND target = m_postTarget.load()) {
        ::PostMessage(target, kTaskEventMessage, static_cast<WPARAM>(event),
                      reinterpret_cast<LPARAM>(task));
    }
}

void CTaskListWndBase::OnTaskListLoaded(int event, TaskManager* manager) {
    if (event != LIST_LOADED) {
        return;
    }
    if (const HWND target = m_postTarget.load()) {
        ::PostMessage(target, kTaskListLoadedMessage, reinterpret_cast<WPARAM>(manager), 0);
    }
}

// The map is built once and chains to the CSkinWnd map. Its entries name the two dispatch methods,
// which forward to the virtual handlers, so one map serves each derived list.
const MessageMap* CTaskListWndBase::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {
            OnMessage(kTaskEventMessage, &CTaskListWndBase::OnTaskEventDispatch),
            OnMessage(kTaskListLoadedMessage, &CTaskListWndBase::OnListLoadedDispatch),
        }};
    return &map;
}

LRESULT CTaskListWndBase::OnTaskEventDispatch(WPARAM wParam, LPARAM lParam) {
    return OnTaskEventMessage(wParam, lParam);
}

LRESULT CTaskListWndBase::OnListLoadedDispatch(WPARAM wParam, LPARAM lParam) {
    return OnListLoadedMessage(wParam, lParam);
}

TaskBase* CTaskListWndBase::TaskOf(IPlugin* row) {
    return row ? static_cast<TaskBase*>(row->GetUserData()) : nullptr;
}

IPlugin* CTaskListWndBase::FindRow(const TaskBase* task) const {
    for (IPlugin* row : m_rows) {
        if (TaskOf(row) == task) {
            return row;
        }
    }
    return nullptr;
}

IPlugin* CTaskListWndBase::CloneRow() {
    if (!m_pList || !m_pTemplate) {
        return nullptr;
    }
    // The counter does not go back when rows are deleted: after rows 0, 1 and 2, deleting row 1
    // makes the next clone 3, not a second 2. The caller adds the clone to m_rows.
    return Plugin_Clone(m_pTemplate, m_pList, m_pList->GetLastChild(), m_nRowCounter++);
}

void CTaskListWndBase::Relayout() {
    if (m_pList) {
        m_pList->RelayoutItems();
        Plugin_Redraw(m_pList, 0);
    }
}

// Sets box and task without telling the manager or updating the batch buttons; OnRowTicked does
// both for a user's tick.
void CTaskListWndBase::TickRow(IPlugin* row, bool ticked) {
    if (IPlugin* box = BoxOf(row)) {
        box->SetCheck(ticked ? 1 : 0);
    }
    if (TaskBase* task = TaskOf(row)) {
        task->selected = ticked;
    }
}

void CTaskListWndBase::DeleteRow(IPlugin* row) {
    if (!row) {
        return;
    }
    // The references to the row are dropped before Plugin_Delete; otherwise m_pLastClicked and
    // m_rows would point to a deleted node.
    if (m_pLastClicked == row) {
        m_pLastClicked = nullptr;
    }
    if (m_pList) {
        m_pList->ResetItemRefs();
    }
    m_rows.erase(std::remove(m_rows.begin(), m_rows.end(), row), m_rows.end());
    Plugin_Delete(row);
    Relayout();
}

std::vector<IPlugin*> CTaskListWndBase::TickedRows() const {
    std::vector<IPlugin*> ticked;
    for (IPlugin* row : m_rows) {
        IPlugin* box = BoxOf(row);
        if (box && box->GetCheck()) {
            ticked.push_back(row);
        }
    }
    return ticked;
}

void CTaskListWndBase::OnRowTicked(IPlugin* box) {
    // The head box is cleared and then set again if all rows are ticked: three of three sets it,
    // two of three leaves it clear. The test for more than zero keeps an empty list, where 0
    // equals 0, from ticking it.
    if (m_pHeadBox && m_pHeadBox->GetCheck()) {
        m_pHeadBox->SetCheck(0);
    }
    const std::size_t ticked = TickedRows().size();
    EnableBatchButtons(ticked > 0);
    if (ticked > 0 && ticked == m_rows.size() && m_pHeadBox) {
        m_pHeadBox->SetCheck(1);
    }
    IPlugin* row = box ? box->GetParent() : nullptr;
    if (TaskBase* task = TaskOf(row)) {
        task->selected = box->GetCheck() != 0;
        if (TaskManager* manager = TaskManager::Instance()) {
            manager->Notify(SELECTION_CHANGED, task);
        }
    }
}

void CTaskListWndBase::OnHeadTicked(bool ticked) {
    EnableBatchButtons(ticked);
    for (IPlugin* row : m_rows) {
        if (IPlugin* box = BoxOf(row)) {
            box->SetCheck(ticked ? 1 : 0);
        }
    }
    Relayout();
    if (TaskManager* manager = TaskManager::Instance()) {
        if (ticked) {
            manager->SelectAll();
        } else {
            manager->UnselectAll();
        }
    }
}

void CTaskListWndBase::OnRowClicked(IPlugin* row) {
    if (!row) {
        return;
    }
    if (IPlugin* mark = MarkOf(row)) {
        Plugin_SetVisible(mark, 1);
    }
    // A second click on the same row must not hide the mark just shown, and the old row is looked
    // up in m_rows before it is touched.
    if (m_pLastClicked && m_pLastClicked != row &&
        std::find(m_rows.begin(), m_rows.end(), m_pLastClicked) != m_rows.end()) {
        if (IPlugin* mark = MarkOf(m_pLastClicked)) {
            Plugin_SetVisible(mark, 0);
        }
    }
    m_pLastClicked = row;
    Plugin_Redraw(m_pList, 0);
}

}  // namespace vexa::task
