/*
 * Hosts the running and the finished list in one dialog, with a category row for each that shows
 * its count. As an observer it posts the manager's events to itself and adjusts the counts on its
 * own thread; the loaded list replaces them with real totals. A category click stores the row and
 * posts an action, and the lists are swapped later, when CATEGORY_CHANGED arrives. The lists must
 * exist before m_postTarget is set, because the event handler uses them without a test.
 */
#include "app/apps/task/ui/task_manage_wnd.h"

#include <cstdio>
#include <string_view>

#include "app/apps/task/task_base.h"
#include "app/apps/task/task_manager.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"

namespace vexa::task {

namespace skin = manage_skin;

namespace {

constexpr UINT kDialogTemplate = 1105;

const wchar_t* NodeText(IPlugin* node) {
    const wchar_t* text = node ? node->GetText() : nullptr;
    // Never returns null, since RowSays builds a string view from the result and that needs a
    // valid string.
    return text ? text : L"";
}

IPlugin* RowTextNode(IPlugin* row) {
    return row ? row->GetFirstChild() : nullptr;
}

bool RowSays(IPlugin* row, const wchar_t* name) {
    // Searches for the name inside the text instead of comparing, because ShowCounts may have
    // added a count such as (3).
    return std::wstring_view(NodeText(RowTextNode(row))).find(name) != std::wstring_view::npos;
}

}  // namespace

const PluginEventEntry<CTaskManageWnd> CTaskManageWnd::kEvents[] = {
    {skin::kCategories, PLUGIN_EVENT_ITEM_CLICK, &CTaskManageWnd::OnCategoryClick},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CTaskManageWnd::OnCloseButton},
    {skin::kMinimize, PLUGIN_EVENT_CLICK, &CTaskManageWnd::OnMinimizeButton},
    {nullptr, 0, nullptr},
};

CTaskManageWnd::CTaskManageWnd(CWnd* parent) : CSkinDialog(kDialogTemplate, parent) {
    if (TaskManager* manager = TaskManager::Instance()) {
        manager->AddObserver(this);
    }
}

CTaskManageWnd::~CTaskManageWnd() {
    // Unregistering and clearing the target stop new events first. The lists go next, so that each
    // destroys its own child window before the parent window is destroyed.
    if (TaskManager* manager = TaskManager::Instance()) {
        manager->RemoveObserver(this);
    }
    m_postTarget = nullptr;
    m_pFinishedList.reset();
    m_pRunningList.reset();
    DestroyWindow();
}

std::wstring CTaskManageWnd::CategoryText(const wchar_t* name, int count) {
    // Zero or less gives the bare name, while a count of 3 gives the name followed by (3).
    if (count < 1) {
        return name;
    }
    wchar_t buffer[64];
    std::swprintf(buffer, std::size(buffer), L"%ls(%d)", name, count);
    return buffer;
}

BOOL CTaskManageWnd::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pCategories = m_pRoot->FindChild(skin::kCategories);
    IPlugin* rowTemplate = m_pRoot->FindChild(skin::kCategoryTemplate);
    if (m_pCategories && rowTemplate) {
        // The order is relied on elsewhere: ShowCounts writes the running count to row 0 and the
        // finished count to row 1.
        const wchar_t* names[] = {skin::kRunning, skin::kFinished};
        for (int i = 0; i < 2; ++i) {
            m_pRows[i] = Plugin_Clone(rowTemplate, m_pCategories, m_pCategories->GetLastChild(), i);
            if (IPlugin* text = RowTextNode(m_pRows[i])) {
                text->SetText(names[i]);
            }
            Plugin_SetClonedVisible(m_pRows[i], 1);
        }
        // The running row starts as the current one, which matches the visibility given to the two
        // lists below.
        m_pCurrentRow = m_pRows[0];
        MarkCurrentRow();
    }
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    m_pFinishedList = std::make_unique<CTaskCompleteWnd>();
    m_pFinishedList->CreateIn(this, m_pRoot->FindChild(skin::kFinishedHost), kFinishedListId,
                              false);
    m_pRunningList = std::make_unique<CDoingTaskListWnd>();
    m_pRunningList->CreateIn(this, m_pRoot->FindChild(skin::kRunningHost), kRunningListId, true);
    // Events are accepted from here on, with both lists in place. The loader action is posted
    // after that, so its result can reach this window and the lists.
    m_postTarget = GetSafeHwnd();
    g_pActionManager.Post("task_date_loader", nullptr);
    return TRUE;
}

void CTaskManageWnd::OnDestroy() {
    m_postTarget = nullptr;
    CSkinDialog::OnDestroy();
}

LRESULT CTaskManageWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CTaskManageWnd>(*this, kEvents, node, args);
}

const MessageMap* CTaskManageWnd::GetMessageMap() const {
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {
            OnMessage(kTaskEventMessage, &CTaskManageWnd::OnTaskEventMessage),
            OnMessage(kTaskListLoadedMessage, &CTaskManageWnd::OnListLoadedMessage),
        }};
    return &map;
}

// Unlike the lists, this window filters nothing here; the handler's switch ignores the events it
// has no use for.
void CTaskManageWnd::OnTaskEvent(int event, TaskBase* task) {
    if (const HWND target = m_postTarget.load()) {
        ::PostMessage(target, kTaskEventMessage, static_cast<WPARAM>(event),
                      reinterpret_cast<LPARAM>(task));
    }
}

void CTaskManageWnd::OnTaskListLoaded(int event, TaskManager* manager) {
    if (event != LIST_LOADED) {
        return;
    }
    if (const HWND target = m_postTarget.load()) {
        ::PostMessage(target, kTaskListLoadedMessage, reinterpret_cast<WPARAM>(manager), 0);
    }
}

void CTaskManageWnd::MarkCurrentRow() {
    for (IPlugin* row : m_pRows) {
        // In a category row the first child is the text and the node after it is the selection
        // mark.
        if (IPlugin* mark = RowTextNode(row) ? RowTextNode(row)->GetNextSibling() : nullptr) {
            Plugin_SetVisible(mark, row == m_pCurrentRow ? 1 : 0);
        }
    }
    if (m_pCategories) {
        m_pCategories->RelayoutItems();
        Plugin_Redraw(m_pCategories, 0);
    }
}

void CTaskManageWnd::ShowCounts() {
    if (IPlugin* text = RowTextNode(m_pRows[0])) {
        text->SetText(CategoryText(skin::kRunning, m_nRunningCount).c_str());
    }
    if (IPlugin* text = RowTextNode(m_pRows[1])) {
        text->SetText(CategoryText(skin::kFinished, m_nFinishedCount).c_str());
    }
    if (m_pCategories) {
        m_pCategories->RelayoutItems();
        Plugin_Redraw(m_pCategories, 0);
    }
}

LRESULT CTaskManageWnd::OnTaskEventMessage(WPARAM wParam, LPARAM lParam) {
    auto* task = reinterpret_cast<TaskBase*>(lParam);
    switch (static_cast<int>(wParam)) {
        case CATEGORY_CHANGED: {
            MarkCurrentRow();
            const bool running = RowSays(m_pCurrentRow, skin::kRunning);
            const bool finished = RowSays(m_pCurrentRow, skin::kFinished);
            // If the current row matches neither name, both lists keep their visibility.
            if (running || finished) {
                m_pRunningList->ShowWindow(running ? SW_SHOW : SW_HIDE);
                m_pFinishedList->ShowWindow(finished ? SW_SHOW : SW_HIDE);
            }
            break;
        }
        case TASK_ADDED:
            ++m_nRunningCount;
            break;
        case TASK_DELETED:
            if (task) {
                // A deletion event does not say which count to lower, so the task's state decides.
                // Waiting, paused and failed tasks count as running; for a state not named here
                // both counts stay.
                switch (task->GetState()) {
                    case TASK_STATE_WAIT_DOWNLOAD:
                    case TASK_STATE_WAIT_INSTALL:
                    case TASK_STATE_DOWNLOADING:
                    case TASK_STATE_DOWNLOAD_PAUSED:
                    case TASK_STATE_INSTALL_PAUSED:
                    case TASK_STATE_ERROR:
                        --m_nRunningCount;
                        break;
                    case TASK_STATE_COMPLETE:
                        --m_nFinishedCount;
                        break;
                    default:
                        break;
                }
            }
            break;
        case TASK_COMPLETED:
            // The task moves from one category to the other: 3 running and 5 finished become 2 and
            // 6.
            --m_nRunningCount;
            ++m_nFinishedCount;
            break;
        default:
            // Leaves before ShowCounts, so unrelated events cause no redraw.
            return 0;
    }
    ShowCounts();
    return 0;
}

LRESULT CTaskManageWnd::OnListLoadedMessage(WPARAM wParam, LPARAM) {
    auto* manager = reinterpret_cast<TaskManager*>(wParam);
    if (!manager || manager != TaskManager::Instance()) {
        return 0;
    }
    std::vector<TaskBase*> doing;
    std::vector<TaskBase*> complete;
    // Both totals are taken under one lock, so a task that finishes in between cannot be counted
    // twice or missed.
    manager->LockTasks();
    const int running = manager->GetDoingTasks(doing);
    const int finished = manager->GetCompleteTasks(complete);
    manager->UnlockTasks();
    // The total replaces the count instead of being added, so loading again does not double it. A
    // total of zero leaves the present count as it is.
    if (running > 0) {
        m_nRunningCount = running;
    }
    if (finished > 0) {
        m_nFinishedCount = finished;
    }
    ShowCounts();
    return 0;
}

LRESULT CTaskManageWnd::OnCategoryClick(IPlugin*, int, int) {
    IPlugin* row = m_pCategories ? m_pCategories->GetCurrentItem() : nullptr;
    if (!row) {
        return 0;
    }
    // Stored before the action is posted, because the CATEGORY_CHANGED handler reads this row to
    // choose the list to show.
    m_pCurrentRow = row;
    // Stays 0 when the row's text holds neither name, and the action is posted all the same.
    int category = 0;
    if (RowSays(row, skin::kFinished)) {
        category = TASK_CATEGORY_FINISHED;
    } else if (RowSays(row, skin::kRunning)) {
        category = TASK_CATEGORY_RUNNING;
    }
    ActionParams params;
    params.SetInt("task_category", category);
    g_pActionManager.Post("category_change", &params);
    return 0;
}

LRESULT CTaskManageWnd::OnCloseButton(IPlugin*, int, int) {
    // The window is hidden, not destroyed: it remains an observer, and its lists and counts go on
    // following the tasks.
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CTaskManageWnd::OnMinimizeButton(IPlugin*, int, int) {
    ShowWindow(SW_MINIMIZE);
    return 0;
}

}  // namespace vexa::task
