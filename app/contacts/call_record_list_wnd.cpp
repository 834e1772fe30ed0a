/*
 * Keeps a painted list in step with m_rows, the map from row id to number group, and tracks the
 * checked rows and the current one. The click handlers look a row up in m_rows before acting on
 * it, so an id that is not in the map is ignored. m_checked mirrors the painted check boxes: it is
 * either reread from them or rewritten together with them. Reports to the view and menu commands
 * to the page are posted, so the receiver runs later and sees the list as it is by then.
 */
#include "app/contacts/call_record_list_wnd.h"

#include "app/contacts/call_log_text.h"
#include "app/contacts/record_of_special_number.h"
#include "app/ui/string_table.h"
#include "common/call_record.h"
#include "outside/jotter/jotter.h"

namespace skin = vexa::app::call_record_list_skin;

namespace {

// 0 for an unknown class, which makes ShowClassTitle() keep the title it has.
UINT ClassTitleText(int callClass) {
    switch (callClass) {
        case call_log_class::kAll:
            return 847;
        case call_log_class::kMissed:
            return 848;
        case call_log_class::kReceived:
            return 849;
        case call_log_class::kDialled:
            return 850;
        default:
            return 0;
    }
}

}  // namespace

// The row list has two entries, told apart by their event. The entry of nulls closes the table, so
// new handlers go before it.
const PluginEventEntry<CCallRecordListWnd> CCallRecordListWnd::kEvents[] = {
    {skin::kRows, PLUGIN_EVENT_ITEM_CLICK, &CCallRecordListWnd::OnItemClick},
    {skin::kSelectAll, PLUGIN_EVENT_CHECK, &CCallRecordListWnd::OnSelectAll},
    {skin::kRows, PLUGIN_EVENT_ROW_CLICK, &CCallRecordListWnd::OnRowMenu},
    {nullptr, 0, nullptr},
};

CCallRecordListWnd::~CCallRecordListWnd() {
    DestroyWindow();
}

// The default message numbers equal this window's own kCheckBoxClicked and kChecksChanged, which
// is harmless only while the view is a different window.
void CCallRecordListWnd::SetReportTarget(HWND view, UINT currentRow, UINT checks) {
    m_targets.view = view;
    m_targets.currentRow = currentRow;
    m_targets.checks = checks;
}

void CCallRecordListWnd::SetCommandTarget(HWND page, UINT addToContacts, UINT sendSms,
                                          UINT deleteRecords) {
    m_targets.page = page;
    m_targets.addToContacts = addToContacts;
    m_targets.sendSms = sendSms;
    m_targets.deleteRecords = deleteRecords;
}

int CCallRecordListWnd::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pRows = m_pRoot->FindChild(skin::kRows);
    // A layout without the row list fails the creation, because the event handlers use m_pRows
    // without testing it.
    return m_pRows ? 0 : -1;
}

void CCallRecordListWnd::OnDestroy() {
    // Only the pointers to the groups are dropped; the groups themselves live on.
    m_rows.clear();
    m_checked.clear();
    m_current = 0;
    CSkinWnd::OnDestroy();
}

const MessageMap* CCallRecordListWnd::GetMessageMap() const {
    static const MessageMap map{
        CSkinWnd::GetMessageMap(),
        {
            OnMessage(kCheckBoxClicked, &CCallRecordListWnd::OnCheckBoxClicked),
            OnMessage(kChecksChanged, &CCallRecordListWnd::OnChecksChanged),
            OnMessage(WM_MOUSEWHEEL, &CCallRecordListWnd::OnMouseWheel),
        }};
    return &map;
}

LRESULT CCallRecordListWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CCallRecordListWnd>(*this, kEvents, node, args);
}

// Rows

CallRow CCallRecordListWnd::AddRow(CRecordOfSpecialNumber* group, int callClass,
                                   const std::wstring& name) {
    if (!group || !m_pRows) {
        return 0;
    }
    const vexa::CallRecord* record = group->FirstOfClass(callClass);
    CallRow row = RowList_AddRow(m_pRows);
    // One more try before giving up; only the second failure is logged and returned as 0.
    if (!row) {
        row = RowList_AddRow(m_pRows);
    }
    if (!row) {
        LOG_Error("Clone plugin failed %s:%d", "CallRecordListWnd", __LINE__);
        return 0;
    }
    // Unchecked to agree with m_checked, which does not get the new row.
    RowList_SetPartCheck(m_pRows, row, skin::kCheck, 0);
    // A group without a call of this class still gets a row; its icon, duration and time stay as
    // the new row came.
    if (record) {
        SetTypeIcon(row, record->GetType());
        RowList_SetPartText(m_pRows, row, skin::kDuration,
                            FormatCallDuration(record->GetDuration(), false).c_str());
        SYSTEMTIME when{};
        record->GetDate(&when);
        RowList_SetPartText(m_pRows, row, skin::kTime,
                            FormatCallDateTime(when, nullptr, nullptr, false).c_str());
    }
    std::wstring shown = name;
    if (shown.empty()) {
        shown = group->GetContactName();
    }
    if (shown.empty() && record && record->GetNumber()) {
        shown = record->GetNumber();
    }
    RowList_SetPartText(m_pRows, row, skin::kName, shown.c_str());
    ++m_nRowCounter;
    // Nothing is laid out or redrawn here, so a caller can add many rows and call Relayout() once.
    m_rows[row] = group;
    return row;
}

void CCallRecordListWnd::SetTypeIcon(CallRow row, int callType) {
    const wchar_t* shown = nullptr;
    switch (callType) {
        case vexa::CallRecord::call_incoming:
            shown = skin::kIncoming;
            break;
        case vexa::CallRecord::call_outgoing:
            shown = skin::kOutgoing;
            break;
        case vexa::CallRecord::call_missed:
            shown = skin::kMissed;
            break;
        default:
            return;  // the icon stays as it was
    }
    for (const wchar_t* icon : {skin::kIncoming, skin::kOutgoing, skin::kMissed}) {
        // Compares addresses, not text. This works because `shown` and the loop's list point to
        // the same constants; a copy of the name would hide all three icons.
        RowList_SetPartVisible(m_pRows, row, icon, icon == shown ? 1 : 0);
    }
}

// The view hears of this only when the current row goes. Select-all is not refreshed, so
// UpdateSelectAll() has to follow where the box matters.
void CCallRecordListWnd::RemoveRow(CallRow row) {
    if (!m_rows.count(row)) {
        return;
    }
    RowList_DeleteRow(m_pRows, row);
    Relayout();
    std::erase(m_checked, row);
    m_rows.erase(row);
    if (row == m_current) {
        m_current = 0;
        Report(m_targets.currentRow, 0);
    }
}

// Posts nothing, not even when a current row is dropped, so the caller has to know that the
// selection is gone.
void CCallRecordListWnd::Clear() {
    if (m_pRows) {
        RowList_DeleteAllRows(m_pRows);
    }
    m_rows.clear();
    m_checked.clear();
    m_current = 0;
    ResetSelectAll(false);
    if (IPlugin* title = m_pRoot ? m_pRoot->FindChild(skin::kClassTitle) : nullptr) {
        Plugin_SetVisible(title, 1);
    }
    if (IPlugin* bar = m_pRoot ? m_pRoot->FindChild(skin::kScrollBar) : nullptr) {
        // The next fill starts at the top instead of at the old scroll position.
        bar->SetPos(0);
    }
    m_nRowCounter = 0;
    Redraw();
}

void CCallRecordListWnd::ResetSelectAll(bool enabled) {
    IPlugin* all = m_pRoot ? m_pRoot->FindChild(skin::kSelectAll) : nullptr;
    if (!all) {
        return;
    }
    // Touches only this box; the rows' own check boxes and m_checked stay as they are.
    all->SetCheck(0);
    Plugin_SetVisible(all, 1);
    all->SetDisabled(enabled ? 0 : 1);
    Plugin_Redraw(all, 0);
}

void CCallRecordListWnd::ShowClassTitle(bool anyRows, int callClass) {
    ResetSelectAll(anyRows);
    IPlugin* title = m_pRoot ? m_pRoot->FindChild(skin::kClassTitle) : nullptr;
    if (!title) {
        return;
    }
    Plugin_SetVisible(title, 1);
    if (const UINT text = ClassTitleText(callClass)) {
        title->SetText(LoadResString(text).c_str());
    }
    Plugin_Redraw(title, 0);
}

void CCallRecordListWnd::SetClassTitle(const std::wstring& text) {
    if (IPlugin* title = m_pRoot ? m_pRoot->FindChild(skin::kClassTitle) : nullptr) {
        title->SetText(text.c_str());
        Plugin_Redraw(title, 0);
    }
}

void CCallRecordListWnd::SetCurrentRow(CallRow row) {
    // The old current row may have left the map by now, so its mark is touched only if it is still
    // there.
    if (m_current && m_current != row && m_rows.count(m_current)) {
        RowList_SetPartVisible(m_pRows, m_current, skin::kMark, 0);
    }
    // An id that is not in the map counts as no row, and the view is then told 0. The report goes
    // out even when the row has not changed.
    m_current = m_rows.count(row) ? row : 0;
    if (m_current) {
        RowList_SetPartVisible(m_pRows, m_current, skin::kMark, 1);
        Plugin_Redraw(m_pRows, 0);
    }
    Report(m_targets.currentRow, static_cast<WPARAM>(m_current));
}

void CCallRecordListWnd::UpdateSelectAll() {
    IPlugin* all = m_pRoot ? m_pRoot->FindChild(skin::kSelectAll) : nullptr;
    if (!all) {
        return;
    }
    const bool any = !m_rows.empty();
    // With 3 rows, 3 checked ones tick the box and 2 do not. Without `any`, an empty list would
    // tick it too, as 0 equals 0.
    all->SetCheck(any && m_checked.size() == m_rows.size() ? 1 : 0);
    Plugin_SetVisible(all, 1);
    all->SetDisabled(any ? 0 : 1);
    Plugin_Redraw(all, 0);
}

void CCallRecordListWnd::UpdateRowName(CRecordOfSpecialNumber* group) {
    const CallRow row = RowOfGroup(group);
    if (!row) {
        return;
    }
    std::wstring name = group->GetContactName();
    if (name.empty()) {
        name = group->GetNumber();
    }
    RowList_SetPartText(m_pRows, row, skin::kName, name.c_str());
    Plugin_Redraw(m_pRows, 0);
}

CRecordOfSpecialNumber* CCallRecordListWnd::GroupOfRow(CallRow row) const {
    const auto found = m_rows.find(row);
    return found == m_rows.end() ? nullptr : found->second;
}

// A linear search in order of row id; if a group had several rows, the lowest id would be
// returned.
CallRow CCallRecordListWnd::RowOfGroup(const CRecordOfSpecialNumber* group) const {
    for (const auto& [row, owner] : m_rows) {
        if (owner == group) {
            return row;
        }
    }
    return 0;
}

void CCallRecordListWnd::Relayout() {
    if (m_pRows) {
        m_pRows->RelayoutItems();
        Plugin_Redraw(m_pRows, 0);
    }
}

void CCallRecordListWnd::Redraw() {
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
}

// Posted rather than sent, so the view does not run in the middle of a change here. The view may
// be destroyed before the list, hence the IsWindow() test.
void CCallRecordListWnd::Report(UINT message, WPARAM wParam) {
    if (m_targets.view && ::IsWindow(m_targets.view)) {
        ::PostMessage(m_targets.view, message, wParam, 0);
    }
}

// Takes the painted boxes as the truth. The result is in ascending row id, the order of the map,
// not in the order of the clicks.
void CCallRecordListWnd::RebuildChecked() {
    m_checked.clear();
    for (const auto& [row, group] : m_rows) {
        if (RowList_GetPartCheck(m_pRows, row, skin::kCheck)) {
            m_checked.push_back(row);
        }
    }
}

// Messages and events

LRESULT CCallRecordListWnd::OnItemClick(IPlugin*, int, int) {
    const CallRow row = RowList_GetEventRow(m_pRows);
    if (!row || !m_rows.count(row)) {
        return 0;
    }
    const wchar_t* part = RowList_GetEventPart(m_pRows);
    if (part && std::wstring_view(part) == skin::kCheck) {
        // Handled one message later, when the click itself is over and the box can be read in its
        // final state. A click on the box does not change the current row.
        PostMessage(kCheckBoxClicked, 0, static_cast<LPARAM>(row));
        return 0;
    }
    SetCurrentRow(row);
    return 0;
}

LRESULT CCallRecordListWnd::OnCheckBoxClicked(WPARAM, LPARAM lParam) {
    const auto row = static_cast<CallRow>(lParam);
    // The row may have been removed since the message was posted, so it is looked up before its
    // box is read.
    const bool checked = m_rows.count(row) && RowList_GetPartCheck(m_pRows, row, skin::kCheck);
    PostMessage(kChecksChanged, checked ? static_cast<WPARAM>(row) : 0, 0);
    return 0;
}

LRESULT CCallRecordListWnd::OnChecksChanged(WPARAM, LPARAM) {
    // Must come first: the view may read CheckedRows() after the report, and UpdateSelectAll()
    // compares the size of m_checked with the number of rows.
    RebuildChecked();
    Report(m_targets.checks, 0);
    UpdateSelectAll();
    return 0;
}

LRESULT CCallRecordListWnd::OnSelectAll(IPlugin* box, int, int) {
    const int state = box ? box->GetCheck() : 0;
    m_checked.clear();
    for (const auto& [row, group] : m_rows) {
        RowList_SetPartCheck(m_pRows, row, skin::kCheck, state);
        // The mark follows the check here, so checking all marks all rows, not just one.
        RowList_SetPartVisible(m_pRows, row, skin::kMark, state);
        if (state) {
            m_checked.push_back(row);
        }
    }
    m_current = 0;
    Plugin_Redraw(m_pRows, 0);
    // With rows 3, 5 and 8 all checked, the view is told 3, the lowest id, while CurrentRow()
    // returns 0. With none checked it is told 0.
    Report(m_targets.currentRow, static_cast<WPARAM>(m_checked.empty() ? 0 : m_checked.front()));
    Report(m_targets.checks, 0);
    return 0;
}

std::vector<MenuCommand> CCallRecordListWnd::RowMenu() const {
    std::vector<MenuCommand> menu{{kMenuAddToContacts, L"添加到联系人"},
                                  {kMenuSendSms, L"发送短信"},
                                  {kMenuDelete, L"删除记录"}};
    // Addressed by position, so the add-to-contacts entry has to stay first.
    menu[0].disabled = m_checked.size() >= 2;
    return menu;
}

LRESULT CCallRecordListWnd::OnRowMenu(IPlugin*, int, int) {
    const CallRow row = RowList_GetEventRow(m_pRows);
    if (!row || !m_rows.count(row)) {
        return 0;
    }
    // With rows 3 and 5 checked, a menu on 5 keeps both, so the command can apply to both. A menu
    // on 8 unchecks them and leaves only 8.
    if (!RowList_GetPartCheck(m_pRows, row, skin::kCheck)) {
        for (CallRow checked : m_checked) {
            RowList_SetPartCheck(m_pRows, checked, skin::kCheck, 0);
        }
        RowList_SetPartCheck(m_pRows, row, skin::kCheck, 1);
        // Has to be done before RowMenu() is called below, since that decides from m_checked which
        // entry is greyed.
        m_checked.assign(1, row);
        Plugin_Redraw(m_pRows, 0);
        Report(m_targets.checks, 0);
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // This window is passed as the menu's owner, so that the chosen id arrives in OnCommand().
    TrackPopupMenu(RowMenu(), cursor, GetSafeHwnd());
    return 1;
}

// Translates a menu id into the message the page has asked for. The message carries no rows; the
// page has to take them from CheckedRows(). The three ids count as handled even when the page is
// gone, and other ids go to the base class.
BOOL CCallRecordListWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT message = 0;
    switch (LOWORD(wParam)) {
        case kMenuAddToContacts:
            message = m_targets.addToContacts;
            break;
        case kMenuSendSms:
            message = m_targets.sendSms;
            break;
        case kMenuDelete:
            message = m_targets.deleteRecords;
            break;
        default:
            return CSkinWnd::OnCommand(wParam, lParam);
    }
    if (m_targets.page && ::IsWindow(m_targets.page)) {
        ::PostMessage(m_targets.page, message, 0, 0);
    }
    return TRUE;
}

LRESULT CCallRecordListWnd::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    IPlugin* bar = GetPluginByName(GetSafeHwnd(), skin::kScrollBar);
    // The scroll bar takes the focus before the wheel message is passed on; if it has the focus
    // already, the message is just passed on.
    if (bar && GetFocusPlugin(GetSafeHwnd()) != bar) {
        SetFocusPlugin(GetSafeHwnd(), bar);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}
