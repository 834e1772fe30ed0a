/*
 * Two paths fill the number list: ReloadGroups sorts the store's records into m_groups and
 * ShowClass turns the matching groups into rows, or a search hands in groups through AddSearchRow
 * and closes with EndSearch. The rows hold plain pointers to groups, so the groups have to outlive
 * them. The list reports row and check changes as window messages, whose handlers update the
 * detail pane and post the button states to the page. Deletion runs on a worker thread while the
 * UI thread sits in a modal dialog; the worker reaches the list's checks and rows through
 * m_uiCall.
 */
#include "app/contacts/call_record_wnd.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <thread>
#include <unordered_map>

#include "app/contacts/call_log_text.h"
#include "app/contacts/quick_add_contact_dlg.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/recipient_entry.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/call_record.h"
#include "common/call_record_system.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"

namespace skin = vexa::app::call_record_skin;

namespace {

constexpr wchar_t kSourceName[] = L"CallRecordWnd";
constexpr UINT kSearchResultText = 1101;
constexpr UINT kDeleteTitleText = 851;
constexpr UINT kDeletingText = 852;
constexpr UINT kNothingToDeleteText = 855;
constexpr UINT kDeleteFailedText = 856;
constexpr wchar_t kAskTitle[] = L"提示";
constexpr wchar_t kAskDelete[] = L"确定删除选中的通话记录吗？";
constexpr int kWorkerStartDelayMs = 100;

// Looked up anew at each use instead of being kept, so a caller has to allow for null each time.
vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // The sizes are compared first because std::equal takes its length from a alone and would read
    // past the end of a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) ==
                      std::towlower(static_cast<wint_t>(y));
           });
}

}  // namespace

CCallRecordWnd::CCallRecordWnd() : m_uiCall(this, kUiCall) {}

CCallRecordWnd::~CCallRecordWnd() {
    // Done here, while this class is still whole: from a base destructor, virtual calls would no
    // longer reach the OnDestroy and GetMessageMap of this class.
    DestroyWindow();
}

void CCallRecordWnd::SetTargets(const Targets& targets) {
    m_targets = targets;
    m_list.SetCommandTarget(targets.page, targets.addNumber, targets.reply, targets.deleteRecords);
}

// Returns -1 in the WM_CREATE sense of failure when the layout or one of the two child windows
// cannot be made.
int CCallRecordWnd::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    // The list learns its report window and the page's commands before its own window exists, so
    // nothing it sends from creation on lacks a target. A later SetTargets passes the commands on
    // again.
    m_list.SetReportTarget(GetSafeHwnd(), kCurrentRowChanged, kChecksChanged);
    m_list.SetCommandTarget(m_targets.page, m_targets.addNumber, m_targets.reply,
                            m_targets.deleteRecords);
    if (!CreateChild(m_list, skin::kListHost, kListId) ||
        !CreateChild(m_detail, skin::kDetailHost, kDetailId)) {
        return -1;
    }
    return 0;
}

// Makes the child at the rectangle of the layout node and ties it to that node. Without such a
// node the child is still made, with an empty rectangle and attached to nothing, and the result is
// true.
bool CCallRecordWnd::CreateChild(CWnd& child, const wchar_t* host, UINT id) {
    IPlugin* node = m_pRoot->FindChild(host);
    RECT rect{};
    if (node) {
        node->GetRect(&rect);
    }
    if (!child.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, rect, GetSafeHwnd(), id)) {
        LOG_Error("[CCallRecordWnd] The child over %ls cannot be made.%s:%d", host, __FILE__,
                  __LINE__);
        return false;
    }
    if (node) {
        node->AttachWindow(child.GetSafeHwnd());
    }
    return true;
}

void CCallRecordWnd::OnDestroy() {
    // The list goes before m_groups is cleared, as its rows point into the groups; the base class
    // comes last.
    m_list.DestroyWindow();
    m_detail.DestroyWindow();
    m_groups.clear();
    CSkinWnd::OnDestroy();
}

const MessageMap* CCallRecordWnd::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {
            OnMessage(kUiCall, &CCallRecordWnd::OnUiCall),
            OnMessage(kCurrentRowChanged, &CCallRecordWnd::OnCurrentRowChanged),
            OnMessage(kChecksChanged, &CCallRecordWnd::OnChecksChanged),
        }};
    return &map;
}

// Runs, on the UI thread, what a worker passed to m_uiCall.Invoke. The progress dialog's modal
// loop dispatches this message too, which is how DeleteWorker gets its answers during a deletion.
LRESULT CCallRecordWnd::OnUiCall(WPARAM wParam, LPARAM lParam) {
    return UiThreadCall::Serve(wParam, lParam);
}

// Groups and rows

int CCallRecordWnd::ReloadGroups() {
    ++m_nRegroups;
    // The rows refer to the groups: they go first.
    m_list.Clear();
    m_groups.clear();
    vexa::TSession* session = CurrentSession();
    vexa::TCallRecordSystem* store = session ? session->GetCallRecordSystem() : nullptr;
    // The old groups are already gone here, so without a session or store the view ends up with no
    // groups.
    if (!store) {
        return 0;
    }
    std::unordered_map<std::wstring, CRecordOfSpecialNumber*> byNumber;
    for (int i = 0; i < store->GetCount(); ++i) {
        vexa::CallRecord* record = store->GetAt(i);
        if (!record) {
            continue;
        }
        // A record without a number is filed under the empty string, so all such records share one
        // group.
        const std::wstring number = record->GetNumber() ? record->GetNumber() : L"";
        // A reference into the map: a new number yields a null pointer, which is filled in below.
        // Numbers "10", "20", "10" give two groups, the first with two records.
        CRecordOfSpecialNumber*& group = byNumber[number];
        if (!group) {
            m_groups.push_back(std::make_unique<CRecordOfSpecialNumber>());
            group = m_groups.back().get();
        }
        group->m_records.push_back(record);
    }
    for (const auto& group : m_groups) {
        group->m_strNumber = group->GetNumber();
        group->FindContact(group->m_strNumber);
        // Newest first; calls of the same time keep the store's order.
        std::vector<std::pair<std::int64_t, vexa::CallRecord*>> keyed;
        keyed.reserve(group->m_records.size());
        for (vexa::CallRecord* record : group->m_records) {
            SYSTEMTIME when{};
            record->GetDate(&when);
            // The date is converted once per record, not at each comparison of the sort. Times
            // 100, 300, 100 come out as 300, 100, 100, with the two equal ones in their former
            // order.
            keyed.emplace_back(LocalTimeToUnixMs(when), record);
        }
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i) {
            group->m_records[i] = keyed[i].second;
        }
    }
    return static_cast<int>(m_groups.size());
}

void CCallRecordWnd::ShowClass(int callClass) {
    // Set before the rows are made, because OnCurrentRowChanged reads it when the list reports a
    // new current row.
    m_nCurrentKind = callClass;
    m_bSearchFinished = false;
    FillRowsOfClass(callClass);
    // With nothing checked, the detail pane is emptied and the page is told to update its buttons.
    if (m_list.CheckedRows().empty()) {
        m_detail.ShowEmpty(true);
        PostState();
    }
}

// Makes a row for each group with at least one call of the class. The first row made becomes the
// current one; if none is made, the current row is set to 0 and the class title is told that there
// are no rows.
void CCallRecordWnd::FillRowsOfClass(int callClass) {
    m_list.Clear();
    CallRow first = 0;
    int made = 0;
    for (const auto& group : m_groups) {
        if (group->CountOfClass(callClass) <= 0) {
            continue;
        }
        const CallRow row = m_list.AddRow(group.get(), callClass, L"");
        if (row) {
            ++made;
            if (!first) {
                first = row;
            }
        }
    }
    m_list.ShowClassTitle(made > 0, callClass);
    m_list.SetCurrentRow(first);
    m_list.Relayout();
}

void CCallRecordWnd::ClearRecords() {
    m_list.Clear();
    m_bSearchFinished = false;
    m_detail.ShowEmpty(true);
}

std::vector<CRecordOfSpecialNumber*> CCallRecordWnd::Rows() const {
    std::vector<CRecordOfSpecialNumber*> rows;
    for (const auto& [row, group] : m_list.RowMap()) {
        rows.push_back(group);
    }
    return rows;
}

LRESULT CCallRecordWnd::OnCurrentRowChanged(WPARAM wParam, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    // If the guard refuses the operation, the detail pane keeps what it showed before.
    if (!operation) {
        return 0;
    }
    auto* group = reinterpret_cast<CRecordOfSpecialNumber*>(wParam);
    if (group) {
        m_detail.Show(group, m_nCurrentKind);
    } else {
        m_detail.ShowEmpty(true);
    }
    return 0;
}

LRESULT CCallRecordWnd::OnChecksChanged(WPARAM, LPARAM) {
    PostState();
    return 0;
}

// Posts two flags to the page: wParam 1 disables "add number", lParam 1 means something is
// checked. Nothing checked gives (1, 0), one number without a name (0, 1), two numbers (1, 1).
// Without a live page window nothing is posted.
void CCallRecordWnd::PostState() {
    if (!m_targets.page || !::IsWindow(m_targets.page)) {
        return;
    }
    const std::vector<CallRow>& checked = m_list.CheckedRows();
    WPARAM disableAdd = 1;
    if (checked.size() == 1) {
        const CRecordOfSpecialNumber* group = m_list.GroupOfRow(checked.front());
        // Only a number the phone knows no name for can be added.
        if (group && group->GetRecordName().empty()) {
            disableAdd = 0;
        }
    }
    ::PostMessage(m_targets.page, m_targets.buttonStates, disableAdd, checked.empty() ? 0 : 1);
}

std::wstring CCallRecordWnd::GetNameForRecord(const vexa::CallRecord* record) {
    if (!record || !record->GetNumber()) {
        return L"";
    }
    const std::wstring number = record->GetNumber();
    // Groups are split by exact number, so "ABC" and "abc" are two groups that both match here;
    // the loop runs on and the last match supplies the name.
    CRecordOfSpecialNumber* match = nullptr;
    for (const auto& group : m_groups) {
        if (EqualIgnoringCase(group->GetNumber(), number)) {
            match = group.get();
        }
    }
    return match ? match->GetContactName() : L"";
}

// Search rows

void CCallRecordWnd::AddSearchRow(CRecordOfSpecialNumber* group) {
    // Search rows cover all classes of calls and carry the record name as their text, where the
    // rows of a class get an empty one.
    m_list.AddRow(group, call_log_class::kAll, group ? group->GetRecordName() : L"");
}

// Closes a search after its last AddSearchRow. The finished flag stays set until ShowClass or
// ClearRecords resets it.
void CCallRecordWnd::EndSearch(bool found) {
    m_bSearchFinished = true;
    PostState();
    m_list.ResetSelectAll(found);
    m_list.SetClassTitle(LoadResString(kSearchResultText));
    m_list.Relayout();
    m_detail.ShowEmpty(true);
}

// Commands on the checked rows

std::wstring CCallRecordWnd::GetRecipientsText() {
    std::wstring text;
    for (CallRow row : m_list.CheckedRows()) {
        CRecordOfSpecialNumber* group = m_list.GroupOfRow(row);
        if (group) {
            text += RecipientListEntry(group->GetContactName(), group->GetNumber());
        }
    }
    return text;
}

// Works on the first checked row alone, in line with PostState, which enables the command for a
// single checked number. A cancelled dialog or one that returns no contact leaves the group as it
// was.
void CCallRecordWnd::AddCheckedToContacts() {
    const std::vector<CallRow>& checked = m_list.CheckedRows();
    CRecordOfSpecialNumber* group = checked.empty() ? nullptr : m_list.GroupOfRow(checked.front());
    if (!group) {
        return;
    }
    vexa::Contact* created = nullptr;
    if (RunQuickAddContact(group->GetNumber(), this, true, &created) !=
            CQuickAddContactDlg::kStored ||
        !created) {
        return;
    }
    // The group gets its contact before the row name and the detail pane are refreshed from it,
    // and the button states are worked out last.
    group->m_pContact = created;
    m_list.UpdateRowName(group);
    m_detail.Show(group, m_nCurrentKind);
    PostState();
}

void CCallRecordWnd::DeleteChecked(int callClass) {
    if (m_list.CheckedRows().empty()) {
        ShowMessageBox(L"", LoadResString(kNothingToDeleteText).c_str(), MB_OK, this);
        return;
    }
    if (ShowMessageBox(kAskTitle, kAskDelete, MB_YESNO, this) == IDNO) {
        return;
    }
    // The guard is taken after the question is answered, so it is not held while the user makes up
    // their mind.
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    CVexaProgressDlg dialog(this);
    dialog.m_strTitle = LoadResString(kDeleteTitleText);
    dialog.m_strRemind = LoadResString(kDeletingText);
    dialog.m_bCancellable = 1;
    dialog.m_bCancelRequested = false;
    int deleted = 0;
    INT_PTR result = IDCANCEL;
    {
        // The inner block destroys the worker before dialog and deleted, which its lambda uses by
        // reference.
        WorkerTask worker([&] { DeleteWorker(dialog, callClass, deleted); });
        worker.Start();
        // Points to a local object, so it is set for the time of DoModal only and cleared right
        // after.
        m_pDeleteDialog = &dialog;
        result = dialog.DoModal();
        m_pDeleteDialog = nullptr;
        dialog.m_hReadyEvent.Set();  // a dialog that never opened releases the worker
    }
    m_list.Relayout();
    vexa::TSession* session = CurrentSession();
    if (session && session->IsConnected()) {
        // The worker ends the dialog with IDCANCEL for a failure and with IDOK for a user's
        // cancel, so stopping halfway brings no error message. After a lost connection this whole
        // block is skipped.
        if (result == IDCANCEL) {
            ShowMessageBox(L"", LoadResString(kDeleteFailedText).c_str(), MB_OK, this);
        }
        m_list.SendMessage(CCallRecordListWnd::kChecksChanged, 0, 0);
        m_list.UpdateSelectAll();
    }
}

// Runs on the worker thread and ends the dialog through PostEnd on each path. Calls deleted before
// a cancel or a failure stay deleted, and the row of a number that was interrupted stays in the
// list.
void CCallRecordWnd::DeleteWorker(CVexaProgressDlg& dialog, int callClass, int& deleted) {
    // Holds back PostEnd and SetProgress until the dialog is ready for them.
    dialog.m_hReadyEvent.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(kWorkerStartDelayMs));
    vexa::TSession* session = CurrentSession();
    vexa::TCallRecordSystem* store =
        session && session->IsConnected() ? session->GetCallRecordSystem() : nullptr;
    if (!store) {
        dialog.PostEnd(IDCANCEL);
        return;
    }
    // The checked rows as they stand now; the UI thread sits in the dialog's modal loop.
    std::vector<CallRow> checked;
    // A copy, so the loops below do not depend on the list's own vector while RemoveRow changes
    // the list.
    m_uiCall.Invoke([&] { checked = m_list.CheckedRows(); });
    UINT total = 0;
    for (CallRow row : checked) {
        if (CRecordOfSpecialNumber* group = m_list.GroupOfRow(row)) {
            // Counts calls, not numbers: checked numbers with 2, 0 and 3 calls of the class give a
            // total of 5.
            total += static_cast<UINT>(group->CountOfClass(callClass));
        }
    }
    dialog.SetProgress(0, total, 1);
    for (CallRow row : checked) {
        CRecordOfSpecialNumber* group = m_list.GroupOfRow(row);
        if (!group) {
            continue;
        }
        // Kept in a separate vector because RemoveRecord changes the group's records during the
        // loop.
        const std::vector<vexa::CallRecord*> calls = group->RecordsOfClass(callClass);
        for (vexa::CallRecord* call : calls) {
            if (dialog.m_bCancelRequested) {
                dialog.PostEnd(IDOK);
                return;
            }
            // The store comes first: if it refuses, the group still lists the call and the view
            // matches the store.
            if (!store->DeleteCallRecord(call)) {
                dialog.PostEnd(IDCANCEL);
                return;
            }
            group->RemoveRecord(call);
            ++deleted;
            dialog.SetProgress(static_cast<UINT>(deleted), total, 1);
        }
        // Rows are skin nodes of the UI thread.
        m_uiCall.Invoke([&] { m_list.RemoveRow(row); });
        // A number without calls of the class never enters the inner loop and its check; without
        // this one, its row would still be removed after a cancel.
        if (dialog.m_bCancelRequested) {
            dialog.PostEnd(IDOK);
            return;
        }
    }
    dialog.PostEnd(IDOK);
}
