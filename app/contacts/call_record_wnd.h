// The call log view of the contacts page: the session's call records grouped per number in
// the number list (left) and the calls of the current number in the detail pane (right),
// limited to one class of calls (all, missed, received, dialled). It deletes the calls of the
// checked numbers behind a progress dialog, gives the recipients of an SMS to them, adds an
// unknown number to the contacts, and reports to the page whether rows are checked. The
// page's contact search fills the number list through it. The view never lists the call log
// itself: it reads what the session's call-record store holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/contacts/call_detail_of_num.h"
#include "app/contacts/call_record_list_wnd.h"
#include "app/contacts/contact_node_id.h"
#include "app/contacts/record_of_special_number.h"
#include "app/ui/skinned_window.h"
#include "app/ui/ui_thread_call.h"

class CVexaProgressDlg;

namespace vexa::app::call_record_skin {
inline constexpr wchar_t kLayout[] = L"wnd_call_record";
inline constexpr wchar_t kListHost[] = L"middle_record_list";
inline constexpr wchar_t kDetailHost[] = L"right_detail_list";
// The class title of the number list, which also says "搜索结果".
inline constexpr wchar_t kCaption[] = L"record_classify";
}  // namespace vexa::app::call_record_skin

class CCallRecordWnd : public CSkinWnd {
  public:
    static constexpr UINT kCurrentRowChanged = WM_USER + 1;  // 1025 (row or 0)
    static constexpr UINT kChecksChanged = WM_USER + 2;      // 1026
    static constexpr UINT kUiCall = WM_USER + 3;             // 1027
    static constexpr UINT kListId = 1;
    static constexpr UINT kDetailId = 2;

    // Where the view reports to: the page's window and its messages.
    struct Targets {
        HWND page = nullptr;
        UINT buttonStates =
            WM_USER + 24;               // 1048 (wParam: disable "add number", lParam: any chosen)
        UINT addNumber = WM_USER + 34;  // 1058
        UINT reply = WM_USER + 35;      // 1059
        UINT deleteRecords = WM_USER + 36;  // 1060
    };

    CCallRecordWnd();
    ~CCallRecordWnd() override;

    void SetTargets(const Targets& targets);

    // Rebuilds the groups from the session's call records: one per exact number in the order
    // of first appearance, calls newest first. Returns the number of groups.
    int ReloadGroups();
    // Remembers the class and lists its numbers.
    void ShowClass(int callClass);
    void AddCheckedToContacts();
    // "name<number>;" per checked number in checked order; empty when none is checked.
    std::wstring GetRecipientsText();
    void DeleteChecked(int callClass);
    // The contact name of the group whose number equals the record's (ignoring case).
    std::wstring GetNameForRecord(const vexa::CallRecord* record);
    // The contact search's rows.
    void AddSearchRow(CRecordOfSpecialNumber* group);
    void EndSearch(bool found);
    void PostState();

    // What the page calls by its older names.
    void ShowKind(ContactNodeId kind) { ShowClass(kind); }
    void RegroupRecords() { ReloadGroups(); }
    void ClearRecords();
    void ClearSearchRows() { ClearRecords(); }
    void RelayoutRows() { m_list.Relayout(); }
    std::wstring DisplayNameFor(const vexa::CallRecord& record) {
        return GetNameForRecord(&record);
    }
    void AddGroupRow(CRecordOfSpecialNumber* group) { AddSearchRow(group); }
    void FinishSearch(bool anyAdded) { EndSearch(anyAdded); }
    void ReportSelection() { PostState(); }

    UiThreadCall& UiCall() { return m_uiCall; }

    // The shown class (-3 to -6; the page may also set -2, which lists nothing).
    ContactNodeId m_nCurrentKind = contact_node::kAllCalls;
    // The groups of the shown rows, in row order.
    std::vector<CRecordOfSpecialNumber*> Rows() const;
    const std::vector<std::unique_ptr<CRecordOfSpecialNumber>>& Groups() const { return m_groups; }
    int RegroupCount() const { return m_nRegroups; }
    bool SearchFinished() const { return m_bSearchFinished; }
    CCallRecordListWnd& List() { return m_list; }
    CCallDetailOfNum& Detail() { return m_detail; }
    // The progress dialog of a running deletion, else null.
    CVexaProgressDlg* DeleteDialog() const { return m_pDeleteDialog; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnUiCall(WPARAM wParam, LPARAM lParam);
    LRESULT OnCurrentRowChanged(WPARAM wParam, LPARAM);
    LRESULT OnChecksChanged(WPARAM, LPARAM);
    void FillRowsOfClass(int callClass);
    void DeleteWorker(CVexaProgressDlg& dialog, int callClass, int& deleted);
    bool CreateChild(CWnd& child, const wchar_t* host, UINT id);

    UiThreadCall m_uiCall;
    Targets m_targets;
    CCallRecordListWnd m_list;
    CCallDetailOfNum m_detail;
    std::vector<std::unique_ptr<CRecordOfSpecialNumber>> m_groups;
    IPlugin* m_pRoot = nullptr;
    CVexaProgressDlg* m_pDeleteDialog = nullptr;
    int m_nRegroups = 0;
    bool m_bSearchFinished = false;
};
