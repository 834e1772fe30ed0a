// Stand-in for the call-record view of the contacts page, until the call log view is built:
// it offers what the page and the contact search call on it, keeps the kind and the number
// groups it is given, and shows nothing but its caption. The page shows it in place of the
// contact list and the editor while a call-record node of the tree is chosen.
#pragma once

#include <string>
#include <vector>

#include "app/contacts/contact_node_id.h"
#include "app/contacts/record_of_special_number.h"
#include "app/ui/skinned_window.h"
#include "app/ui/ui_thread_call.h"

namespace vexa::app::call_record_skin {
inline constexpr wchar_t kLayout[] = L"call_record_wnd_stand_in";
inline constexpr wchar_t kCaption[] = L"call_record_caption";
}  // namespace vexa::app::call_record_skin

class CCallRecordWnd : public CSkinWnd {
  public:
    static constexpr UINT kUiCall = WM_USER + 3;  // 1027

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

    void SetTargets(const Targets& targets) { m_targets = targets; }

    // Remembers the kind (-2 to -6) as the current one, lists its records and reports its
    // button states.
    void ShowKind(ContactNodeId kind);
    // Rebuilds the per-number groups from the session's call records.
    void RegroupRecords();
    // Empties the record list.
    void ClearRecords();

    // What the contact search runs on the view's thread.
    void ClearSearchRows();
    void RelayoutRows();
    // The name of the contact whose number the record has; empty when none.
    std::wstring DisplayNameFor(const vexa::CallRecord& record);
    void AddGroupRow(CRecordOfSpecialNumber* group);
    // Shows the caption "搜索结果".
    void FinishSearch(bool anyAdded);
    // Reports the selection state to the page (none is chosen in this view).
    void ReportSelection();

    UiThreadCall& UiCall() { return m_uiCall; }

    ContactNodeId m_nCurrentKind = contact_node::kAllCalls;
    const std::vector<CRecordOfSpecialNumber*>& Rows() const { return m_rows; }
    int RegroupCount() const { return m_nRegroups; }
    bool SearchFinished() const { return m_bSearchFinished; }

  protected:
    int OnCreate() override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnUiCall(WPARAM wParam, LPARAM lParam);
    void SetCaption(const std::wstring& text);

    UiThreadCall m_uiCall;
    Targets m_targets;
    IPlugin* m_pCaption = nullptr;
    std::vector<CRecordOfSpecialNumber*> m_rows;
    int m_nRegroups = 0;
    bool m_bSearchFinished = false;
};
